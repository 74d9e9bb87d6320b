/*
 * Update drives one emitter's pool a frame at a time: it moves the emitter, ages the occupied
 * slots and then calls Birth for the new ones. A slot number ties together two stores, the pool
 * entry with life, velocity and deltas, and the base class's batches with position, size, colour
 * and texture rectangle, so both must be written for the same index. A life counter of 0 marks a
 * slot as free, while m_fParticlesCurrentNumber counts the occupied ones and keeps Birth from
 * searching a full pool. Tuning has to be set before emission starts, because Birth turns it into
 * per-particle start values and deltas.
 */
#include "Sfx/ParticlesEmitter.h"

#include "Sfx/SfxLog.h"

#include <cmath>
#include <cstring>

#include "Sfx/SfxRand.h"
#include "System/Heap/Heap.h"
#include "System/IStream.h"

namespace {

// A float to the low bits of its integer part, through a 32-bit integer as the console's
// conversion does; values beyond that range (which the tunings never reach) saturate instead
// of reaching a conversion that has no result.
s32 Trunc32(float f) {
    // The negated test also catches NaN, which fails every ordered comparison and comes out as 0.
    if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;
    if (!(f < 2147483648.0f)) return INT32_MAX;
    return static_cast<s32>(f);
}

// Wraps instead of clamping: 255.9 gives 255, but 256 gives 0 and -1 gives 255, so start and end
// colours plus their variations must stay within 0 to 255.
u8 ColourByte(float f) { return static_cast<u8>(Trunc32(f)); }
// Fixed point with 4096 for 1.0, so a size of 4 is stored as 16384. Sixteen bits hold sizes below
// 16; 16.0 wraps to 0 and a small negative size becomes a huge one.
u16 SizeScale(float f) { return static_cast<u16>(Trunc32(f * 4096.0f)); }

// A life below two frames would never be hidden (one) or never freed (zero), and a life of 0
// divides the deltas by zero: every life is at least two frames.
constexpr float kMinimumLife = 2.0f;

} // namespace

CParticlesEmitter::CParticlesEmitter(unsigned int count, unsigned int material, const SCompiledTsdHeader* tsc)
    : Particles(count, material, tsc) {
    // This field and the pool pointer are declared before m_UV, outside the range cleared below,
    // so each needs its own assignment.
    m_ParticlesEmitterInstance = ParticleInstanceData{0.0f, 1, 128, 128};
    // Every tuning field starts at 0: the fields from m_UV on are plain data.
    std::memset(static_cast<void*>(&m_UV), 0,
                reinterpret_cast<char*>(&m_fParticlesLifeVariation + 1) - reinterpret_cast<char*>(&m_UV));
    m_pEmitterToFollow = nullptr;
    m_EmitterType = PARTICLES_EMITTER_POINT;
    // Without its model (the heap was full) the emitter has nowhere to put a particle: it keeps
    // a pool of none and never gives birth.
    const unsigned int n = model_m ? count : 0;
    m_fParticlesMaximumNumber = static_cast<float>(n);
    m_pParticlePool = n ? static_cast<tParticle*>(HeapAllocate(n * sizeof(tParticle), 16, __LINE__, "CParticlesEmitter")) : nullptr;
    // With a maximum of 0 the loops over the pool run no turns and the test before Birth fails, so
    // the null pool is not touched.
    if (!m_pParticlePool) m_fParticlesMaximumNumber = 0.0f;
    HideAll();
}

CParticlesEmitter::~CParticlesEmitter() { HeapFree(m_pParticlePool); }

// Zeroing the pool frees the slots, and the zero sizes make their sprites vanish from the batches.
// The live count is left alone, so a caller must clear it as well, as Reset does.
void CParticlesEmitter::HideAll() {
    const u32 n = static_cast<u32>(m_fParticlesMaximumNumber);
    if (m_pParticlePool) std::memset(static_cast<void*>(m_pParticlePool), 0, n * sizeof(tParticle));
    for (u32 i = 0; i < n; ++i) setSize(i, Pps2BatchFormat::Size{0, 0, 0, 0});
}

// Angles are in radians and the result has unit length: pitch 0 and yaw 0 give (0, 0, 1), a pitch
// of pi/2 gives (0, 1, 0), and a yaw of pi/2 at pitch 0 gives (-1, 0, 0).
void CParticlesEmitter::RotationToDirection(float fPitch, float fYaw, Vector3_32* pOut) {
    const float cp = std::cos(fPitch);
    *pOut = Vector3_32(-std::sin(fYaw) * cp, std::sin(fPitch), cp * std::cos(fYaw));
}

