/*
 * Plays one blast at a time with forty-one particle emitters and bursts of the shared car debris.
 * SetType tunes the emitters from two tables indexed by type, Booom places them and raises
 * m_bExploding, and Update runs Timeline for the current counter before advancing the emitters, so
 * one started in a step is advanced in that same step. Render draws nothing while the flag is
 * down. Step 170 lowers the flag, winds the counter back and restores the normal type, so another
 * type must be set again before the next Booom.
 */
#include "Sfx/SfxExplosion.h"

#include "Level/TerrainGrid.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxTuning.h"

CSfxExplosion* gSfxExplosion = nullptr;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

// clang-format off
const float kFireColours[CSfxExplosion::NUM_FIRES][3] = {
    {243, 231, 91}, {119, 12, 2}, {241, 201, 69}, {231, 160, 32}, {0, 0, 0},
    {78, 10, 7}, {238, 123, 30}, {206, 58, 0}, {154, 29, 0}, {247, 232, 123}};
// clang-format on

// One type's sizes and speeds of an emitter family.
struct SFireType {
    // Rows are picked by tCSfxExplosionType, so their order must follow the enum. endSpeed is
    // negative in the four rows: a particle's speed changes sign between its start and its end.
    float pitch, startSpeed, startSpeedVar, endSpeed, endSpeedVar;
    float startSize, startSizeVar, startSizeVarXY, endSize, endSizeVar, endSizeVarXY;
};
// clang-format off
const SFireType kFire[4] = {
    {kPi / 4, 0.045f, 0.0075f, -0.015f, 0.0075f, 0.1875f, 0.0075f, 0.0375f, 3, 0.15f, 0.75f},          // small
    {kPi / 4, 0.09f, 0.015f, -0.03f, 0.015f, 0.375f, 0.015f, 0.075f, 6, 0.3f, 1.5f},                   // normal
    {kPi / 4, 0.1575f, 0.02625f, -0.0525f, 0.02625f, 0.5625f, 0.0225f, 0.1125f, 9, 0.45f, 2.25f},      // big
    {kPi / 12, 0.1575f, 0.02625f, -0.0525f, 0.02625f, 0.375f, 0.015f, 0.075f, 9, 0.45f, 2.25f},        // chimney
};
struct SSmokeType {
    float accelY, pitch, pitchVar, speed, speedVar;
    float startSize, startSizeVar, startSizeVarXY, endSize, endSizeVar, endSizeVarXY, alpha;
};
// Indexed by type as well. Small is the normal row at half the speed and size; chimney alone has
// an alpha of 200.
const SSmokeType kSmoke[4] = {
    {0, kPi / 36, kPi / 36, 0.0225f, 0.0075f, 0.15f, 0.015f, 0.0375f, 1.875f, 0.1875f, 0.375f, 60},      // small
    {0, kPi / 36, kPi / 36, 0.045f, 0.015f, 0.3f, 0.03f, 0.075f, 3.75f, 0.375f, 0.75f, 60},             // normal
    {-0.003f, kPi / 12, kPi / 36, 0.07875f, 0.02625f, 0.45f, 0.045f, 0.1125f, 5.625f, 0.5625f, 1.125f, 60}, // big
    {0, kPi / 12, kPi / 12, 0.1125f, 0.0375f, 0.3f, 0.03f, 0.075f, 11.25f, 1.125f, 2.25f, 200},          // chimney
};
// clang-format on

void Sizes(CParticlesEmitter& e, float s, float sv, float sxy, float es, float esv, float esxy) {
    e.SetParticlesStartSizeX(s);
    e.SetParticlesStartSizeY(s);
    e.SetParticlesStartSizeVariationX(sv);
    e.SetParticlesStartSizeVariationY(sv);
    e.SetParticlesStartSizeVariationXY(sxy);
    e.SetParticlesEndSizeX(es);
    e.SetParticlesEndSizeY(es);
    e.SetParticlesEndSizeVariationX(esv);
    e.SetParticlesEndSizeVariationY(esv);
    e.SetParticlesEndSizeVariationXY(esxy);
}

