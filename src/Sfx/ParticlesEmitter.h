// The game's one particle system: a fixed pool of particles on the renderer's point-sprite model,
// born at a per-frame rate from a point, a line or a circle with a random start and end state
// drawn from the tuning, and interpolated linearly over their lives. No time step: speeds are per
// frame, accelerations per frame per frame, lives in frames and rates in particles per frame.
// Positions live only in the model's batches; the rest of each particle in the pool.
#pragma once

#include "Renderer/FrontEnd.h"
#include "Renderer/Particles.h"
#include "system/Maths.h"
#include "system/Types.h"

class IStream;

// The effects take packed vectors; the game's maths hands them aligned ones.
inline Vector3_32 SfxVector(const MAv3& v) { return Vector3_32(v.x(), v.y(), v.z()); }

// Selects where Birth places a particle: at the first emitter position, at a random spot between
// the two positions, or on a circle around the first. The position variation is added in all three
// cases.
enum tParticlesEmitterType {
    PARTICLES_EMITTER_POINT = 0,
    PARTICLES_EMITTER_LINE = 1,
    PARTICLES_EMITTER_CIRCLE = 2,
};

// HideAll clears these with memset, so a new field must be plain data for which all zero bits are
// acceptable.
struct tParticle {
    u32 uiLifeCounter; // frames left; 0 = free slot
    // Despite the name this is the velocity, in units per frame, not a unit vector.
    Vector3_32 Direction;
    // Change of velocity per frame towards the tuned end speed; the emitter-wide acceleration is
    // added separately in Update.
    Vector3_32 DeltaDirection;
    // On a 0 to 255 scale but kept as floats, so that steps smaller than one still add up from
    // frame to frame.
    float CurrentColorR, CurrentColorG, CurrentColorB, CurrentColorA;
    float DeltaColorR, DeltaColorG, DeltaColorB, DeltaColorA;
    float CurrentSizeX, CurrentSizeY;
    float DeltaSizeX, DeltaSizeY;
};

// Construct it, set the tuning, start emission, then call Update once per frame. Most setters
// affect later births and leave living particles as they are; SetParticlesAcceleration is
// different, because Update reads it for every moving particle.
class CParticlesEmitter : public Particles {
public:
    CParticlesEmitter(unsigned int count, unsigned int material, const SCompiledTsdHeader* tsc);
    ~CParticlesEmitter() override;

    void StartEmittingParticles()
    {
        // Calling this again while already emitting does not ask for a second log entry.
        if (m_bEmitterIsEmitting != 1) m_bLogNextBirth = true;
        m_bEmitterIsEmitting = 1;
    }
    // Living particles play out their lives as long as Update is called, and the fraction in the
    // emission counter is kept for the next start.
    void StopEmittingParticles() { m_bEmitterIsEmitting = 0; }
    // The velocity is zero after construction, so call InitMovementParameters first or the emitter
    // gets its motion from the acceleration alone.
    void StartMovingEmitter() { m_bEmitterIsMoving = 1; }
    void StopMovingEmitter() { m_bEmitterIsMoving = 0; }
    void FollowEmitter(CParticlesEmitter* pOther)
    {
        // The pointer is borrowed and read in every Update, so the other emitter must outlive this
        // one or StopFollowingEmitter must be called before it goes.
        m_pEmitterToFollow = pOther;
        m_bEmitterIsFollowingAnotherEmitter = 1;
    }
    void StopFollowingEmitter()
    {
        m_pEmitterToFollow = nullptr;
        // If the moving flag is still set, the emitter's own motion resumes from the last copied
        // position.
        m_bEmitterIsFollowingAnotherEmitter = 0;
    }

    void SetEmitterType(tParticlesEmitterType eType) { m_EmitterType = eType; }
    // Leaves the second position as it was, so a line emitter needs the overload with two points.
    void SetEmitterPosition(Vector3_32 p) { m_vEmitterPosition[0] = p; }
    void SetEmitterPosition(Vector3_32 a, Vector3_32 b)
    {
        m_vEmitterPosition[0] = a;
        m_vEmitterPosition[1] = b;
    }
    Vector3_32 GetEmitterPosition() const { return m_vEmitterPosition[0]; }
    void SetEmitterDiameter(float f) { m_fEmitterDiameter = f; }
    void SetEmitterOrientation(float f) { m_fEmitterOrientation = f; }
    void SetEmitterPositionVariation(float x, float y, float z)
    {
        m_fEmitterPositionVariationX = x;
        m_fEmitterPositionVariationY = y;
        m_fEmitterPositionVariationZ = z;
    }
    void SetEmitterAcceleration(float x, float y, float z) { m_vEmitterAcceleration = Vector3_32(x, y, z); }

    void SetEmitterYaw(float f) { m_fEmitterYaw = f; }
    void SetEmitterYawVariation(float f) { m_fEmitterYawVariation = f; }
    void SetEmitterPitch(float f) { m_fEmitterPitch = f; }
    void SetEmitterPitchVariation(float f) { m_fEmitterPitchVariation = f; }
    void SetEmitterSpeed(float f) { m_fEmitterSpeed = f; }
    void SetEmitterSpeedVariation(float f) { m_fEmitterSpeedVariation = f; }

