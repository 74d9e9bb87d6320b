// Props that burn, on the real physics engine: the flaming hoop (where its flames burn, how its
// ring is turned, its fire sound) and the fire gate (flames along its bars that follow the prop
// and its flying panels, a gate short of panels, the sound a hard contact silences), and what
// goes when the prop does. Props come from the prop writer's hoop and gate.
#include <cmath>
#include <memory>

#include "Mission/FireGate.h"
#include "PropFixture.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxServices.h"
#include "SoundObj/SoundObj.h"
#include "physics/objects/obObject.h"
#include "sound/SoundProbe.h"

using namespace kvtest;

namespace {

constexpr float kPi = 3.14159265f;

// A turn of deg degrees about the vertical: +90 carries +x to -z (the prop's rotation rows).
MAq Yaw(float deg) {
    const float a = deg * kPi / 180.0f;
    return MAq(0.0f, std::sin(a / 2), 0.0f, std::cos(a / 2));
}

// p carried by a yaw of deg degrees and moved to at, as the rows of that rotation do.
MAv3 Placed(MAv3 p, float deg, MAv3 at) {
    const MAm4 m(Yaw(deg), at);
    return m * p;
}

void ExpectNear(const Vector3_32& got, const MAv3& want, const char* what, int k) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got.element[i], want[i], 1e-4f) << what << " " << k << " axis " << i;
}

// A long-lived particle planted in an emitter's last slot: its life counter tells how many
// updates the emitter has had since.
constexpr u32 kProbeLife = 1000;
void PlantProbe(CParticlesEmitter* e) {
    const u32 last = static_cast<u32>(e->m_fParticlesMaximumNumber) - 1;
    e->m_pParticlePool[last].uiLifeCounter = kProbeLife;
    e->m_fParticlesCurrentNumber += 1.0f;
}
unsigned UpdatesSinceProbe(const CParticlesEmitter* e) {
    const u32 last = static_cast<u32>(e->m_fParticlesMaximumNumber) - 1;
    return kProbeLife - e->m_pParticlePool[last].uiLifeCounter;
}

class FireGateTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        m_pSound = std::make_unique<SoundProbe>();
        m_nSounds = SoundObjBase::list_len;
    }
    void TearDown() override {
        PropTest::TearDown();
        EXPECT_EQ(SoundObjBase::list_len, m_nSounds) << "every fire sound went with its prop";
        m_pSound.reset();
    }
    static CFlamingHoop* Hoop(CProp* p) { return static_cast<CFlamingHoop*>(p->m_EffectData); }
    static CFireGateProp* Gate(CProp* p) { return static_cast<CFireGateProp*>(p->m_EffectData); }

    // The fire sound both kinds make: registered, never started, heard where the effect says.
    static void ExpectFireSound(const SoundObj3D* s, const MAv3* pos, const MAv3* vel) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->id, -1);
        EXPECT_EQ(s->bank, 25);
        EXPECT_EQ(s->sample, 0);
        EXPECT_FALSE(s->voice_bus);
        EXPECT_EQ(s->pitch, 1.0f);
        EXPECT_EQ(s->vol, 1.0f);
        EXPECT_EQ(s->pos, pos);
        EXPECT_EQ(s->vel, vel);
        EXPECT_TRUE(SoundObjBase::registered(const_cast<SoundObj3D*>(s)));
        EXPECT_EQ(s->flags & Updateable::SOF_PLAYING, 0);
    }

    // The gate's flames as the prop's writer placed its bars: segment k along bar k's x axis.
    static void ExpectSegmentsOnBars(const CSfxFenceFire* fire, float yaw, MAv3 at) {
        static const int kBars[7] = {0, 1, 2, 3, 4, 5, 7};
        const auto panels = kvprop::GatePanelPositions();
        for (int k = 0; k < 7; ++k) {
            const auto& c = panels[kBars[k]];
            ExpectNear(fire->m_Fire[k]->m_vEmitterPosition[0], Placed(MAv3(c[0] + 0.8f, c[1], c[2]), yaw, at), "start", k);
            ExpectNear(fire->m_Fire[k]->m_vEmitterPosition[1], Placed(MAv3(c[0] - 0.8f, c[1], c[2]), yaw, at), "end", k);
            // The smoke 0.2 above the flames.
            ExpectNear(fire->m_Smoke[k]->m_vEmitterPosition[1], Placed(MAv3(c[0] - 0.8f, c[1] + 0.2f, c[2]), yaw, at), "smoke", k);
        }
    }

    std::unique_ptr<SoundProbe> m_pSound;
    int m_nSounds = 0;
};