// The full texture, emitted from a point. Update later turns this rectangle about for the fires
// and trails but leaves the smoke column as set here.
void Whole(CParticlesEmitter& e) {
    e.SetUV(0, 0, 1024, 1024);
    e.SetEmitterType(PARTICLES_EMITTER_POINT);
}

void FirePuff(CParticlesEmitter& e, const SFireType& t, const float* colour, int i, float rate) {
    Whole(e);
    e.SetEmitterPositionVariation(0.6f, 0.6f, 0.6f);
    e.SetParticlesAcceleration(0.0f, 0.0003f, 0.0f);
    e.SetParticlesYawVariation(kTwoPi);
    e.SetParticlesPitch(t.pitch);
    e.SetParticlesPitchVariation(kPi / 12);
    e.SetParticlesStartSpeed(t.startSpeed);
    e.SetParticlesStartSpeedVariation(t.startSpeedVar);
    e.SetParticlesEndSpeed(t.endSpeed);
    e.SetParticlesEndSpeedVariation(t.endSpeedVar);
    Sizes(e, t.startSize, t.startSizeVar, t.startSizeVarXY, t.endSize, t.endSizeVar, t.endSizeVarXY);
    e.SetParticlesStartColorR(colour[0]);
    e.SetParticlesStartColorG(colour[1]);
    e.SetParticlesStartColorB(colour[2]);
    e.SetParticlesEndColorR(colour[0]);
    e.SetParticlesEndColorG(colour[1]);
    e.SetParticlesEndColorB(colour[2]);
    // Higher puffs start with more alpha: puff 0 has 50 and puff 9 has 50 + 4 * 9 = 86, before the
    // variation of 40.
    e.SetParticlesStartColorA(static_cast<float>(50 + 4 * i));
    e.SetParticlesStartColorVariationA(40.0f);
    e.SetParticlesEmitsPerFrame(rate);
    e.SetParticlesLife(100.0f);
    e.SetParticlesLifeVariation(30.0f);
}

void SmokeColumn(CParticlesEmitter& e, const SSmokeType& t) {
    Whole(e);
    e.SetEmitterPositionVariation(0.15f, 0.15f, 0.15f);
    e.SetEmitterAcceleration(0.0f, t.accelY, 0.0f);
    e.SetParticlesAcceleration(0.0f, 0.0003f, 0.0f);
    e.SetParticlesYawVariation(kTwoPi);
    e.SetParticlesPitch(t.pitch);
    e.SetParticlesPitchVariation(t.pitchVar);
    e.SetParticlesStartSpeed(t.speed);
    e.SetParticlesStartSpeedVariation(t.speedVar);
    e.SetParticlesEndSpeed(t.speed);
    e.SetParticlesEndSpeedVariation(t.speedVar);
    Sizes(e, t.startSize, t.startSizeVar, t.startSizeVarXY, t.endSize, t.endSizeVar, t.endSizeVarXY);
    e.SetParticlesStartColorR(30.0f);
    e.SetParticlesStartColorG(30.0f);
    e.SetParticlesStartColorB(30.0f);
    e.SetParticlesStartColorA(t.alpha);
    e.SetParticlesStartColorVariationA(10.0f);
    e.SetParticlesEndColorR(30.0f);
    e.SetParticlesEndColorG(30.0f);
    e.SetParticlesEndColorB(30.0f);
    e.SetParticlesEmitsPerFrame(10.0f);
    e.SetParticlesEmitsPerFrameVariation(1.5f);
    e.SetParticlesLife(80.0f);
    e.SetParticlesLifeVariation(10.0f);
}