// The inverse of RotationToDirection for unit vectors. Nothing is normalised here: (0, 2, 2) would
// be clamped to a pitch of pi/2 rather than pi/4.
void CParticlesEmitter::DirectionToRotation(const Vector3_32* pDir, float* pPitch, float* pYaw) {
    // A direction a little longer than a unit (rounding) must not leave asin's domain.
    const float y = pDir->y > 1.0f ? 1.0f : pDir->y < -1.0f ? -1.0f : pDir->y;
    *pPitch = std::asin(y);
    *pYaw = std::atan2(-pDir->x, pDir->z);
}

// Draws a fresh random launch velocity from the emitter's aim and speed. It takes effect in Update
// once StartMovingEmitter has set the moving flag.
void CParticlesEmitter::InitMovementParameters() {
    const float yaw = m_fEmitterYaw + m_fEmitterYawVariation * SfxRnd();
    const float pitch = m_fEmitterPitch + m_fEmitterPitchVariation * SfxRnd();
    Vector3_32 d;
    RotationToDirection(pitch, yaw, &d);
    const float speed = m_fEmitterSpeed + m_fEmitterSpeedVariation * SfxRnd();
    m_vEmitterVelocity = Vector3_32(d.x * speed, d.y * speed, d.z * speed);
}

void CParticlesEmitter::WriteLook(u32 i, const tParticle& p) {
    setRgba(i, Pps2BatchFormat::Rgba{ColourByte(p.CurrentColorR), ColourByte(p.CurrentColorG),
                                     ColourByte(p.CurrentColorB), ColourByte(p.CurrentColorA)});
    setSize(i, Pps2BatchFormat::Size{0, 0, SizeScale(p.CurrentSizeX), SizeScale(p.CurrentSizeY)});
}

void CParticlesEmitter::Update() {
    // 1. The emitter's own motion.
    if (m_bEmitterIsFollowingAnotherEmitter == 1 && m_pEmitterToFollow) {
        // A leader of another type is not copied, and the emitter then stands still, since its own
        // motion is skipped while it follows.
        if (m_pEmitterToFollow->m_EmitterType == m_EmitterType) {
            m_vEmitterPosition[0] = m_pEmitterToFollow->m_vEmitterPosition[0];
            m_vEmitterPosition[1] = m_pEmitterToFollow->m_vEmitterPosition[1];
        }
    } else if (m_bEmitterIsMoving == 1) {
        // Both ends move by the same step, so a line keeps its length and direction.
        for (Vector3_32& p : m_vEmitterPosition) {
            p.x += m_vEmitterVelocity.x;
            p.y += m_vEmitterVelocity.y;
            p.z += m_vEmitterVelocity.z;
        }
        m_vEmitterVelocity.x += m_vEmitterAcceleration.x;
        m_vEmitterVelocity.y += m_vEmitterAcceleration.y;
        m_vEmitterVelocity.z += m_vEmitterAcceleration.z;
    }

    // 2. Ageing: a particle is drawn on its birth frame and the next life - 2, hidden on the
    // one after and its slot freed on the last.
    if (m_fParticlesCurrentNumber > 0.0f) {
        const u32 n = static_cast<u32>(m_fParticlesMaximumNumber);
        for (u32 i = 0; i < n; ++i) {
            tParticle p = m_pParticlePool[i]; // worked on as a copy, as in the fast work area
            if (p.uiLifeCounter == 0) continue;
            // No size is written here because the slot was already hidden when its counter went
            // from 2 to 1. A life of 5 is drawn at birth and for three updates, hidden on the
            // fourth and freed on the fifth.
            if (p.uiLifeCounter == 1) {
                m_pParticlePool[i].uiLifeCounter = 0;
                m_fParticlesCurrentNumber -= 1.0f;
                continue;
            }
            if (p.uiLifeCounter == 2) {
                setSize(i, Pps2BatchFormat::Size{0, 0, 0, 0});
                m_pParticlePool[i].uiLifeCounter = 1;
                continue;
            }
            Vector3_32 at = position(i);
            at.x += p.Direction.x;
            at.y += p.Direction.y;
            at.z += p.Direction.z;
            setPosition(i, at);
            // The acceleration comes on top of the interpolation, so it carries the particle away
            // from its tuned end velocity: -0.002 over the 18 moving updates of a life of 20 adds
            // -0.036.
            p.Direction.x += p.DeltaDirection.x + m_vParticlesAcceleration.x;
            p.Direction.y += p.DeltaDirection.y + m_vParticlesAcceleration.y;
            p.Direction.z += p.DeltaDirection.z + m_vParticlesAcceleration.z;
            p.CurrentColorR += p.DeltaColorR;
            p.CurrentColorG += p.DeltaColorG;
            p.CurrentColorB += p.DeltaColorB;
            p.CurrentColorA += p.DeltaColorA;
            p.CurrentSizeX += p.DeltaSizeX;
            p.CurrentSizeY += p.DeltaSizeY;
            WriteLook(i, p);
            --p.uiLifeCounter;
            m_pParticlePool[i] = p;
        }
    }

    // 3. Emission: the accumulator must pass 1.0 before whole particles are taken from it, and
    // births a full pool cannot take are still taken (and lost).
    if (m_bEmitterIsEmitting != 1) return;
    // The fraction carries over: a steady 0.3 a frame reaches 1.2 on the fourth update, gives one
    // birth and leaves 0.2. A steady 1.0 gives two births every second update, because exactly 1.0
    // still waits.
    m_fParticlesEmissionCounter += m_fParticlesEmittingRate + m_fParticlesEmittingRateVariation * SfxRnd();
    if (!(m_fParticlesEmissionCounter > 1.0f)) return;
    const s32 births = Trunc32(m_fParticlesEmissionCounter);
    if (m_bLogNextBirth && births > 0) {
        m_bLogNextBirth = false;
        const Vector3_32& at = m_vEmitterPosition[0];
        SfxLogEffect(m_pszLogName, at.x, at.y, at.z);
    }
    for (s32 k = 0; k < births; ++k)
        if (m_fParticlesCurrentNumber < m_fParticlesMaximumNumber) Birth();
    m_fParticlesEmissionCounter -= static_cast<float>(births);
}