    void SetParticlesYaw(float f) { m_fParticlesYaw = f; }
    void SetParticlesYawVariation(float f) { m_fParticlesYawVariation = f; }
    void SetParticlesPitch(float f) { m_fParticlesPitch = f; }
    void SetParticlesPitchVariation(float f) { m_fParticlesPitchVariation = f; }
    void SetParticlesStartSpeed(float f) { m_fParticlesStartSpeed = f; }
    void SetParticlesStartSpeedVariation(float f) { m_fParticlesStartSpeedVariation = f; }
    void SetParticlesEndSpeed(float f) { m_fParticlesEndSpeed = f; }
    void SetParticlesEndSpeedVariation(float f) { m_fParticlesEndSpeedVariation = f; }
    void SetParticlesStartSizeX(float f) { m_fParticlesStartSizeX = f; }
    void SetParticlesStartSizeY(float f) { m_fParticlesStartSizeY = f; }
    void SetParticlesStartSizeVariationX(float f) { m_fParticlesStartSizeVariationX = f; }
    void SetParticlesStartSizeVariationY(float f) { m_fParticlesStartSizeVariationY = f; }
    void SetParticlesStartSizeVariationXY(float f) { m_fParticlesStartSizeVariationXY = f; }
    void SetParticlesEndSizeX(float f) { m_fParticlesEndSizeX = f; }
    void SetParticlesEndSizeY(float f) { m_fParticlesEndSizeY = f; }
    void SetParticlesEndSizeVariationX(float f) { m_fParticlesEndSizeVariationX = f; }
    void SetParticlesEndSizeVariationY(float f) { m_fParticlesEndSizeVariationY = f; }
    void SetParticlesEndSizeVariationXY(float f) { m_fParticlesEndSizeVariationXY = f; }
    void SetParticlesStartColorR(float f) { m_fParticlesStartColorR = f; }
    void SetParticlesStartColorG(float f) { m_fParticlesStartColorG = f; }
    void SetParticlesStartColorB(float f) { m_fParticlesStartColorB = f; }
    void SetParticlesStartColorA(float f) { m_fParticlesStartColorA = f; }
    void SetParticlesStartColorVariationR(float f) { m_fParticlesStartColorVariationR = f; }
    void SetParticlesStartColorVariationG(float f) { m_fParticlesStartColorVariationG = f; }
    void SetParticlesStartColorVariationB(float f) { m_fParticlesStartColorVariationB = f; }
    void SetParticlesStartColorVariationRGB(float f) { m_fParticlesStartColorVariationRGB = f; }
    void SetParticlesStartColorVariationA(float f) { m_fParticlesStartColorVariationA = f; }
    void SetParticlesEndColorR(float f) { m_fParticlesEndColorR = f; }
    void SetParticlesEndColorG(float f) { m_fParticlesEndColorG = f; }
    void SetParticlesEndColorB(float f) { m_fParticlesEndColorB = f; }
    void SetParticlesEndColorA(float f) { m_fParticlesEndColorA = f; }
    void SetParticlesEndColorVariationR(float f) { m_fParticlesEndColorVariationR = f; }
    void SetParticlesEndColorVariationG(float f) { m_fParticlesEndColorVariationG = f; }
    void SetParticlesEndColorVariationB(float f) { m_fParticlesEndColorVariationB = f; }
    void SetParticlesEndColorVariationRGB(float f) { m_fParticlesEndColorVariationRGB = f; }
    void SetParticlesEndColorVariationA(float f) { m_fParticlesEndColorVariationA = f; }
    void SetParticlesEmitsPerFrame(float f) { m_fParticlesEmittingRate = f; }
    void SetParticlesEmitsPerFrameVariation(float f) { m_fParticlesEmittingRateVariation = f; }
    void SetParticlesLife(float f) { m_fParticlesLife = f; }
    void SetParticlesLifeVariation(float f) { m_fParticlesLifeVariation = f; }
    void SetParticlesAcceleration(float x, float y, float z) { m_vParticlesAcceleration = Vector3_32(x, y, z); }

    void SetUV(unsigned int left, unsigned int top, unsigned int right, unsigned int bottom)
    {
        // Each edge keeps its low 16 bits, so 65536 becomes 0. Birth copies the rectangle into the
        // slot, so particles already alive keep their old one.
        m_UV = Pps2BatchFormat::Uv{static_cast<u16>(left), static_cast<u16>(top), static_cast<u16>(right),
                                   static_cast<u16>(bottom)};
    }

    void InitMovementParameters();
    // Reverses the vertical speed and keeps 70% of it: -0.2 becomes 0.14. Position is untouched,
    // and a second call while the emitter is rising would send it down again.
    void BounceEmitter() { m_vEmitterVelocity.y = -0.7f * m_vEmitterVelocity.y; }