// The launch shared by a trail head and its smoke trail.
void Launch(CParticlesEmitter& e, float jitter, float speed, float speedVar) {
    Whole(e);
    e.SetEmitterPositionVariation(jitter, jitter, jitter);
    e.SetEmitterAcceleration(0.0f, -0.003f, 0.0f);
    // A full circle of directions with a climb of 45 degrees give or take 30, so 15 to 75; the
    // downward acceleration above then bends the path back to the ground.
    e.SetEmitterYawVariation(kTwoPi);
    e.SetEmitterPitch(kPi / 4);
    e.SetEmitterPitchVariation(kPi / 6);
    e.SetEmitterSpeed(speed);
    e.SetEmitterSpeedVariation(speedVar);
    e.SetParticlesAcceleration(0.0f, 0.0005f, 0.0f);
    e.SetParticlesEmitsPerFrame(1.0f);
    e.SetParticlesEmitsPerFrameVariation(0.3f);
}

// alpha is a starting value: Update writes m_FireTrailsAlpha over it in each step of a blast.
void TrailHead(CParticlesEmitter& e, float alpha) {
    Launch(e, 0.01f, 0.18f, 0.05f);
    Sizes(e, 0.25f, 0.01f, 0.05f, 0.4f, 0.01f, 0.05f);
    e.SetParticlesStartColorR(241.0f);
    e.SetParticlesStartColorG(201.0f);
    e.SetParticlesStartColorB(69.0f);
    e.SetParticlesStartColorVariationRGB(10.0f);
    e.SetParticlesStartColorA(alpha);
    e.SetParticlesStartColorVariationA(10.0f);
    e.SetParticlesEndColorR(206.0f);
    e.SetParticlesEndColorG(58.0f);
    e.SetParticlesLife(15.0f);
    e.SetParticlesLifeVariation(1.0f);
}

void SmokeTrail(CParticlesEmitter& e, float alpha) {
    Launch(e, 0.05f, 0.17f, 0.1f);
    Sizes(e, 0.05f, 0.01f, 0.02f, 1.0f, 0.05f, 0.25f);
    e.SetParticlesStartColorR(30.0f);
    e.SetParticlesStartColorG(30.0f);
    e.SetParticlesStartColorB(30.0f);
    e.SetParticlesStartColorVariationRGB(10.0f);
    e.SetParticlesStartColorA(alpha);
    e.SetParticlesStartColorVariationA(10.0f);
    e.SetParticlesEndColorR(30.0f);
    e.SetParticlesEndColorG(30.0f);
    e.SetParticlesEndColorB(30.0f);
    e.SetParticlesEndColorVariationRGB(5.0f);
    e.SetParticlesLife(30.0f);
    e.SetParticlesLifeVariation(5.0f);
}

// The variation has to go to zero too, or the 0.3 left by Launch could still let a particle out. A
// later normal or big type goes through Launch, which sets both rates again.
void NoTrail(CParticlesEmitter& e) {
    e.SetParticlesEmitsPerFrame(0.0f);
    e.SetParticlesEmitsPerFrameVariation(0.0f);
}

template <typename F> void Each(CParticlesEmitter* p, F f) {
    if (p) f(*p);
}

} // namespace

// The effects' own generator (Sfx/SfxRand.h), in [-1, 1).
float CSfxExplosion::RandomNumber() { return SfxRnd(); }

// SetType has to follow the two loops: it reads m_FireColor and tunes emitters that must exist by
// then. The counter starts at 0, so the first blast has no idle step.
CSfxExplosion::CSfxExplosion(SCompiledTsdHeader* tsc) {
    for (int i = 0; i < NUM_FIRES; ++i)
        for (int c = 0; c < 3; ++c) m_FireColor[i][c] = kFireColours[i][c];
    for (int i = 0; i < NUM_FIRES; ++i) {
        m_Fire1[i] = new CParticlesEmitter(3, 0, tsc);
        m_Fire2[i] = new CParticlesEmitter(15, 5, tsc);
        m_FireTrails[i] = new CParticlesEmitter(15, 5, tsc);
        m_Trails[i] = new CParticlesEmitter(30, 0, tsc);
    }
    m_Smoke = new CParticlesEmitter(75, 0, tsc);
    SetType(CSFXEXPLOSION_NORMAL);
    m_iFrameCounter = 0;
    m_bExploding = 0;
}

