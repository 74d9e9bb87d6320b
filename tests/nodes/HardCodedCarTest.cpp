// The hard-coded node's behaviours that act on the game's own car on the sample level: the cannon
// roll and its explosion, the forward impulse that needs a wheel on the ground, and the facing and
// upside-down tests, with the degenerate case of an actor standing at the player's own place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ScopedExplosion.h"
#include "Game/InGameStates/PlayerCar.h"
#include "Mission/HardCodedNode.h"
#include "Mission/ObjectApi.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CrashSound.h"
#include "sound/ImpactProbe.h"
#include "System/Director/GameState.h"
#include "mps/MpsText.h"
#include "CarMissionFixture.h"
#include "HardCodedNodeText.h"

namespace kvtest {
namespace {

// The player's car on the flat, facing +x; actor 1 a volume 10 ahead of it, actor 2 one behind it.
const std::string kCar = kSampleStuntCar + "instance class=3 key=1,2 pos=14,1,16\ninstance class=3 key=1,3 pos=-6,1,16\n";

class HardCodedCar : public CarMission {
protected:
    void SetUp() override {
        CarDrive::SetUp();
        CBase::m_uGameFrame = 0;
        gs_dwPendingGameState = 0;
        CHardCodedNode::s_bNitroActive = 0;
    }
    void TearDown() override {
        gs_pPlayerCar = nullptr;
        mission()->Unload();
        CarDrive::TearDown();
    }
    void Begin(const std::string& lines) {
        BeginMission(lines);
        if (HasFatalFailure()) return;
        gs_pPlayerCar = static_cast<Car*>(GetLiveHandle(mission()->GetPlayer())->pClass);
        // Let the car go from its parked start and settle it on its wheels.
        SendMessage(mission()->GetPlayer(), 386);
        for (int f = 0; f < 30; ++f) Frame();
    }
    static void Frame() {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        mission()->OnUpdate();
    }
    static DWORD Enable(int i) { return SendMessage(mission()->ResolveNode(i), MSG_ENABLE); }
    static Car* PlayerCar() { return GetPlayerCar(); }
};

TEST_F(HardCodedCar, TheCannonBlowsUpBesideTheCarAndRollsIt) {
    Begin(kCar + Hcn(1));
    kvtest::ImpactProbe sounds;
    const kvtest::ScopedExplosion explosion; // on this test's heap
    const MAv3 at = GetObjectPosition(mission()->GetPlayer());
    sounds.Listen(at);
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_TRUE(gSfxExplosion->m_bExploding);
    const Vector3_32 p = gSfxExplosion->m_vExplosionPosition;
    const MAv3 blast(p.x, p.y, p.z);
    EXPECT_LT((blast - at).length(), 4.0f) << "at a point of the car";
    ASSERT_EQ(kvtest::ImpactProbe::Explosions().size(), 1u);
    EXPECT_TRUE(kvtest::ImpactProbe::Explosions()[0].at.approxEqual(blast, 1e-4f)) << "heard where it went off";
    const float upBefore = GetObjectOrientation(mission()->GetPlayer())[1][1];
    float lowest = upBefore;
    for (int f = 0; f < 50; ++f) {
        Frame();
        lowest = std::min(lowest, GetObjectOrientation(mission()->GetPlayer())[1][1]);
    }
    EXPECT_LT(lowest, upBefore - 0.05f) << "the blast tips the car about its long axis";
}

TEST_F(HardCodedCar, TheImpulseBoostPushesTheCarForwardOnlyWithAWheelOnTheGround) {
    Begin(kCar + Hcn(5) + Hcn(5, 2));
    ASSERT_GT(PlayerCar()->GetNumWheelsOnGround(), 0);
    const float x0 = GetObjectPosition(mission()->GetPlayer()).x();
    EXPECT_EQ(Enable(0), 0u);
    for (int f = 0; f < 10; ++f) Frame();
    EXPECT_GT(GetObjectPosition(mission()->GetPlayer()).x(), x0 + 1.0f) << "sent along its forward axis (+x)";

    // Lifted clear of the ground, the boost does nothing.
    MAv3 high = GetObjectPosition(mission()->GetPlayer());
    high[1] += 30.0f;
    phObjectPositionSet(&PlayerCar()->body->head, &high);
    for (int f = 0; f < 5 && PlayerCar()->GetNumWheelsOnGround() > 0; ++f) Frame();
    ASSERT_EQ(PlayerCar()->GetNumWheelsOnGround(), 0);
    MAv3 before = *phObjectVelocity(PlayerCar()->body);
    EXPECT_EQ(Enable(1), 0u);
    MAv3 after = *phObjectVelocity(PlayerCar()->body);
    EXPECT_EQ(after.x(), before.x());
}

TEST_F(HardCodedCar, TheFacingTestComparesTheDirectionToTheActorWithTheLimitAngle) {
    const struct {
        int actor;
        float degrees;
        bool facing;
    } cases[] = {{1, 90.0f, true}, {2, 90.0f, false}, {2, 180.0f, true}, {1, 0.0f, true}, {0, 180.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.actor) + " at " + std::to_string(c.degrees));
        Begin(kCar + Hcn(9, 0, "prop ref pActorRef " + std::to_string(c.actor) + "\nprop float pFloat " + std::to_string(c.degrees) + "\n"));
        auto* node = static_cast<CHardCodedNode*>(GetLiveHandle(mission()->ResolveNode(0))->pClass);
        if (c.actor == 1) {
            // Straight ahead of the car as it stands now.
            MAv3 ahead = GetObjectPosition(mission()->GetPlayer()) + MAv3((*phObjectToWorldMatrix(PlayerCar()->body))[2]) * 10.0f;
            SetObjectPosition(mission()->ResolveInstance(1), ahead);
        }
        EXPECT_EQ(node->IsPlayerFacingObject(), c.facing) << "actor 0 is the car itself: no direction, not faced";
        mission()->Unload();
    }
}

TEST_F(HardCodedCar, AWatchingUpsideDownTestSucceedsOnTheFirstUpdateTheCarIsOver) {
    Begin(kCar + Hcn(11, 8));
    EXPECT_EQ(Enable(0), 1u);
    Frame();
    EXPECT_TRUE(IsLogicNodeEnabled(mission()->ResolveNode(0))) << "upright: still watching";
    MAq over(MAv3(1.0f, 0.0f, 0.0f), 3.14159265f);
    MAv3 high = GetObjectPosition(mission()->GetPlayer());
    high[1] += 5.0f;
    phObjectPositionSet(&PlayerCar()->body->head, &high);
    phObjectOrientationSet(&PlayerCar()->body->head, &over);
    Frame();
    EXPECT_FALSE(IsLogicNodeEnabled(mission()->ResolveNode(0)));
    auto* node = static_cast<CHardCodedNode*>(GetLiveHandle(mission()->ResolveNode(0))->pClass);
    EXPECT_TRUE(node->m_bSucceeded);
}

// The three ignore types hold the player car's switch while enabled and let it go on disabling.
TEST_F(HardCodedCar, TheIgnoreTypesHoldTheCarsSwitchWhileEnabled) {
    const struct {
        int type;
        bool (Car::*isOn)() const;
    } cases[] = {{12, &Car::IsIgnoreOverturned}, {18, &Car::IsIgnoreDriverDetach}, {19, &Car::IsIgnoreCarDestroyed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Begin(kCar + Hcn(c.type));
        ASSERT_FALSE((PlayerCar()->*c.isOn)());
        EXPECT_EQ(Enable(0), 1u);
        EXPECT_TRUE((PlayerCar()->*c.isOn)());
        EXPECT_TRUE(IsLogicNodeEnabled(mission()->ResolveNode(0)));
        EXPECT_EQ(SendMessage(mission()->ResolveNode(0), MSG_DISABLE), 1u);
        EXPECT_FALSE((PlayerCar()->*c.isOn)());
        mission()->Unload();
    }
}

// A car left on its roof fails the stunt after 100 frames (reason 4: it has come to rest there,
// which the check counts before the overturn), unless the node holds the overturn switch; once
// the node lets go, the check fails it at once.
TEST_F(HardCodedCar, AnOverturnedCarFailsOnlyWhenTheNodeDoesNotHoldIt) {
    Begin(kCar + Hcn(12));
    EXPECT_EQ(Enable(0), 1u);
    MAq over(MAv3(1.0f, 0.0f, 0.0f), 3.14159265f);
    MAv3 high = GetObjectPosition(mission()->GetPlayer());
    high[1] += 2.0f;
    phObjectPositionSet(&PlayerCar()->body->head, &high);
    phObjectOrientationSet(&PlayerCar()->body->head, &over);
    for (int f = 0; f < 200; ++f) Frame();
    EXPECT_FALSE(mission()->IsComplete()) << "held: on its roof for 200 frames";
    SendMessage(mission()->ResolveNode(0), MSG_DISABLE);
    for (int f = 0; f < 5 && !mission()->IsComplete(); ++f) Frame();
    ASSERT_TRUE(mission()->IsComplete());
    EXPECT_FALSE(mission()->IsSuccess());
    EXPECT_EQ(mission()->GetEndStatus(), 4u);
}

// Full damage fails the stunt (reason 4) unless the node holds the destruction switch.
TEST_F(HardCodedCar, FullDamageFailsOnlyWhenTheNodeDoesNotHoldTheCar) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held);
        Begin(kCar + Hcn(19));
        if (held) {
            EXPECT_EQ(Enable(0), 1u);
        }
        MAv3 point(0.0f, 0.0f, 1.0f), blow(0.0f, 0.0f, -1.0e9f);
        PlayerCar()->Dent(point, blow);
        EXPECT_GE(PlayerCar()->QueryDamage(), 1.0f);
        EXPECT_EQ(mission()->IsComplete(), !held);
        if (!held) {
            EXPECT_EQ(mission()->GetEndStatus(), 4u);
        }
        mission()->Unload();
    }
}

} // namespace
} // namespace kvtest
