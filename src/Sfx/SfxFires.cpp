/*
 * Runs the fires of burning props and a tank's muzzle flash as small groups of particle emitters,
 * mostly fire, sparks and smoke, built from tuning rows and placed on points, rings or lines. The
 * constructors place the emitters, and the other methods pass one action to the whole group
 * through shared helpers. A prop fire burns from StartEmittingFire until StopEmittingFire, while
 * the flash is set off by Booom and times itself with a counter. The fires built on CSfxCulledFire
 * skip both Update and Render while their bounding sphere is culled.
 */
#include "Sfx/SfxFires.h"

#include <array>
#include <cmath>

#include "Renderer/Camera.h"
#include "Sfx/SfxFireTuning.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kPi = 3.14159265f;

Vector3_32 Raised(Vector3_32 p, float dy) { return Vector3_32(p.x, p.y + dy, p.z); }

// The length in three dimensions, which SfxScaledLineFire turns into pools and rates. Ends 6 apart
// in x and 8 in z give 10: pools of 160, 25 and 80, and a fire rate of 3 give or take 1.5 a frame.
float Length(Vector3_32 a, Vector3_32 b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A line set's smoke also carries a launch it never uses (its emitter does not move).
void SmokeLaunch(CParticlesEmitter* e) {
    if (!e) return;
    e->SetEmitterYawVariation(kTwoPi);
    e->SetEmitterPitch(kPi / 2);
    e->SetEmitterPitchVariation(kPi / 6);
}

// Fire 0.8 below the line, sparks on it, smoke 0.4 above.
void NewLineSet(const SSfxFireSetTuning& t, SCompiledTsdHeader* tsc, Vector3_32 a, Vector3_32 b, CParticlesEmitter*& fire,
                CParticlesEmitter*& sparks, CParticlesEmitter*& smoke) {
    // The three references are overwritten without freeing what they held, so a slot may be filled
    // once; the owning class deletes the emitters in its destructor.
    fire = SfxNewEmitter(t.fire, tsc);
    sparks = SfxNewEmitter(t.sparks, tsc);
    smoke = SfxNewEmitter(t.smoke, tsc);
    SmokeLaunch(smoke);
    if (fire) fire->SetEmitterPosition(Raised(a, -0.8f), Raised(b, -0.8f));
    if (sparks) sparks->SetEmitterPosition(a, b);
    if (smoke) smoke->SetEmitterPosition(Raised(a, 0.4f), Raised(b, 0.4f));
}

template <typename F> void Each(CParticlesEmitter* const* pp, int n, F f) { SfxEach(pp, n, f); }
// One set's three emitters in their order.
template <typename F> void Each3(CParticlesEmitter* a, CParticlesEmitter* b, CParticlesEmitter* c, F f) {
    // Gathers separate members into an array for SfxEach. The array holds copies of the pointers,
    // so f can act on the emitters but not replace the members.
    CParticlesEmitter* set[3] = {a, b, c};
    SfxEach(set, 3, f);
}

void Start(CParticlesEmitter& e) { e.StartEmittingParticles(); }
void Stop(CParticlesEmitter& e) { e.StopEmittingParticles(); }
void Advance(CParticlesEmitter& e) { e.Update(); }
void Draw(CParticlesEmitter& e) { e.Render(); }
void Kill(CParticlesEmitter& e) { e.Reset(); }

} // namespace

// ---- drain -------------------------------------------------------------------------------------

CSfxDrainFire::CSfxDrainFire(SCompiledTsdHeader* tsc, Vector3_32 p)
    : m_Fire(SfxNewEmitter(kSfxDrainFire.fire, tsc)), m_Sparks(SfxNewEmitter(kSfxDrainFire.sparks, tsc)),
      m_Smoke(SfxNewEmitter(kSfxDrainFire.smoke, tsc)) {
    if (m_Fire) m_Fire->SetEmitterPosition(p);
    if (m_Sparks) m_Sparks->SetEmitterPosition(p);
    if (m_Smoke) m_Smoke->SetEmitterPosition(Raised(p, 0.4f));
}
CSfxDrainFire::~CSfxDrainFire() {
    SfxDeleteEmitter(m_Fire);
    SfxDeleteEmitter(m_Sparks);
    SfxDeleteEmitter(m_Smoke);
}
void CSfxDrainFire::StartEmittingFire() { Each3(m_Fire, m_Sparks, m_Smoke, Start); }
// Ends the emission and nothing else: Update and Render still pass through to the emitters, so
// particles already out can be carried to their end.
void CSfxDrainFire::StopEmittingFire() { Each3(m_Fire, m_Sparks, m_Smoke, Stop); }
void CSfxDrainFire::Update() { Each3(m_Fire, m_Sparks, m_Smoke, Advance); }
void CSfxDrainFire::Render() { Each3(m_Fire, m_Sparks, m_Smoke, Draw); }
void CSfxDrainFire::Reset() { Each3(m_Fire, m_Sparks, m_Smoke, Kill); }