CSfxExplosion::~CSfxExplosion() {
    SfxDeleteEmitter(m_Smoke);
    for (int i = 0; i < NUM_FIRES; ++i) {
        SfxDeleteEmitter(m_Fire1[i]);
        SfxDeleteEmitter(m_Fire2[i]);
        SfxDeleteEmitter(m_FireTrails[i]);
        SfxDeleteEmitter(m_Trails[i]);
    }
}

// Retunes the emitters at once, with no test for a running blast. An out-of-range type is replaced
// before it serves as an index: 7 becomes 1, the normal row, so the tables are read within 0 to 3.
void CSfxExplosion::SetType(tCSfxExplosionType eType) {
    if (eType != CSFXEXPLOSION_SMALL && eType != CSFXEXPLOSION_BIG && eType != CSFXEXPLOSION_CHIMNEY)
        eType = CSFXEXPLOSION_NORMAL;
    const bool bTrails = eType == CSFXEXPLOSION_NORMAL || eType == CSFXEXPLOSION_BIG;
    for (int i = 0; i < NUM_FIRES; ++i) {
        Each(m_Fire1[i], [&](CParticlesEmitter& e) { FirePuff(e, kFire[eType], m_FireColor[i], i, 3.0f); });
        Each(m_Fire2[i], [&](CParticlesEmitter& e) { FirePuff(e, kFire[eType], m_FireColor[i], i, 15.0f); });
        Each(m_FireTrails[i], [&](CParticlesEmitter& e) { bTrails ? TrailHead(e, m_FireTrailsAlpha) : NoTrail(e); });
        Each(m_Trails[i], [&](CParticlesEmitter& e) { bTrails ? SmokeTrail(e, m_TrailsAlpha) : NoTrail(e); });
    }
    Each(m_Smoke, [&](CParticlesEmitter& e) { SmokeColumn(e, kSmoke[eType]); });
    m_ExplosionType = eType;
}

void CSfxExplosion::Booom(Vector3_32 position) {
    if (m_bExploding) return;
    m_vExplosionPosition = position;
    // The puffs are stacked 0.25 apart from the blast point up, so puff 9 sits 2.25 above it.
    float y = position.y;
    for (int i = 0; i < NUM_FIRES; ++i) {
        const Vector3_32 puff(position.x, y, position.z);
        Each(m_Fire1[i], [&](CParticlesEmitter& e) { e.SetEmitterPosition(puff); });
        Each(m_Fire2[i], [&](CParticlesEmitter& e) { e.SetEmitterPosition(puff); });
        const Vector3_32 raised(position.x, position.y + 1.0f, position.z);
        Each(m_FireTrails[i], [&](CParticlesEmitter& e) { e.SetEmitterPosition(raised); });
        Each(m_Trails[i], [&](CParticlesEmitter& e) { e.SetEmitterPosition(raised); });
        y += 0.25f;
    }
    Each(m_Smoke, [&](CParticlesEmitter& e) { e.SetEmitterPosition(position); });
    m_bExploding = 1;
}

// Where there is no ground the trail heads never bounce.
float CSfxExplosion::GetHeightOfGround(float fX, float fZ) const { return SfxGroundHeight(cvhTerrainGrid, fX, fZ); }

