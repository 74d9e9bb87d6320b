// The special-effect actor on the node bench: what each kind makes and does on 131 and 132, the
// once-only activation, explosions with their sound, blast and pedestrian alert, the shared
// secondary explosion and impact banks, impact series and their timing, point lists that do not
// fit their creation context, and the sounds that must let go of a deleted actor. The effects are
// the effects library's own objects, looked at through their emitters and schedules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "NodeBench.h"
#include "sound/ImpactProbe.h"
#include "Actors/Character.h"
#include "Mission/ObjectApi.h"
#include "Mission/SpecialEffect.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "System/MemoryStream.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"

#include <cstring>
#include "System/System.h"
#include "hw/census.h"
#include "physics/interface/phEngine.h"

namespace kvtest {
namespace {

const std::string kEightPoints = "points 1,0,0 2,0,0 3,0,0 4,0,0 5,0,0 6,0,0 7,0,0 8,0,0\n";

// What an actor's own effect object shows: whether there is one, whether it emits (the fires, the
// chimney), whether its one-shot schedule runs (clouds, impacts, the flash) and how far it is.
struct SfxState {
    bool made = false, emitting = false, running = false;
    int counter = 0;
};
template <typename T> SfxState Burst(const T* p) {
    SfxState s;
    if (!p) return s;
    s.made = true;
    s.running = p->m_bRunning;
    s.counter = p->m_iFrameCounter;
    return s;
}
inline SfxState Emits(bool made, const CParticlesEmitter* e) {
    SfxState s;
    s.made = made;
    s.emitting = e && e->m_bEmitterIsEmitting;
    return s;
}
SfxState StateOf(const SpecialEffect* fx) {
    if (fx->m_pSfxShedFire) return Emits(true, fx->m_pSfxShedFire->m_Fire[3]);
    if (fx->m_pSfxPetrolStationFire) return Emits(true, fx->m_pSfxPetrolStationFire->m_PumpFire[1]);
    if (fx->m_pSfxDrainFire) return Emits(true, fx->m_pSfxDrainFire->m_Fire);
    if (fx->m_pSfxFireLine) return Emits(true, fx->m_pSfxFireLine->m_Fire);
    if (fx->m_pSfxChimneySmoke) return Emits(true, fx->m_pSfxChimneySmoke->m_Smoke);
    if (const CSfxTankFire* t = fx->m_pSfxTankFire) {
        SfxState s{true, false, t->m_bExploding != 0, t->m_iFrameCounter};
        return s;
    }
    if (fx->m_pSfxDustCloud) return Burst(fx->m_pSfxDustCloud);
    if (fx->m_pSfxSmokeCloud) return Burst(fx->m_pSfxSmokeCloud);
    if (fx->m_pSfxSnowCloud) return Burst(fx->m_pSfxSnowCloud);
    if (fx->m_pSfxSnowCloudLine) return Burst(fx->m_pSfxSnowCloudLine);
    if (fx->m_pSfxSnowImpact) return Burst(fx->m_pSfxSnowImpact);
    if (fx->m_pSfxDustImpact) return Burst(fx->m_pSfxDustImpact);
    if (fx->m_pSfxRoadImpact) return Burst(fx->m_pSfxRoadImpact);
    return SfxState{};
}
int LiveBankItems() {
    int n = 0;
    for (int type : {15, 16, 20, 22})
        for (int b = 0; b < SpecialEffect::IMPACT_BANKS; ++b)
            for (int i = 0; i < SpecialEffect::IMPACT_ITEMS; ++i) n += SpecialEffect::ImpactBank(type, b)[i].pSfx != nullptr;
    return n;
}

std::string Effect(int type, int flags = 0, const std::string& at = "10,2,-4", const std::string& extra = "") {
    return "instance class=22 key=1,1 pos=" + at + "\nprop enum pType " + std::to_string(type) +
           "\nprop int pSfxFlags " + std::to_string(flags) + "\n" + extra;
}

class SpecialEffectTest : public NodeBench {
protected:
    void SetUp() override {
        NodeBench::SetUp();
        // The sound driver opens its block files from this test's disc as it starts.
        WriteArchive({{"MEDIA/NOTHING.BIN", {1, 2, 3, 4}}});
        m_pSounds = std::make_unique<kvtest::ImpactProbe>();
        gSfxExplosion = new CSfxExplosion(nullptr); // the shared one, on this test's heap
        ASSERT_TRUE(g_pSystem->CreatePhysicsEngine(16, 8, false));
        Reset();
    }
    // The reverse of SetUp: the mission's effects and sounds let go first, and everything this test
    // put on the game heap is freed before the bench starts the heap over, never into the next heap.
    void TearDown() override {
        End();
        delete gSfxExplosion;
        gSfxExplosion = nullptr;
        m_pSounds.reset();
        g_pSystem->DestroyPhysicsEngine();
        NodeBench::TearDown();
    }
    std::unique_ptr<kvtest::ImpactProbe> m_pSounds;
    // Forgets what the shared effects, sounds and pedestrians were told.
    static void Reset() {
        kvtest::ImpactProbe::Forget();
        gSfxExplosion->Reset();
        CCharacter::explosionFrame = -1000;
        CCharacter::explosionRange = 0.0f;
        g_pPhysicsEngine->objects->explosionRadius = 0.0f;
        g_pPhysicsEngine->objects->explosionStrength = 0.0f;
    }
    static SpecialEffect* Fx(int i) { return static_cast<SpecialEffect*>(static_cast<_tagHANDLE*>(Actor(i))->pClass); }
    static DWORD Send(int i, DWORD m) { return SendMessage(Actor(i), m, nullptr, 0); }
    static float BlastRange() { return g_pPhysicsEngine->objects->explosionRadius; }
    static float BlastForce() { return g_pPhysicsEngine->objects->explosionStrength; }
};

TEST_F(SpecialEffectTest, EachKindMakesItsEffectAndAnswersActivateAndDeactivate) {
    enum On { NONE, EMIT, BURST };
    const struct {
        int type;
        bool made;
        On on;
    } cases[] = {
        {1, true, EMIT},   {2, true, EMIT},   {4, true, EMIT},   {5, true, BURST},  {6, true, BURST},  {7, true, BURST},
        {8, true, BURST},  {9, true, BURST},  {10, true, EMIT},  {11, true, EMIT},  {17, true, BURST}, {18, true, BURST},
        {19, true, BURST}, {21, false, NONE}, {0, false, NONE},  {23, false, NONE}, {-1, false, NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        Begin(kHead + Effect(c.type, 0, "10,2,-4", kEightPoints));
        SpecialEffect* fx = Fx(0);
        ASSERT_EQ(fx->HasOwnEffect(), c.made);
        ASSERT_EQ(StateOf(fx).made, c.made);
        EXPECT_NE(GetObjectFlags(Actor(0)) & 8, 0u) << "the mission draws it through message 21";
        Frame();
        EXPECT_FALSE(StateOf(fx).emitting || StateOf(fx).running) << "idle until 131";
        Send(0, SpecialEffect::MSG_ACTIVATE);
        EXPECT_TRUE(fx->m_bSpent && fx->m_bEnabled) << "the flags change whatever the kind";
        Frame();
        const s32 queued = addedInstances;
        Send(0, SpecialEffect::MSG_DRAW3D);
        const SfxState on = StateOf(fx);
        EXPECT_EQ(on.emitting, c.on == EMIT);
        EXPECT_EQ(on.running, c.on == BURST);
        if (c.on == BURST) {
            EXPECT_EQ(on.counter, 1) << "one update for the frame since the burst";
        }
        if (c.on == BURST || c.type == 4 || c.type == 11) {
            EXPECT_GT(addedInstances, queued) << "its first particles are drawn";
        }
        Send(0, SpecialEffect::MSG_DEACTIVATE);
        EXPECT_FALSE(fx->m_bEnabled);
        EXPECT_FALSE(StateOf(fx).emitting) << "fires stop emitting";
        EXPECT_FALSE(StateOf(fx).running) << "bursts are reset";
        Send(0, SpecialEffect::MSG_ACTIVATE);
        EXPECT_FALSE(fx->m_bEnabled) << "a second 131 does not restart it";
        EXPECT_FALSE(StateOf(fx).running);
    }
}

TEST_F(SpecialEffectTest, PlacesItsBurstsWhereTheKindSays) {
    // A fire stands on its points, a cloud line bursts between its first two, a flash fires along
    // the actor's forward axis from its own place, an impact is heard at the actor's position.
    Begin(kHead + Effect(1, 0, "0,0,0", kEightPoints) + Effect(18, 0, "0,0,0", kEightPoints) +
          Effect(6, 0, "3,4,5") + "yaw 90\n" + Effect(8));
    const CSfxShedFire* shed = Fx(0)->m_pSfxShedFire;
    ASSERT_NE(shed, nullptr);
    // The outline's sides: the last runs from the fourth corner back to the first.
    EXPECT_EQ(shed->m_Fire[3]->m_vEmitterPosition[0].x, 4.0f);
    EXPECT_EQ(shed->m_Fire[3]->m_vEmitterPosition[1].x, 1.0f);
    for (int i = 1; i < 4; ++i) Send(i, SpecialEffect::MSG_ACTIVATE);
    const CParticlesEmitter* line = Fx(1)->m_pSfxSnowCloudLine->m_Snow;
    EXPECT_EQ(line->m_vEmitterPosition[0].x, 1.0f);
    EXPECT_EQ(line->m_vEmitterPosition[1].x, 2.0f);
    const CSfxTankFire* flash = Fx(2)->m_pSfxTankFire;
    EXPECT_EQ(flash->m_Fire1->m_vEmitterPosition[0].y, 4.0f);
    EXPECT_NEAR(flash->m_Fire2->m_vParticlesAcceleration.x, 0.01f, 1e-7f) << "turned 90 degrees: forward is +x";
    EXPECT_NEAR(flash->m_Fire2->m_vParticlesAcceleration.z, 0.0f, 1e-7f);
    EXPECT_EQ(Fx(3)->m_pSfxSnowImpact->m_Snow->m_vEmitterPosition[0].x, 10.0f);
    ASSERT_EQ(kvtest::ImpactProbe::Bullets().size(), 1u);
    EXPECT_EQ(kvtest::ImpactProbe::Bullets()[0].at[0], 10.0f);
}

// The live particles of an emitter: where they stand.
std::vector<Vector3_32> Live(const CParticlesEmitter* e) {
    std::vector<Vector3_32> out;
    for (u32 i = 0; e && i < e->numParticles(); ++i)
        if (e->m_pParticlePool[i].uiLifeCounter) out.push_back(e->position(i));
    return out;
}

TEST_F(SpecialEffectTest, TheParticlesOfALineAndAFlashStandWhereTheirPointsAndTheActorSay) {
    // A snow cloud line 20 m along x at z 5 throws its snow along the whole line, not at one end;
    // a flash from a gun at (3, 4, 5) starts at the barrel.
    Begin(kHead + Effect(18, 0, "0,0,0", "points 0,0,5 20,0,5\n") + Effect(6, 0, "3,4,5") + "yaw 90\n");
    Send(0, SpecialEffect::MSG_ACTIVATE);
    Send(1, SpecialEffect::MSG_ACTIVATE);
    for (int f = 0; f < 6; ++f) Frame();
    const std::vector<Vector3_32> snow = Live(Fx(0)->m_pSfxSnowCloudLine->m_Snow);
    ASSERT_GT(snow.size(), 10u);
    float lo = 1e9f, hi = -1e9f;
    for (const Vector3_32& p : snow) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
        EXPECT_NEAR(p.z, 5.0f, 3.0f) << "thrown up beside the line, not across the road";
    }
    EXPECT_LT(lo, 5.0f);
    EXPECT_GT(hi, 15.0f);
    const std::vector<Vector3_32> flash = Live(Fx(1)->m_pSfxTankFire->m_Fire1);
    ASSERT_FALSE(flash.empty());
    for (const Vector3_32& p : flash) {
        EXPECT_NEAR(p.y, 4.0f, 2.0f);
        EXPECT_NEAR(p.z, 5.0f, 2.0f);
        EXPECT_GT(p.x, 1.0f) << "nothing thrown back behind the barrel";
    }
}

TEST_F(SpecialEffectTest, TheCensusCountsEachKindThatStartsOnceAndNoKindThatMakesNothing) {
    hw::census::Enable(true);
    hw::census::Clear();
    Begin(kHead + Effect(8) + Effect(8) + Effect(21) + Effect(23) + Effect(0) + Effect(22, 0, "0,0,0", "series 1,0,0\n") +
          Effect(17));
    for (int i = 0; i < 7; ++i) Send(i, SpecialEffect::MSG_ACTIVATE);
    Send(6, SpecialEffect::MSG_DEACTIVATE);
    Send(6, SpecialEffect::MSG_ACTIVATE);
    std::vector<std::string> effects;
    for (const std::string& e : hw::census::Entries())
        if (e.rfind("effect ", 0) == 0) effects.push_back(e);
    hw::census::Enable(false);
    hw::census::Clear();
    EXPECT_EQ(effects, (std::vector<std::string>{"effect 17", "effect 22", "effect 8"}));
}

TEST_F(SpecialEffectTest, ExplosionsSetTheTypeSoundBlastAndAlertByTheirFlags) {
    ASSERT_NE(g_pPhysicsEngine, nullptr);
    const struct {
        int type, flags;
        tCSfxExplosionType expected;
        bool sound, blast;
        float range, force;
    } cases[] = {
        {13, 0, CSFXEXPLOSION_BIG, true, true, 30.0f, 1700.0f},
        {3, 0, CSFXEXPLOSION_NORMAL, true, true, 30.0f, 1700.0f},
        {12, 1, CSFXEXPLOSION_SMALL, true, false, 0.0f, 0.0f},
        {14, 2, CSFXEXPLOSION_CHIMNEY, false, true, 30.0f, 1700.0f},
        {13, 3, CSFXEXPLOSION_BIG, false, false, 0.0f, 0.0f},
        {13, 8, CSFXEXPLOSION_BIG, true, true, 12.5f, 400.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " flags " + std::to_string(c.flags));
        Reset();
        Begin(kHead + Effect(c.type, c.flags, "10,2,-4", "prop float pExplosionRange 12.5\nprop float pExplosionForce 400\n"));
        Send(0, SpecialEffect::MSG_ACTIVATE);
        EXPECT_EQ(gSfxExplosion->m_ExplosionType, c.expected);
        EXPECT_TRUE(gSfxExplosion->m_bExploding);
        EXPECT_EQ(gSfxExplosion->m_vExplosionPosition.x, 10.0f);
        ASSERT_EQ(kvtest::ImpactProbe::Explosions().size(), c.sound ? 1u : 0u);
        if (c.sound) {
            EXPECT_EQ(kvtest::ImpactProbe::Explosions()[0].at[2], -4.0f);
        }
        EXPECT_EQ(BlastRange(), c.range);
        EXPECT_EQ(BlastForce(), c.force);
        EXPECT_EQ(CCharacter::isExplosionActive(), c.blast);
        if (c.blast) {
            EXPECT_EQ(CCharacter::explosionRange, c.range);
        }
        End();
        // The sound keeps its own copy of the point: it plays on where it started.
        ASSERT_EQ(kvtest::ImpactProbe::Explosions().size(), c.sound ? 1u : 0u);
        if (c.sound) {
            EXPECT_EQ(kvtest::ImpactProbe::Explosions()[0].at[2], -4.0f);
        }
    }
}

TEST_F(SpecialEffectTest, TheDrainExplosionUsesItsOwnPlaceAndTheGlobalExplosionWithoutSound) {
    // A parent 5 up moves the parent-relative position, not the drain's.
    Begin(kHead + "instance class=22 key=1,1 pos=0,5,0\n" + Effect(4, 0, "1,0,1", "prop ref pParent 0\n"));
    Send(1, SpecialEffect::MSG_ACTIVATE);
    EXPECT_TRUE(gSfxExplosion->m_bExploding);
    EXPECT_EQ(gSfxExplosion->m_vExplosionPosition.y, 0.0f);
    EXPECT_EQ(kvtest::ImpactProbe::Explosions().size(), 0u);
    EXPECT_TRUE(StateOf(Fx(1)).emitting);
    EXPECT_EQ(BlastRange(), 30.0f);
}

TEST_F(SpecialEffectTest, AParentedEffectGoesOffWhereTheParentIsAtTheTrigger) {
    Begin(kHead + "instance class=22 key=1,1 pos=0,5,0\n" + Effect(13, 3, "1,0,1", "prop ref pParent 0\n"));
    SetObjectPosition(Actor(0), MAv3(20.0f, 5.0f, 0.0f));
    Send(1, SpecialEffect::MSG_ACTIVATE);
    EXPECT_EQ(gSfxExplosion->m_vExplosionPosition.x, 21.0f);
    EXPECT_EQ(gSfxExplosion->m_vExplosionPosition.y, 5.0f);
    EXPECT_EQ(gSfxExplosion->m_vExplosionPosition.z, 1.0f);
}

TEST_F(SpecialEffectTest, TheSecondaryExplosionIsSharedDrivenOncePerFrameAndOutlivesOneUser) {
    Begin(kHead + Effect(13, 4 | 3) + Effect(12, 4 | 3, "0,0,0"));
    CSfxExplosion* shared = SpecialEffect::SecondaryExplosion();
    ASSERT_NE(shared, nullptr);
    Send(0, SpecialEffect::MSG_ACTIVATE);
    EXPECT_TRUE(shared->m_bExploding);
    EXPECT_FALSE(gSfxExplosion->m_bExploding) << "the global one is left alone";
    Send(1, SpecialEffect::MSG_ACTIVATE);
    EXPECT_EQ(shared->m_ExplosionType, CSFXEXPLOSION_SMALL);
    Frame();
    const s32 queued = addedInstances;
    Send(0, SpecialEffect::MSG_DRAW3D);
    Send(1, SpecialEffect::MSG_DRAW3D);
    EXPECT_EQ(shared->m_iFrameCounter, 1) << "one update for the frame";
    EXPECT_EQ(addedInstances - queued, 41) << "drawn once: its 41 particle models";

    // An effect made mid-mission (trailer playback) leaves the shared one in place, and deleting
    // one user leaves it to the other.
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    HOBJECT late = GetObjectWorld().pHandles->CreateActor("SpecialEffect", &cs);
    EXPECT_EQ(SpecialEffect::SecondaryExplosion(), shared);
    GetObjectWorld().pHandles->DeleteObject(late);
    GetObjectWorld().pHandles->DeleteObject(Actor(0));
    ASSERT_EQ(SpecialEffect::SecondaryExplosion(), shared);
    Frame();
    EXPECT_EQ(shared->m_iFrameCounter, 2);
    End();
    EXPECT_EQ(SpecialEffect::SecondaryExplosion(), nullptr) << "the last user takes it away";
}

TEST_F(SpecialEffectTest, AnImpactSeriesFiresItsPointsInTurnThroughTenSharedItems) {
    std::string twelve = "series";
    for (int i = 0; i < 12; ++i) twelve += " " + std::to_string(i) + ",0,0";
    const int live = LiveBankItems();
    Begin(kHead + Effect(16, 0, "0,0,0", twelve + "\n") + Effect(16, 0, "0,0,0", "series 1,1,1\n") +
          Effect(16, 0, "0,0,0", "series\n") + Effect(16, 4, "0,0,0", "series 1,1,1\n"));
    SpecialEffect::SImpactItem* bank = SpecialEffect::ImpactBank(16, 0);
    EXPECT_EQ(LiveBankItems() - live, 11) << "ten items in bank 0 for all, one in bank 1";
    Send(0, SpecialEffect::MSG_ACTIVATE);
    Send(2, SpecialEffect::MSG_ACTIVATE);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(Fx(0)->m_iCount, 12);
    // Points 10 and 11 go through items 0 and 1 again; a burst still running (its schedule is 100
    // updates) keeps its place, so they stand where points 0 and 1 put them.
    const CSfxDustImpact* item0 = static_cast<const CSfxDustImpact*>(bank[0].pSfx);
    const CSfxDustImpact* item1 = static_cast<const CSfxDustImpact*>(bank[1].pSfx);
    const CSfxDustImpact* item2 = static_cast<const CSfxDustImpact*>(bank[2].pSfx);
    EXPECT_EQ(item0->m_Dust->m_vEmitterPosition[0].x, 0.0f);
    EXPECT_EQ(item1->m_Dust->m_vEmitterPosition[0].x, 1.0f);
    EXPECT_EQ(item2->m_Dust->m_vEmitterPosition[0].x, 2.0f);
    EXPECT_TRUE(item2->m_bRunning);
    EXPECT_TRUE(static_cast<const CSfxDustImpact*>(bank[9].pSfx)->m_bRunning) << "point 9 went off too";
    EXPECT_EQ(item0->m_iFrameCounter, 20) << "one update a frame however many actors run";
    EXPECT_EQ(kvtest::ImpactProbe::Bullets().size(), 12u) << "the empty series fires nothing";
    EXPECT_EQ(Fx(2)->m_iCount, 0);

    // The shorter series' deletion leaves the bank to the longer one.
    GetObjectWorld().pHandles->DeleteObject(Actor(1));
    ASSERT_NE(bank[0].pSfx, nullptr);
    End();
    EXPECT_EQ(LiveBankItems(), live) << "the mission's end empties the banks";
    EXPECT_EQ(bank[0].pSfx, nullptr);
}

TEST_F(SpecialEffectTest, TheSeriesIntervalIsTheTimeValueInFrames) {
    const struct {
        float seconds;
        int firstAt, secondAt;
    } cases[] = {{0.0f, 1, 2}, {0.5f, 26, 52}, {0.1f, 6, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Reset();
        Begin(kHead + Effect(20, 2, "0,0,0", "series 1,0,0 2,0,0 3,0,0\nprop float pTimeValue " + std::to_string(c.seconds) + "\n"));
        Send(0, SpecialEffect::MSG_ACTIVATE);
        std::vector<int> fired;
        for (int f = 1; f <= 60; ++f) {
            const int before = Fx(0)->m_iCount;
            Frame();
            if (Fx(0)->m_iCount != before) fired.push_back(f);
        }
        ASSERT_GE(fired.size(), 2u);
        EXPECT_EQ(fired[0], c.firstAt);
        EXPECT_EQ(fired[1], c.secondAt);
        EXPECT_EQ(kvtest::ImpactProbe::Bullets().size(), 0u) << "flag 2 silences the impacts";
    }
}

TEST_F(SpecialEffectTest, PointListsThatRunPastTheirContextLeaveTheActorWithoutItsEffect) {
    const int live = LiveBankItems();
    const struct {
        int type;
        std::string context;
    } cases[] = {
        {2, "points 1,0,0 2,0,0 3,0,0\n"},            // a petrol-station fire needs eight
        {1, ""},                                       // no context at all
        {10, "points 1,0,0\n"},                        // a fire line needs two
        {18, "points 1,0,0\n"},                        // so does a cloud line
        {15, "series 1,0,0 2,0,0 count=3\n"},          // the count says three, two are there
        {22, "series count=268435456\n"},              // a count whose bytes overflow 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        Begin(kHead + Effect(c.type, 0, "0,0,0", c.context));
        EXPECT_EQ(LiveBankItems(), live);
        EXPECT_FALSE(Fx(0)->HasOwnEffect());
        Send(0, SpecialEffect::MSG_ACTIVATE);
        for (int f = 0; f < 5; ++f) Frame();
        Send(0, SpecialEffect::MSG_DRAW3D);
        Send(0, SpecialEffect::MSG_DEACTIVATE);
        EXPECT_EQ(kvtest::ImpactProbe::Bullets().size(), 0u);
        EXPECT_EQ(Fx(0)->m_iCount, 0);
    }
}

TEST_F(SpecialEffectTest, ASnapshotKeepsTheRunAndRestartsTheFiresThatEmit) {
    Begin(kHead + Effect(1, 0, "0,0,0", kEightPoints) + Effect(5));
    Send(0, SpecialEffect::MSG_ACTIVATE);
    Send(1, SpecialEffect::MSG_ACTIVATE);
    for (int f = 0; f < 3; ++f) Frame();
    u8 bytes[512] = {};
    CMemoryStream stream;
    stream.Open(bytes, sizeof bytes);
    {
        SerialiseOut out(&stream);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(SendMessage(Actor(i), MSG_SERIALISE, &out, 0), 1u);
    }
    Send(0, SpecialEffect::MSG_DEACTIVATE);
    Send(1, SpecialEffect::MSG_DEACTIVATE);
    Fx(0)->m_iFrameCount = 0;
    stream.MoveTo(0);
    SerialiseIn in(&stream);
    for (int i = 0; i < 2; ++i) SendMessage(Actor(i), MSG_SERIALISE, &in, 0);
    EXPECT_TRUE(Fx(0)->m_bEnabled);
    EXPECT_EQ(Fx(0)->m_iFrameCount, 3);
    EXPECT_TRUE(StateOf(Fx(0)).emitting) << "the shed fire burns again";
    EXPECT_FALSE(StateOf(Fx(1)).running) << "a cloud is not set off again";
}

// The bursts a series has fired index its points and items: a stored number of them outside 0 to
// the series' own points is damage and keeps the run as it is, and the frames after fire on.
TEST_F(SpecialEffectTest, ASnapshotsFiredCountOutsideTheSeriesKeepsTheRun) {
    const struct {
        s32 stored;
        int after; // m_iCount once read
    } cases[] = {{3, 3}, {0, 0}, {4, 1}, {-1, 1}, {-0x7FFFFFFF, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Reset();
        Begin(kHead + Effect(16, 2, "0,0,0", "series 1,0,0 2,0,0 3,0,0\n"));
        Send(0, SpecialEffect::MSG_ACTIVATE);
        Frame();
        ASSERT_EQ(Fx(0)->m_iCount, 1);
        u8 bytes[512] = {};
        CMemoryStream stream;
        stream.Open(bytes, sizeof bytes);
        {
            SerialiseOut out(&stream);
            SendMessage(Actor(0), MSG_SERIALISE, &out, 0);
        }
        const unsigned length = stream.GetPosition();
        std::memcpy(bytes + length - 4, &c.stored, 4); // the count is the record's last word
        stream.MoveTo(0);
        SerialiseIn in(&stream);
        SendMessage(Actor(0), MSG_SERIALISE, &in, 0);
        EXPECT_EQ(Fx(0)->m_iCount, c.after);
        for (int f = 0; f < 5; ++f) Frame();
        EXPECT_EQ(Fx(0)->m_iCount, 3) << "the series fires on to its last point and no further";
    }
}

} // namespace
} // namespace kvtest