    void Update();
    void Render();
    void Reset();

    static void RotationToDirection(float fPitch, float fYaw, Vector3_32* pOut);
    static void DirectionToRotation(const Vector3_32* pDir, float* pPitch, float* pYaw);

    // The replay snapshot: the emitting and the moving flag, 4 bytes each, in the machine's
    // order; a short stream changes nothing and answers false.
    bool onReadSnapshot(IStream* pStream);
    bool onWriteSnapshot(IStream* pStream);

    ParticleInstanceData m_ParticlesEmitterInstance;
    // Owned by the emitter: allocated in the constructor, freed in the destructor, and null when
    // there is no model or no memory.
    tParticle* m_pParticlePool;
    // The constructor's memset starts at this field, so the declaration order from here to
    // m_fParticlesLifeVariation matters.
    Pps2BatchFormat::Uv m_UV;
    // The pool's size held as a float, and 0 when there is no pool; loops over the slots convert
    // it back to an integer.
    float m_fParticlesMaximumNumber;
    // Counts occupied slots, including those already hidden but not yet freed. It must agree with
    // the nonzero life counters, or Birth could search a full pool without end.
    float m_fParticlesCurrentNumber;
    // Births owed but not yet made; the fraction is carried from one Update to the next.
    float m_fParticlesEmissionCounter;
    Vector3_32 m_vEmitterVelocity;
    // Update compares each of these with exactly 1, so any other nonzero value, such as one read
    // from a snapshot, counts as off.
    s32 m_bEmitterIsEmitting, m_bEmitterIsMoving, m_bEmitterIsFollowingAnotherEmitter;
    CParticlesEmitter* m_pEmitterToFollow;
    tParticlesEmitterType m_EmitterType;
    // Point and circle emitters use the first entry alone; a line runs from the first to the
    // second.
    Vector3_32 m_vEmitterPosition[2];
    float m_fEmitterDiameter, m_fEmitterOrientation;
    float m_fEmitterPositionVariationX, m_fEmitterPositionVariationY, m_fEmitterPositionVariationZ;
    Vector3_32 m_vEmitterAcceleration;
    // Angles are in radians, as they go straight into sin and cos. The particles' own yaw and
    // pitch below follow the same rule.
    float m_fEmitterYaw, m_fEmitterYawVariation, m_fEmitterPitch, m_fEmitterPitchVariation;
    float m_fEmitterSpeed, m_fEmitterSpeedVariation;
    Vector3_32 m_vParticlesAcceleration;
    float m_fParticlesYaw, m_fParticlesYawVariation, m_fParticlesPitch, m_fParticlesPitchVariation;
    float m_fParticlesStartSpeed, m_fParticlesStartSpeedVariation, m_fParticlesEndSpeed, m_fParticlesEndSpeedVariation;
    // The XY variation is one random amount added to both axes; the X and Y variations are drawn
    // separately on top of it.
    float m_fParticlesStartSizeX, m_fParticlesStartSizeY, m_fParticlesStartSizeVariationX,
        m_fParticlesStartSizeVariationY, m_fParticlesStartSizeVariationXY;
    float m_fParticlesEndSizeX, m_fParticlesEndSizeY, m_fParticlesEndSizeVariationX, m_fParticlesEndSizeVariationY,
        m_fParticlesEndSizeVariationXY;
    float m_fParticlesStartColorR, m_fParticlesStartColorG, m_fParticlesStartColorB, m_fParticlesStartColorA;
    // The RGB variation shifts the three channels together and so changes brightness more than
    // hue. Alpha has its own variation and takes no part in the shared one.
    float m_fParticlesStartColorVariationR, m_fParticlesStartColorVariationG, m_fParticlesStartColorVariationB,
        m_fParticlesStartColorVariationRGB, m_fParticlesStartColorVariationA;
    float m_fParticlesEndColorR, m_fParticlesEndColorG, m_fParticlesEndColorB, m_fParticlesEndColorA;
    float m_fParticlesEndColorVariationR, m_fParticlesEndColorVariationG, m_fParticlesEndColorVariationB,
        m_fParticlesEndColorVariationRGB, m_fParticlesEndColorVariationA;
    float m_fParticlesEmittingRate, m_fParticlesEmittingRateVariation;
    // The cleared range ends with m_fParticlesLifeVariation. A tuning field added after it would
    // not start at 0 unless given its own initialiser, as the two members below have.
    float m_fParticlesLife, m_fParticlesLifeVariation;
    // The effect's name in the developer's effects log (none: not logged), and whether the first
    // birth since emission last started is still to be logged.
    const char* m_pszLogName = nullptr;
    bool m_bLogNextBirth = false;

private:
    // Call it only while the current number is below the maximum, since it searches until it finds
    // a free slot.
    void Birth();
    // Takes the particle as an argument, so it can show one that has not been stored in the pool
    // yet.
    void WriteLook(u32 i, const tParticle& p);
    void HideAll();
};