// Plays step c of the schedule. The labelled steps return; the others reach the fade at the end,
// which acts on 51 to 129. A counter of -1 matches nothing and passes as an idle step.
void CSfxExplosion::Timeline(int c) {
    const MAv3 debrisAt(m_vExplosionPosition.x, m_vExplosionPosition.y - 0.75f, m_vExplosionPosition.z);
    const MAv3 up(0.0f, 1.0f, 0.0f);
    auto light = [&](int i) {
        Each(m_Fire1[i], [](CParticlesEmitter& e) { e.StartEmittingParticles(); });
        Each(m_Fire2[i], [](CParticlesEmitter& e) { e.StartEmittingParticles(); });
    };
    switch (c) {
    case 0:
        for (int i = 0; i < NUM_FIRES; ++i) {
            const float u = RandomNumber() * 30.0f;
            Each(m_FireTrails[i], [&](CParticlesEmitter& e) {
                // The same raised point as in Booom; the two must be changed together.
                e.SetEmitterPosition(
                    Vector3_32(m_vExplosionPosition.x, m_vExplosionPosition.y + 1.0f, m_vExplosionPosition.z));
                e.InitMovementParameters();
                e.StartMovingEmitter();
                e.StartEmittingParticles();
            });
            // One draw serves both alphas: u lies in [-30, 30), giving 60 to 120 for the heads and
            // 30 to 90 for the smoke. The ten trails share these members, so the last pass sets
            // the values Update hands out.
            m_FireTrailsAlpha = 90.0f + u;
            m_TrailsAlpha = 60.0f + u;
            Each(m_Trails[i], [&](CParticlesEmitter& e) {
                e.FollowEmitter(m_FireTrails[i]);
                e.StartEmittingParticles();
            });
        }
        return;
    case 1:
        light(0);
        light(1);
        if (gSfxDebris) gSfxDebris->Explode(&debrisAt, &up, 30, &gSfxCarDebrisCode[31]);
        Each(m_Smoke, [&](CParticlesEmitter& e) {
            e.SetEmitterPosition(m_vExplosionPosition);
            e.StartEmittingParticles();
        });
        return;
    case 5:
    case 9:
    case 13:
    case 17:
        // The remaining pairs, lit four steps apart: 5 gives (5 - 1) / 2 = 2, so puffs 2 and 3; 17
        // gives 8, so puffs 8 and 9.
        light((c - 1) / 2);
        light((c - 1) / 2 + 1);
        if (gSfxDebris) gSfxDebris->Explode(&debrisAt, &up, 30, &gSfxCarDebrisCode[4]);
        return;
    case 30:
        // The puffs stop together although they lit in turn: the first pair has emitted in steps 1
        // to 29, the last in 17 to 29.
        for (int i = 0; i < NUM_FIRES; ++i) {
            Each(m_Fire1[i], [](CParticlesEmitter& e) { e.StopEmittingParticles(); });
            Each(m_Fire2[i], [](CParticlesEmitter& e) { e.StopEmittingParticles(); });
        }
        return;
    case 50: Each(m_Smoke, [](CParticlesEmitter& e) { e.StopEmittingParticles(); }); return;
    case 130:
        for (int i = 0; i < NUM_FIRES; ++i) {
            Each(m_FireTrails[i], [](CParticlesEmitter& e) {
                e.StopMovingEmitter();
                e.StopEmittingParticles();
            });
            Each(m_Trails[i], [](CParticlesEmitter& e) {
                e.StopFollowingEmitter();
                e.StopEmittingParticles();
            });
        }
        return;
    case 170:
        // Counting lives in updates, the particles have run out by now: the fires by 30 + 130 =
        // 160, the column by 50 + 90 = 140, the trails by 130 + 35 = 165. Longer lives need a
        // later end, because Render draws nothing once the flag is down.
        SetType(CSFXEXPLOSION_NORMAL);
        m_bExploding = 0;
        // Update adds 1 right after this, so the next blast begins at 0.
        m_iFrameCounter = -1;
        return;
    default: break;
    }
    if (c >= 51 && c <= 129) {
        // Down by 1 a step until about 10: an alpha of 110 has come to 31 after the 79 steps,
        // while 60 reaches 10 at step 100 and stays there.
        if (m_FireTrailsAlpha > 10.0f) m_FireTrailsAlpha -= 1.0f;
        if (m_TrailsAlpha > 10.0f) m_TrailsAlpha -= 1.0f;
    }
}