// Angles in degrees: the ring turns against the prop and stays in [0, 360).
TEST_F(FireGateTest, TheHoopBurnsAboveItsPropWithItsRingTurnedAsThePropIs) {
    Table({kvprop::Hoop()});
    struct Case {
        float yaw, angle;
    } cases[] = {{0, 180}, {45, 135}, {90, 90}, {-90, 270}, {270, 270}, {180, 0}, {181, 359}};
    for (const Case& c : cases) {
        const MAv3 at(3.0f, 1.0f, -2.0f);
        CProp* p = Make(0, at, 0, Yaw(c.yaw));
        ASSERT_NE(p, nullptr) << c.yaw;
        CFlamingHoop* hoop = Hoop(p);
        ASSERT_NE(hoop, nullptr) << c.yaw;
        ASSERT_NE(hoop->sfxHoopFire, nullptr);
        const CSfxHoopFire& fire = *hoop->sfxHoopFire;
        ExpectNear(fire.m_Fire->GetEmitterPosition(), MAv3(3.0f, 1.0f + kvprop::kHoopHeight, -2.0f), "hoop", 0);
        ExpectNear(fire.m_Smoke->GetEmitterPosition(), MAv3(3.0f, 1.4f + kvprop::kHoopHeight, -2.0f), "smoke", 0);
        const float orientation = fire.m_Fire->m_fEmitterOrientation;
        EXPECT_EQ(fire.m_Smoke->m_fEmitterOrientation, orientation);
        EXPECT_EQ(fire.m_Fire->m_EmitterType, PARTICLES_EMITTER_CIRCLE);
        EXPECT_EQ(fire.m_Fire->m_fEmitterDiameter, 3.0f);
        float angle = orientation * 180.0f / kPi;
        EXPECT_GE(orientation, 0.0f) << c.yaw;
        EXPECT_LT(orientation, 2.0f * kPi) << c.yaw;
        // 0 and 360 are the same turn; an angle just below 2 pi may round either way.
        if (c.angle == 0.0f && angle > 359.99f) angle -= 360.0f;
        EXPECT_NEAR(angle, c.angle, 1e-3f) << c.yaw;
        EXPECT_EQ(fire.m_Fire->m_bEmitterIsEmitting, 1);
        EXPECT_EQ(fire.m_Smoke->m_bEmitterIsEmitting, 1);
        EXPECT_EQ(fire.m_Fire->tsc_m, gSfxTsc);
        // The sound stands at the prop itself, not at the ring.
        EXPECT_NEAR(hoop->m_vecPos[1], 1.0f, 1e-6f);
        ExpectFireSound(hoop->m_pFireSound, &hoop->m_vecPos, &hoop->m_vecVel);
    }
}