// ---- hoop --------------------------------------------------------------------------------------

CSfxHoopFire::CSfxHoopFire(SCompiledTsdHeader* tsc, Vector3_32 p, float fOrientation)
    : m_Fire(SfxNewEmitter(kSfxHoopFire.fire, tsc)), m_Sparks(SfxNewEmitter(kSfxHoopFire.sparks, tsc)),
      m_Smoke(SfxNewEmitter(kSfxHoopFire.smoke, tsc)) {
    // at and set run in parallel: entry i of one belongs to entry i of the other. The three
    // emitters share one diameter and orientation, and the smoke ring sits 0.4 higher.
    const Vector3_32 at[3] = {p, p, Raised(p, 0.4f)};
    CParticlesEmitter* set[3] = {m_Fire, m_Sparks, m_Smoke};
    for (int i = 0; i < 3; ++i) {
        CParticlesEmitter* e = set[i];
        if (!e) continue;
        e->SetEmitterPosition(at[i]);
        e->SetEmitterDiameter(3.0f);
        e->SetEmitterOrientation(fOrientation);
    }
}
CSfxHoopFire::~CSfxHoopFire() {
    SfxDeleteEmitter(m_Fire);
    SfxDeleteEmitter(m_Sparks);
    SfxDeleteEmitter(m_Smoke);
}
void CSfxHoopFire::StartEmittingFire() { Each3(m_Fire, m_Sparks, m_Smoke, Start); }
void CSfxHoopFire::StopEmittingFire() { Each3(m_Fire, m_Sparks, m_Smoke, Stop); }
void CSfxHoopFire::Update() { Each3(m_Fire, m_Sparks, m_Smoke, Advance); }
void CSfxHoopFire::Render() { Each3(m_Fire, m_Sparks, m_Smoke, Draw); }
void CSfxHoopFire::Reset() { Each3(m_Fire, m_Sparks, m_Smoke, Kill); }

// ---- fence -------------------------------------------------------------------------------------

CSfxFenceFire::CSfxFenceFire(SCompiledTsdHeader* tsc, const Vector3_32* a, const Vector3_32* b) {
    // Line k runs from a[k] to b[k], so both arrays must hold at least NUM_LINES points. The smoke
    // is raised by 0.2 here and again in Update; change both together.
    for (int k = 0; k < NUM_LINES; ++k) {
        m_Fire[k] = SfxNewEmitter(kSfxFenceFire.fire, tsc);
        m_Smoke[k] = SfxNewEmitter(kSfxFenceFire.smoke, tsc);
        if (m_Fire[k]) m_Fire[k]->SetEmitterPosition(a[k], b[k]);
        if (m_Smoke[k]) m_Smoke[k]->SetEmitterPosition(Raised(a[k], 0.2f), Raised(b[k], 0.2f));
    }
}
CSfxFenceFire::~CSfxFenceFire() {
    for (int k = 0; k < NUM_LINES; ++k) {
        SfxDeleteEmitter(m_Fire[k]);
        SfxDeleteEmitter(m_Smoke[k]);
    }
}
void CSfxFenceFire::StartEmittingFire() {
    Each(m_Fire, NUM_LINES, Start);
    Each(m_Smoke, NUM_LINES, Start);
}
void CSfxFenceFire::StopEmittingFire() {
    Each(m_Fire, NUM_LINES, Stop);
    Each(m_Smoke, NUM_LINES, Stop);
}
// Takes the end points afresh in each call, so the fire can follow a fence that moves. The
// position is set before the emitter is advanced, so the step works from the current line.
void CSfxFenceFire::Update(const Vector3_32* a, const Vector3_32* b) {
    for (int k = 0; k < NUM_LINES; ++k) {
        if (m_Fire[k]) {
            m_Fire[k]->SetEmitterPosition(a[k], b[k]);
            m_Fire[k]->Update();
        }
        if (m_Smoke[k]) {
            m_Smoke[k]->SetEmitterPosition(Raised(a[k], 0.2f), Raised(b[k], 0.2f));
            m_Smoke[k]->Update();
        }
    }
}
void CSfxFenceFire::Render() {
    for (int k = 0; k < NUM_LINES; ++k) {
        if (m_Fire[k]) m_Fire[k]->Render();
        if (m_Smoke[k]) m_Smoke[k]->Render();
    }
}
void CSfxFenceFire::Reset() {
    for (int k = 0; k < NUM_LINES; ++k) {
        if (m_Fire[k]) m_Fire[k]->Reset();
        if (m_Smoke[k]) m_Smoke[k]->Reset();
    }
}