// Timeline gets the counter before it is raised, so step 0 is played, and it starts or stops
// emitters before they are advanced below. In step 170 the flag falls inside Timeline, yet the
// emitters are still advanced once more.
void CSfxExplosion::Update() {
    if (!m_bExploding) return;
    Timeline(m_iFrameCounter);
    ++m_iFrameCounter;
    for (int i = 0; i < NUM_FIRES; ++i) {
        // k = 1 and 2 both mirror left to right here.
        const int k = static_cast<int>(2.0f * RandomNumber() + 2.0f);
        // The four emitters of index i share one draw. With r in [-1, 1), 2r + 2 starts at 0: r =
        // -0.8 gives 0.4, so k = 0 and the picture is upright; r = 0.6 gives 3.2, so k = 3 and it
        // is turned top to bottom.
        CParticlesEmitter* four[4] = {m_Fire1[i], m_Fire2[i], m_FireTrails[i], m_Trails[i]};
        for (CParticlesEmitter* e : four) {
            if (!e) continue;
            if (k == 0) e->SetUV(0, 0, 1024, 1024);
            else if (k == 3) e->SetUV(0, 1024, 1024, 0);
            else e->SetUV(1024, 0, 0, 1024);
        }
        Each(m_Fire1[i], [](CParticlesEmitter& e) { e.Update(); });
        Each(m_Fire2[i], [](CParticlesEmitter& e) { e.Update(); });
        Each(m_FireTrails[i], [&](CParticlesEmitter& e) {
            e.SetParticlesStartColorA(m_FireTrailsAlpha);
            e.Update();
        });
        Each(m_Trails[i], [&](CParticlesEmitter& e) {
            e.SetParticlesStartColorA(m_TrailsAlpha);
            e.Update();
        });
        // The head is tested where this step's movement has left it, and the 0.04 makes it bounce
        // slightly above the ground height.
        Each(m_FireTrails[i], [&](CParticlesEmitter& e) {
            const Vector3_32 head = e.GetEmitterPosition();
            if (head.y <= GetHeightOfGround(head.x, head.z) + 0.04f) e.BounceEmitter();
        });
    }
    Each(m_Smoke, [](CParticlesEmitter& e) { e.Update(); });
}

// The smoke column is drawn last, after the fires and trails.
void CSfxExplosion::Render() {
    if (!m_bExploding) return;
    for (int i = 0; i < NUM_FIRES; ++i) {
        Each(m_Fire1[i], [](CParticlesEmitter& e) { e.Render(); });
        Each(m_Fire2[i], [](CParticlesEmitter& e) { e.Render(); });
        Each(m_FireTrails[i], [](CParticlesEmitter& e) { e.Render(); });
        Each(m_Trails[i], [](CParticlesEmitter& e) { e.Render(); });
    }
    Each(m_Smoke, [](CParticlesEmitter& e) { e.Render(); });
}

// Cuts a blast short. The type stays as it is, since normal comes back at step 170, and the
// counter goes to -1, so the next blast spends one Update idle before step 0.
void CSfxExplosion::Reset() {
    for (int i = 0; i < NUM_FIRES; ++i) {
        Each(m_Fire1[i], [](CParticlesEmitter& e) { e.Reset(); });
        Each(m_Fire2[i], [](CParticlesEmitter& e) { e.Reset(); });
        Each(m_FireTrails[i], [](CParticlesEmitter& e) { e.Reset(); });
        Each(m_Trails[i], [](CParticlesEmitter& e) { e.Reset(); });
    }
    Each(m_Smoke, [](CParticlesEmitter& e) { e.Reset(); });
    m_bExploding = 0;
    m_iFrameCounter = -1;
}
