// The special-effect actor on the node bench: what each kind makes and does on 131 and 132, the
// once-only activation, explosions with their sound, blast and pedestrian alert, the shared
// secondary explosion and impact banks, impact series and their timing, point lists that do not
// fit their creation context, and the sounds that must let go of a deleted actor.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NodeBench.h"
#include "sound/ImpactProbe.h"
#include "Actors/Character.h"
#include "Mission/ObjectApi.h"
#include "Mission/SpecialEffect.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxMissionEffects.h"
#include "Sound/ee/CrashSound.h"
#include "System/MemoryStream.h"
#include "System/PhysicsSetup.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "physics/interface/phEngine.h"

namespace kvtest {
namespace {

const std::string kEightPoints = "points 1,0,0 2,0,0 3,0,0 4,0,0 5,0,0 6,0,0 7,0,0 8,0,0\n";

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
    void TearDown() override {
        delete gSfxExplosion;
        gSfxExplosion = nullptr;
        NodeBench::TearDown();
        g_pSystem->DestroyPhysicsEngine();
        m_pSounds.reset();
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
        bool resetOn132;
    } cases[] = {
        {1, true, EMIT, false},   {2, true, EMIT, false},   {4, true, EMIT, false},  {5, true, BURST, true},
        {6, true, BURST, true},   {7, true, BURST, true},   {8, true, BURST, true},  {9, true, BURST, true},
        {10, true, EMIT, false},  {11, true, EMIT, false},  {17, true, BURST, true}, {18, true, BURST, true},
        {19, true, BURST, true},  {21, false, NONE, false}, {0, false, NONE, false}, {23, false, NONE, false},
        {-1, false, NONE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        Begin(kHead + Effect(c.type, 0, "10,2,-4", kEightPoints));
        SpecialEffect* fx = Fx(0);
        CSfxMissionEffect* sfx = fx->m_pSfx;
        ASSERT_EQ(sfx != nullptr, c.made);
        EXPECT_NE(GetObjectFlags(Actor(0)) & 8, 0u) << "the mission draws it through message 21";
        Frame();
        if (sfx) {
            EXPECT_EQ(sfx->m_uUpdates, 0u) << "idle: not driven";
        }
        Send(0, SpecialEffect::MSG_ACTIVATE);
        EXPECT_TRUE(fx->m_bSpent && fx->m_bEnabled) << "the flags change whatever the kind";
        Frame();
        Send(0, SpecialEffect::MSG_DRAW3D);
        if (sfx) {
            EXPECT_EQ(sfx->m_uUpdates, 1u);
            EXPECT_EQ(sfx->m_uRenders, 1u);
            EXPECT_EQ(sfx->m_bEmitting, c.on == EMIT);
            EXPECT_EQ(sfx->m_uBursts, c.on == BURST ? 1u : 0u);
        }
        Send(0, SpecialEffect::MSG_DEACTIVATE);
        EXPECT_FALSE(fx->m_bEnabled);
        if (sfx) {
            EXPECT_FALSE(sfx->m_bEmitting);
            EXPECT_EQ(sfx->m_uResets, c.resetOn132 ? 1u : 0u);
        }
        Send(0, SpecialEffect::MSG_ACTIVATE);
        EXPECT_FALSE(fx->m_bEnabled) << "a second 131 does not restart it";
        if (sfx) {
            EXPECT_EQ(sfx->m_uBursts, c.on == BURST ? 1u : 0u);
        }
    }
}

TEST_F(SpecialEffectTest, PlacesItsBurstsWhereTheKindSays) {
    // A fire keeps its points, a cloud line bursts between its first two, a flash fires along the
    // actor's forward axis from its own place, an impact is heard at the actor's stored position.
    Begin(kHead + Effect(1, 0, "0,0,0", kEightPoints) + Effect(18, 0, "0,0,0", kEightPoints) +
          Effect(6, 0, "3,4,5") + "yaw 90\n" + Effect(8));
    EXPECT_EQ(Fx(0)->m_pSfx->m_nPoints, 4);
    EXPECT_EQ(Fx(0)->m_pSfx->m_vPoints[3][0], 4.0f);
    for (int i = 1; i < 4; ++i) Send(i, SpecialEffect::MSG_ACTIVATE);
    EXPECT_EQ(Fx(1)->m_pSfx->m_vLastPoint[0], 1.0f);
    EXPECT_EQ(Fx(1)->m_pSfx->m_vLastOther[0], 2.0f);
    const CSfxMissionEffect* flash = Fx(2)->m_pSfx;
    EXPECT_EQ(flash->m_vLastPoint[1], 4.0f);
    EXPECT_NEAR(flash->m_vLastOther[0], 1.0f, 1e-5f) << "turned 90 degrees: forward is +x";
    EXPECT_NEAR(flash->m_vLastOther[2], 0.0f, 1e-5f);
    ASSERT_EQ(kvtest::ImpactProbe::Bullets().size(), 1u);
    EXPECT_EQ(kvtest::ImpactProbe::Bullets()[0].at[0], 10.0f);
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
    EXPECT_TRUE(Fx(1)->m_pSfx->m_bEmitting);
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
    const int live = CSfxMissionEffect::s_nLive;
    Begin(kHead + Effect(16, 0, "0,0,0", twelve + "\n") + Effect(16, 0, "0,0,0", "series 1,1,1\n") +
          Effect(16, 0, "0,0,0", "series\n") + Effect(16, 4, "0,0,0", "series 1,1,1\n"));
    SpecialEffect::SImpactItem* bank = SpecialEffect::ImpactBank(16, 0);
    EXPECT_EQ(CSfxMissionEffect::s_nLive - live, 11) << "ten items in bank 0 for all, one in bank 1";
    Send(0, SpecialEffect::MSG_ACTIVATE);
    Send(2, SpecialEffect::MSG_ACTIVATE);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(Fx(0)->m_iCount, 12);
    EXPECT_EQ(bank[0].pSfx->m_uBursts, 2u) << "the 11th point goes through item 0";
    EXPECT_EQ(bank[1].pSfx->m_uBursts, 2u);
    EXPECT_EQ(bank[2].pSfx->m_uBursts, 1u);
    EXPECT_EQ(bank[1].pSfx->m_vLastPoint[0], 11.0f);
    EXPECT_EQ(bank[0].pSfx->m_uUpdates, 20u) << "one update a frame however many actors run";
    EXPECT_EQ(kvtest::ImpactProbe::Bullets().size(), 12u) << "the empty series fires nothing";
    EXPECT_EQ(Fx(2)->m_iCount, 0);

    // The shorter series' deletion leaves the bank to the longer one.
    GetObjectWorld().pHandles->DeleteObject(Actor(1));
    ASSERT_NE(bank[0].pSfx, nullptr);
    End();
    EXPECT_EQ(CSfxMissionEffect::s_nLive, live) << "the mission's end empties the banks";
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
    const int live = CSfxMissionEffect::s_nLive;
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
        EXPECT_EQ(CSfxMissionEffect::s_nLive, live);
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
    EXPECT_TRUE(Fx(0)->m_pSfx->m_bEmitting) << "the shed fire burns again";
    EXPECT_EQ(Fx(1)->m_pSfx->m_uBursts, 1u) << "a cloud is not set off again";
}

} // namespace
} // namespace kvtest