// ---- the culled fires --------------------------------------------------------------------------

CSfxCulledFire::CSfxCulledFire(const Vector3_32* pPoints, int nPoints) {
    // The points are already in world space, so the transform is the identity. The first point
    // seeds the sphere and the loop adds the rest from 1, which means nPoints must be at least 1.
    m_InstanceToWorld = MAm4::CreateIdentity();
    m_BoundingSphere.StartInitialisationFromVertices(MAv3(pPoints[0].x, pPoints[0].y, pPoints[0].z));
    for (int i = 1; i < nPoints; ++i)
        m_BoundingSphere.AddInitialisationVertex(MAv3(pPoints[i].x, pPoints[i].y, pPoints[i].z));
    m_BoundingSphere.EndInitialisationFromVertices();
}

// Asked by both Update and Render of the derived fires, so one out of view stands still and goes
// on from the same state when it is seen again. Start, stop and reset do not ask, and take effect
// out of view too.
bool CSfxCulledFire::IsCulled() const { return isCulled_renderer(m_InstanceToWorld, m_Scale, m_BoundingSphere); }

// The temporary array lives until the base constructor has returned, which is long enough because
// that constructor reads the points and does not keep the pointer. The shed and the station hand
// over their points the same way.
CSfxFireLine::CSfxFireLine(SCompiledTsdHeader* tsc, Vector3_32 a, Vector3_32 b) : CSfxCulledFire(std::array<Vector3_32, 2>{a, b}.data(), 2) {
    NewLineSet(SfxScaledLineFire(Length(a, b)), tsc, a, b, m_Fire, m_Sparks, m_Smoke);
}
CSfxFireLine::~CSfxFireLine() {
    SfxDeleteEmitter(m_Fire);
    SfxDeleteEmitter(m_Sparks);
    SfxDeleteEmitter(m_Smoke);
}
void CSfxFireLine::StartEmittingFire() { Each3(m_Fire, m_Sparks, m_Smoke, Start); }
void CSfxFireLine::StopEmittingFire() { Each3(m_Fire, m_Sparks, m_Smoke, Stop); }
void CSfxFireLine::Update() {
    if (!IsCulled()) Each3(m_Fire, m_Sparks, m_Smoke, Advance);
}
void CSfxFireLine::Render() {
    if (!IsCulled()) Each3(m_Fire, m_Sparks, m_Smoke, Draw);
}
void CSfxFireLine::Reset() { Each3(m_Fire, m_Sparks, m_Smoke, Kill); }