void CParticlesEmitter::Birth() {
    u32 i;
    // Slots that are still alive are skipped. The loop ends only if some slot is free, which
    // Update checks before each call.
    do i = newParticle();
    while (m_pParticlePool[i].uiLifeCounter != 0);

    const Vector3_32& p0 = m_vEmitterPosition[0];
    const Vector3_32& p1 = m_vEmitterPosition[1];
    Vector3_32 at = p0;
    if (m_EmitterType == PARTICLES_EMITTER_LINE) {
        const float t = std::fabs(SfxRnd());
        at = Vector3_32(p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, p0.z + (p1.z - p0.z) * t);
    }
    float theta = 0.0f;
    // The angle is drawn before the three offsets although it is used after them; moving the call
    // would change which random number feeds which value.
    if (m_EmitterType == PARTICLES_EMITTER_CIRCLE) theta = SfxRnd() * 3.14159265f;
    at.x += m_fEmitterPositionVariationX * SfxRnd();
    at.y += m_fEmitterPositionVariationY * SfxRnd();
    at.z += m_fEmitterPositionVariationZ * SfxRnd();
    if (m_EmitterType == PARTICLES_EMITTER_CIRCLE) {
        const float ct = std::cos(theta);
        // The circle stands upright and the orientation turns it about the y axis, with 0 laying
        // it in the x-y plane. The tuned value multiplies the unit circle directly, so it acts as
        // the distance from the centre.
        at.x += m_fEmitterDiameter * (std::cos(m_fEmitterOrientation) * ct);
        at.y += m_fEmitterDiameter * std::sin(theta);
        at.z += m_fEmitterDiameter * (std::sin(m_fEmitterOrientation) * ct);
    }
    setPosition(i, at);

    tParticle p;
    // One draw shared by both axes scales the sprite as a whole, while the separate draws alter
    // its proportions.
    const float s = m_fParticlesStartSizeVariationXY * SfxRnd();
    p.CurrentSizeX = m_fParticlesStartSizeX + s + m_fParticlesStartSizeVariationX * SfxRnd();
    p.CurrentSizeY = m_fParticlesStartSizeY + s + m_fParticlesStartSizeVariationY * SfxRnd();
    const float e = m_fParticlesEndSizeVariationXY * SfxRnd();
    const float endSizeX = m_fParticlesEndSizeX + e + m_fParticlesEndSizeVariationX * SfxRnd();
    const float endSizeY = m_fParticlesEndSizeY + e + m_fParticlesEndSizeVariationY * SfxRnd();

    const float c = m_fParticlesStartColorVariationRGB * SfxRnd();
    p.CurrentColorR = m_fParticlesStartColorR + c + m_fParticlesStartColorVariationR * SfxRnd();
    p.CurrentColorG = m_fParticlesStartColorG + c + m_fParticlesStartColorVariationG * SfxRnd();
    p.CurrentColorB = m_fParticlesStartColorB + c + m_fParticlesStartColorVariationB * SfxRnd();
    p.CurrentColorA = m_fParticlesStartColorA + m_fParticlesStartColorVariationA * SfxRnd();
    const float ce = m_fParticlesEndColorVariationRGB * SfxRnd();
    const float endR = m_fParticlesEndColorR + ce + m_fParticlesEndColorVariationR * SfxRnd();
    const float endG = m_fParticlesEndColorG + ce + m_fParticlesEndColorVariationG * SfxRnd();
    const float endB = m_fParticlesEndColorB + ce + m_fParticlesEndColorVariationB * SfxRnd();
    const float endA = m_fParticlesEndColorA + m_fParticlesEndColorVariationA * SfxRnd();

    WriteLook(i, p);
    setUv(i, m_UV);

    const float yaw = m_fParticlesYaw + m_fParticlesYawVariation * SfxRnd();
    const float pitch = m_fParticlesPitch + m_fParticlesPitchVariation * SfxRnd();
    Vector3_32 d;
    RotationToDirection(pitch, yaw, &d);
    const float v0 = m_fParticlesStartSpeed + m_fParticlesStartSpeedVariation * SfxRnd();
    // Start and end velocity share the direction d, so without acceleration the particle changes
    // speed along a straight line.
    p.Direction = Vector3_32(d.x * v0, d.y * v0, d.z * v0);
    const float v1 = m_fParticlesEndSpeed + m_fParticlesEndSpeedVariation * SfxRnd();
    const Vector3_32 endVelocity(d.x * v1, d.y * v1, d.z * v1);

    float life = m_fParticlesLife + m_fParticlesLifeVariation * SfxRnd();
    if (!(life >= kMinimumLife)) life = kMinimumLife;
    // This is the largest float below 2^32; anything above it could not be converted to u32.
    if (life > 4294967040.0f) life = 4294967040.0f;
    p.uiLifeCounter = static_cast<u32>(life);

    // Deltas divide by the whole life but are applied life - 2 times, so the end state is not
    // quite reached: alpha 150 to 0 over 20 frames steps by -7.5 and is last drawn at 15.
    p.DeltaColorR = (endR - p.CurrentColorR) / life;
    p.DeltaColorG = (endG - p.CurrentColorG) / life;
    p.DeltaColorB = (endB - p.CurrentColorB) / life;
    p.DeltaColorA = (endA - p.CurrentColorA) / life;
    p.DeltaSizeX = (endSizeX - p.CurrentSizeX) / life;
    p.DeltaSizeY = (endSizeY - p.CurrentSizeY) / life;
    p.DeltaDirection = Vector3_32((endVelocity.x - p.Direction.x) / life, (endVelocity.y - p.Direction.y) / life,
                                  (endVelocity.z - p.Direction.z) / life);
    m_pParticlePool[i] = p;
    m_fParticlesCurrentNumber += 1.0f;
}

void CParticlesEmitter::Render() {
    if (rendererModel_m) addParticleInstance_renderer(rendererModel_m, &m_ParticlesEmitterInstance);
}

// Tuning, emitter position, velocity and the emitter being followed all survive, so emission and
// motion need only be started again.
void CParticlesEmitter::Reset() {
    m_bEmitterIsEmitting = m_bEmitterIsMoving = 0;
    m_fParticlesCurrentNumber = 0.0f;
    m_fParticlesEmissionCounter = 0.0f;
    HideAll();
}

bool CParticlesEmitter::onReadSnapshot(IStream* pStream) {
    s32 flags[2];
    // Reading into a local array first keeps both flags unchanged when the stream is short.
    if (!pStream || pStream->Read(flags, sizeof flags) != sizeof flags) return false;
    m_bEmitterIsEmitting = flags[0];
    m_bEmitterIsMoving = flags[1];
    return true;
}

bool CParticlesEmitter::onWriteSnapshot(IStream* pStream) {
    const s32 flags[2] = {m_bEmitterIsEmitting, m_bEmitterIsMoving};
    return pStream && pStream->Write(flags, sizeof flags) == sizeof flags;
}