TEST_F(FireGateTest, TheHoopsFlamesStayWhereTheyWereMadeAndAreDrawnBeforeItsParts) {
    Table({kvprop::Hoop()});
    CProp* p = Make(0, MAv3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    const CSfxHoopFire& fire = *Hoop(p)->sfxHoopFire;
    MAv3 moved(10.0f, 0.0f, 0.0f);
    phObjectPositionSet(&p->m_pPhysicsObject->head, &moved);
    PlantProbe(fire.m_Fire);
    for (int f = 0; f < 3; ++f) p->OnUpdate();
    EXPECT_EQ(UpdatesSinceProbe(fire.m_Fire), 3u);
    ExpectNear(fire.m_Fire->GetEmitterPosition(), MAv3(0.0f, kvprop::kHoopHeight, 0.0f), "hoop", 0);

    // The flames (fire, sparks, smoke) are drawn first: when the hoop's own panel is queued they
    // already are.
    static s32 s_queuedAtPanel;
    s_queuedAtPanel = -1;
    const s32 queued = addedInstances;
    PropSeam().Queue = [](const PropRenderInstance&) { s_queuedAtPanel = addedInstances; };
    p->OnRender(nullptr, nullptr);
    EXPECT_EQ(addedInstances - queued, 3);
    EXPECT_EQ(s_queuedAtPanel - queued, 3);
}

TEST_F(FireGateTest, TheGatesFlamesRunAlongItsBarsAndFollowTheProp) {
    Table({kvprop::Gate()});
    const MAv3 at(4.0f, 0.0f, 6.0f);
    CProp* p = Make(0, at, 0, Yaw(90));
    ASSERT_NE(p, nullptr);
    CFireGateProp* gate = Gate(p);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->m_hProp, p);
    ASSERT_NE(gate->m_pGfxFire, nullptr);
    EXPECT_EQ(gate->m_pGfxFire->m_Fire[6]->m_bEmitterIsEmitting, 1);
    EXPECT_EQ(gate->m_pGfxFire->m_Smoke[6]->m_bEmitterIsEmitting, 1);
    ExpectFireSound(gate->m_pFireSound, &gate->m_vecPos, &gate->m_vecVel);
    PlantProbe(gate->m_pGfxFire->m_Fire[3]);

    Vector3_32 a[7], b[7];
    EXPECT_EQ(gate->setGateFireArray(a, b), 9);
    p->OnUpdate();
    ExpectSegmentsOnBars(gate->m_pGfxFire, 90, at);

    // The body moved: the flames and the sound go with it on the next update.
    const MAv3 there(-3.0f, 2.0f, 1.0f);
    MAv3 body = there;
    phObjectPositionSet(&p->m_pPhysicsObject->head, &body);
    p->OnUpdate();
    ExpectSegmentsOnBars(gate->m_pGfxFire, 90, there);
    EXPECT_NEAR(gate->m_vecPos[0], -3.0f, 1e-5f);
    EXPECT_NEAR(gate->m_vecPos[1], 2.0f, 1e-5f);
    EXPECT_EQ(UpdatesSinceProbe(gate->m_pGfxFire->m_Fire[3]), 2u);
    const s32 queued = addedInstances;
    p->OnRender(nullptr, nullptr);
    EXPECT_EQ(addedInstances - queued, 14) << "seven flames and seven smokes, once";
}