CSfxShedFire::CSfxShedFire(SCompiledTsdHeader* tsc, Vector3_32 c1, Vector3_32 c2, Vector3_32 c3, Vector3_32 c4)
    : CSfxCulledFire(std::array<Vector3_32, 4>{c1, c2, c3, c4}.data(), 4) {
    const Vector3_32 c[NUM_SIDES] = {c1, c2, c3, c4};
    for (int k = 0; k < NUM_SIDES; ++k) {
        // Side k joins corner k to the next, and the remainder closes the outline: side 3 runs
        // from corner 3 to corner 0. The corners must come in order around the shed, or sides
        // would cut across it. Pools and rates follow the length of the side.
        const Vector3_32 a = c[k], b = c[(k + 1) % NUM_SIDES];
        NewLineSet(SfxScaledLineFire(Length(a, b)), tsc, a, b, m_Fire[k], m_Sparks[k], m_Smoke[k]);
    }
}
CSfxShedFire::~CSfxShedFire() {
    for (int k = 0; k < NUM_SIDES; ++k) {
        SfxDeleteEmitter(m_Fire[k]);
        SfxDeleteEmitter(m_Sparks[k]);
        SfxDeleteEmitter(m_Smoke[k]);
    }
}
void CSfxShedFire::StartEmittingFire() {
    for (int k = 0; k < NUM_SIDES; ++k) {
        // The members are arrays by kind, so the three emitters of side k are collected here to be
        // handled together.
        CParticlesEmitter* set[3] = {m_Fire[k], m_Sparks[k], m_Smoke[k]};
        Each(set, 3, Start);
    }
}
void CSfxShedFire::StopEmittingFire() {
    for (int k = 0; k < NUM_SIDES; ++k) {
        CParticlesEmitter* set[3] = {m_Fire[k], m_Sparks[k], m_Smoke[k]};
        Each(set, 3, Stop);
    }
}
void CSfxShedFire::Update() {
    // One test covers the four sides, since the sphere was built from the four corners.
    if (IsCulled()) return;
    for (int k = 0; k < NUM_SIDES; ++k) {
        CParticlesEmitter* set[3] = {m_Fire[k], m_Sparks[k], m_Smoke[k]};
        Each(set, 3, Advance);
    }
}
void CSfxShedFire::Render() {
    if (IsCulled()) return;
    for (int k = 0; k < NUM_SIDES; ++k) {
        CParticlesEmitter* set[3] = {m_Fire[k], m_Sparks[k], m_Smoke[k]};
        Each(set, 3, Draw);
    }
}
void CSfxShedFire::Reset() {
    for (int k = 0; k < NUM_SIDES; ++k) {
        CParticlesEmitter* set[3] = {m_Fire[k], m_Sparks[k], m_Smoke[k]};
        Each(set, 3, Kill);
    }
}

CSfxPetrolStationFire::CSfxPetrolStationFire(SCompiledTsdHeader* tsc, Vector3_32 c1, Vector3_32 c2, Vector3_32 c3,
                                             Vector3_32 c4, Vector3_32 p1, Vector3_32 p2, Vector3_32 q1, Vector3_32 q2)
    : CSfxCulledFire(std::array<Vector3_32, 8>{c1, c2, c3, c4, p1, p2, q1, q2}.data(), 8) {
    const Vector3_32 c[NUM_SIDES] = {c1, c2, c3, c4};
    // The building's sides share one tuning whatever their length, unlike the shed's. The pumps
    // below are lines too, p1 to p2 and q1 to q2, and their ends are in the sphere, so the station
    // is culled as a whole.
    for (int k = 0; k < NUM_SIDES; ++k)
        NewLineSet(kSfxStationBuilding, tsc, c[k], c[(k + 1) % NUM_SIDES], m_BuildingFire[k], m_BuildingSparks[k],
                   m_BuildingSmoke[k]);
    NewLineSet(kSfxStationPump, tsc, p1, p2, m_PumpFire[0], m_PumpSparks[0], m_PumpSmoke[0]);
    NewLineSet(kSfxStationPump, tsc, q1, q2, m_PumpFire[1], m_PumpSparks[1], m_PumpSmoke[1]);
}
CSfxPetrolStationFire::~CSfxPetrolStationFire() {
    for (int k = 0; k < NUM_SIDES; ++k) {
        SfxDeleteEmitter(m_BuildingFire[k]);
        SfxDeleteEmitter(m_BuildingSparks[k]);
        SfxDeleteEmitter(m_BuildingSmoke[k]);
    }
    for (int k = 0; k < NUM_PUMPS; ++k) {
        SfxDeleteEmitter(m_PumpFire[k]);
        SfxDeleteEmitter(m_PumpSparks[k]);
        SfxDeleteEmitter(m_PumpSmoke[k]);
    }
}