TEST_F(FireGateTest, TheFlamesOfABrokenGateFollowItsFlyingBars) {
    Table({kvprop::Gate()});
    CProp* p = Make(0, MAv3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    CFireGateProp* gate = Gate(p);
    p->OnUpdate();
    // A hard hit on a bar breaks the whole gate: every panel flies as a body of its own.
    COLLISIONINFO hit = Contact(MAv3(0, 0, 3000), MAv3(-0.9f, 0.5f, 0));
    p->OnPostCollision(&hit);
    for (int f = 0; f < 20; ++f) {
        phEngineRun(g_pPhysicsEngine, 1.0f / 50.0f);
        p->OnUpdate();
    }
    static const int kBars[7] = {0, 1, 2, 3, 4, 5, 7};
    const auto rest = kvprop::GatePanelPositions();
    CPart* parts[9];
    CPart* part = p->m_pRoot;
    for (int i = 0; i < 9; ++i, part = part->m_pSibling) {
        ASSERT_NE(part, nullptr);
        parts[i] = part;
        EXPECT_TRUE(part->IsBrokenOff()) << i;
    }
    for (int k = 0; k < 7; ++k) {
        CPart* bar = parts[kBars[k]];
        ASSERT_NE(bar->m_pPhysicsObject, nullptr) << k;
        const MAm4 world = *phObjectTransform(&bar->m_pPhysicsObject->head);
        EXPECT_LT(world[3][1], rest[kBars[k]][1] - 0.1f) << "bar " << k << " has fallen";
        ExpectNear(gate->m_pGfxFire->m_Fire[k]->m_vEmitterPosition[0], world * MAv3(0.8f, 0, 0), "start", k);
        ExpectNear(gate->m_pGfxFire->m_Fire[k]->m_vEmitterPosition[1], world * MAv3(-0.8f, 0, 0), "end", k);
    }
}

// A gate of fewer than nine panels: the bars it has burn, the others' flames shrink to the gate.
TEST_F(FireGateTest, AGateShortOfPanelsBurnsOnlyAlongTheBarsItHas) {
    struct Case {
        int panels, burning;
    } cases[] = {{9, 7}, {8, 7}, {7, 6}, {4, 4}, {1, 1}};
    for (const Case& c : cases) {
        kvprop::PropDesc desc = kvprop::Gate();
        desc.parts.resize(c.panels);
        Table({desc});
        const MAv3 at(1.0f, 0.5f, 2.0f);
        CProp* p = Make(0, at);
        ASSERT_NE(p, nullptr) << c.panels;
        CFireGateProp* gate = Gate(p);
        Vector3_32 a[7], b[7];
        EXPECT_EQ(gate->setGateFireArray(a, b), c.panels);
        p->OnUpdate();
        static const int kBars[7] = {0, 1, 2, 3, 4, 5, 7};
        const auto panels = kvprop::GatePanelPositions();
        for (int k = 0; k < 7; ++k) {
            const bool burns = k < c.burning;
            const auto& q = panels[kBars[k]];
            const MAv3 start = burns ? at + MAv3(q[0] + 0.8f, q[1], q[2]) : at;
            const MAv3 end = burns ? at + MAv3(q[0] - 0.8f, q[1], q[2]) : at;
            ExpectNear(gate->m_pGfxFire->m_Fire[k]->m_vEmitterPosition[0], start, "start", k);
            ExpectNear(gate->m_pGfxFire->m_Fire[k]->m_vEmitterPosition[1], end, "end", k);
        }
    }
}

TEST_F(FireGateTest, TheFirstHardContactSilencesTheGateAndItsFlamesGoOn) {
    kvprop::PropDesc sturdy = kvprop::Gate();
    sturdy.fragility = 1.0f; // never damaged: only the sound is in question
    Table({sturdy, kvprop::Hoop()});
    struct Case {
        float impulse;
        bool silenced;
    } cases[] = {{0.05f, false}, {0.1f, false}, {0.11f, true}, {500.0f, true}};
    for (const Case& c : cases) {
        CProp* p = Make(0);
        ASSERT_NE(p, nullptr);
        CFireGateProp* gate = Gate(p);
        COLLISIONINFO touch = Contact(MAv3(c.impulse, 0, 0), MAv3(0, 1, 0));
        p->OnPostCollision(&touch);
        EXPECT_EQ(gate->m_pFireSound == nullptr, c.silenced) << c.impulse;
        // A second contact finds nothing left to delete.
        p->OnPostCollision(&touch);
        ASSERT_NE(gate->m_pGfxFire, nullptr);
        PlantProbe(gate->m_pGfxFire->m_Fire[0]);
        p->OnUpdate();
        EXPECT_EQ(gate->m_pGfxFire->m_Fire[0]->m_bEmitterIsEmitting, 1);
        EXPECT_EQ(UpdatesSinceProbe(gate->m_pGfxFire->m_Fire[0]), 1u);
    }
    // A hoop keeps its sound whatever hits it.
    CProp* hoop = Make(1);
    ASSERT_NE(hoop, nullptr);
    COLLISIONINFO hit = Contact(MAv3(500, 0, 0), MAv3(0, 1, 0));
    hoop->OnPostCollision(&hit);
    EXPECT_NE(Hoop(hoop)->m_pFireSound, nullptr);
}

// The effect goes with its prop, sound included (the fixture counts the sounds still listed);
// a prop of any other kind has none.
TEST_F(FireGateTest, OnlyHoopsAndGatesBurnAndTheirFireGoesWithThem) {
    Table({kvprop::Hoop(), kvprop::Gate(), kvprop::Crate(), kvprop::Fence()});
    for (int i = 0; i < 4; ++i) {
        CProp* p = Make(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->m_EffectData != nullptr, i < 2) << i;
    }
    EXPECT_EQ(SoundObjBase::list_len, m_nSounds + 2);
    for (CProp* p : m_props) p->Destroy();
    for (CProp* p : m_props) EXPECT_EQ(p->m_EffectData, nullptr);
    EXPECT_EQ(SoundObjBase::list_len, m_nSounds);
}

// The sound layer may purge its whole update list first (the front end does as it starts): the
// props' fire sounds are then gone, and the props going afterwards delete nothing twice.
TEST_F(FireGateTest, FireSoundsPurgedByTheSoundLayerAreNotDeletedAgain) {
    Table({kvprop::Hoop(), kvprop::Gate()});
    ASSERT_NE(Make(0), nullptr);
    ASSERT_NE(Make(1), nullptr);
    ASSERT_EQ(SoundObjBase::list_len, m_nSounds + 2);
    SoundObjBase::list_purge();
    m_nSounds = SoundObjBase::list_len;
    const int nHolders = SoundObjBase::refcnt; // a second deletion would let go of the driver again
    for (CProp* p : m_props) p->Destroy();
    EXPECT_EQ(Hoop(m_props[0]), nullptr);
    EXPECT_EQ(SoundObjBase::list_len, m_nSounds);
    EXPECT_EQ(SoundObjBase::refcnt, nHolders);
}

} // namespace