namespace {
// The station's sets in order: the building's sides, then the pumps.
template <typename F> void EachStationSet(CSfxPetrolStationFire& s, F f) {
    // Within a side or pump the order is fire, sparks, smoke, and Render draws in this order.
    for (int k = 0; k < CSfxPetrolStationFire::NUM_SIDES; ++k) {
        CParticlesEmitter* set[3] = {s.m_BuildingFire[k], s.m_BuildingSparks[k], s.m_BuildingSmoke[k]};
        SfxEach(set, 3, f);
    }
    for (int k = 0; k < CSfxPetrolStationFire::NUM_PUMPS; ++k) {
        CParticlesEmitter* set[3] = {s.m_PumpFire[k], s.m_PumpSparks[k], s.m_PumpSmoke[k]};
        SfxEach(set, 3, f);
    }
}
} // namespace

void CSfxPetrolStationFire::StartEmittingFire() { EachStationSet(*this, Start); }
void CSfxPetrolStationFire::StopEmittingFire() { EachStationSet(*this, Stop); }
void CSfxPetrolStationFire::Update() {
    if (!IsCulled()) EachStationSet(*this, Advance);
}
void CSfxPetrolStationFire::Render() {
    if (!IsCulled()) EachStationSet(*this, Draw);
}
void CSfxPetrolStationFire::Reset() { EachStationSet(*this, Kill); }

// ---- tank muzzle flash -------------------------------------------------------------------------

CSfxTankFire::CSfxTankFire(SCompiledTsdHeader* tsc)
    : m_Fire1(SfxNewEmitter(kSfxTankFlash[0], tsc)), m_Fire2(SfxNewEmitter(kSfxTankFlash[1], tsc)),
      m_Smoke(SfxNewEmitter(kSfxTankFlash[2], tsc)) {
    if (m_Smoke) m_Smoke->SetEmitterYawVariation(kTwoPi);
}
CSfxTankFire::~CSfxTankFire() {
    SfxDeleteEmitter(m_Fire1);
    SfxDeleteEmitter(m_Fire2);
    SfxDeleteEmitter(m_Smoke);
}

// Places the flash and arms it; Update starts the emission. direction is used at its given length:
// (0, 0, 1) accelerates the second fire by 0.01 and the smoke by a twelfth of that, and a vector
// twice as long doubles both. The first fire gets no push here.
void CSfxTankFire::Booom(Vector3_32 position, Vector3_32 direction) {
    if (m_bExploding) return;
    Each3(m_Fire1, m_Fire2, m_Smoke, [&](CParticlesEmitter& e) { e.SetEmitterPosition(position); });
    if (m_Fire2) m_Fire2->SetParticlesAcceleration(direction.x * 0.01f, direction.y * 0.01f, direction.z * 0.01f);
    if (m_Smoke)
        m_Smoke->SetParticlesAcceleration(direction.x * 0.000833333f, direction.y * 0.000833333f, direction.z * 0.000833333f);
    m_bExploding = 1;
}

// Emission starts at step 0 and stops at 10, before the emitters are advanced, so it lasts ten
// steps. The 90 steps that follow let the particles out. At 100 the counter is set to -1 and
// raised to 0 below, ready for the next shot, and the emitters are advanced one last time.
void CSfxTankFire::Update() {
    if (!m_bExploding) return;
    switch (m_iFrameCounter) {
    case 0: Each3(m_Fire1, m_Fire2, m_Smoke, Start); break;
    case 10: Each3(m_Fire1, m_Fire2, m_Smoke, Stop); break;
    case 100:
        m_bExploding = 0;
        m_iFrameCounter = -1;
        break;
    default: break;
    }
    ++m_iFrameCounter;
    Each3(m_Fire1, m_Fire2, m_Smoke, Advance);
}

// Drawn without a look at m_bExploding, unlike Update.
void CSfxTankFire::Render() { Each3(m_Fire1, m_Fire2, m_Smoke, Draw); }

// Also ends a running shot, so Booom is accepted again. Here the counter stays at -1, and the next
// shot spends one Update idle before its step 0.
void CSfxTankFire::Reset() {
    Each3(m_Fire1, m_Fire2, m_Smoke, Kill);
    m_bExploding = 0;
    m_iFrameCounter = -1;
}
