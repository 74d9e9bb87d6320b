// Nodes with the game's own car on the sample level: the mission makes the car from its record,
// the physics engine runs over the level, and each frame is the play state's (the physics step,
// then the mission's actors and nodes). Contacts reach the volumes from the physics engine, not
// from the test.
#include <gtest/gtest.h>


#include "Frontend/UserOptions.h"
#include "Mission/ObjectApi.h"
#include "Mission/TestVolume.h"
#include "System/Director/GameState.h"
#include "mps/MpsText.h"
#include "CarMissionFixture.h"

namespace kvtest {
namespace {

const std::string& kStuntCar = kSampleStuntCar;

class RealCarNodes : public CarMission {
protected:
    void SetUp() override {
        CarDrive::SetUp();
        m_bCheckpoints = userOptions.m_bCheckpointsOn;
        CBase::m_uGameFrame = 0;
        gs_dwPendingGameState = 0;
        gs_dwStateParam = 0;
    }
    void TearDown() override {
        // The mission's car and volumes go before the level and the physics engine.
        mission()->Unload();
        userOptions.m_bCheckpointsOn = m_bCheckpoints;
        CarDrive::TearDown();
    }

    void Begin(const std::string& lines) { BeginMission(lines); }

    // One frame of play.
    static void Frame() {
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        mission()->OnUpdate();
    }
    // Frames until the stunt ends or `limit` frames have passed; the last frame run.
    static int RunToEnd(int limit) {
        while (!mission()->IsComplete() && static_cast<int>(CBase::GetGameFrame()) < limit) Frame();
        return static_cast<int>(CBase::GetGameFrame());
    }

    static Car* PlayerCar() { return static_cast<Car*>(GetLiveHandle(mission()->GetPlayer())->pClass); }
    // The player's car let go from its parked start and sent along +x.
    static void Push(float speed) {
        SendMessage(mission()->GetPlayer(), 386);
        MAv3 v(speed, 0.0f, 0.0f);
        phObjectVelocitySet(PlayerCar()->body, &v);
    }

private:
    BOOL m_bCheckpoints = 1;
};

TEST_F(RealCarNodes, TheFailMissionEndsInStuntFailed3OnTheStartFrame) {
    // The start node enables the stunt-fail node at frame 50, whose update in that frame's node
    // pass fails the stunt; the car under the physics changes nothing.
    Begin(kStuntCar + "node class=2 key=256,1 wire=1:1\n"
                 "node class=11 key=2,1\nprop enum pReason 3\n");
    EXPECT_EQ(RunToEnd(200), 50);
    EXPECT_FALSE(mission()->IsSuccess());
    EXPECT_EQ(mission()->GetEndStatus(), 3u);
    EXPECT_EQ(gs_dwPendingGameState, CMission::STATE_SCORING);
    EXPECT_EQ(gs_dwStateParam, static_cast<DWORD>(-3));
}

TEST_F(RealCarNodes, APinnedVolumeRidesTwoAboveTheMovingCar) {
    // Instance 1 is placed 2 above the origin and pinned to the car (instance 0).
    Begin(kStuntCar + "instance class=3 key=1,2 pos=0,2,0\nbox 2 2 2\nprop ref pAttachTo 0\nvolumes 1\n");
    const HOBJECT hVolume = mission()->ResolveInstance(1);
    ASSERT_NE(hVolume, nullptr);
    const CTestVolume* volume = static_cast<CTestVolume*>(GetLiveHandle(hVolume)->pClass);
    ASSERT_NE(volume->m_pPhysicsObject, nullptr);
    Frame();
    Push(12.0f);
    const MAv3 start = GetObjectPosition(mission()->GetPlayer());
    for (int f = 0; f < 60; ++f) {
        Frame();
        const MAm4 tm = GetObjectOrientation(mission()->GetPlayer());
        const MAv3 at = GetObjectPosition(mission()->GetPlayer());
        const MAv3 expected(at.x() + 2.0f * tm[1][0], at.y() + 2.0f * tm[1][1], at.z() + 2.0f * tm[1][2]);
        const MAv3 p = GetObjectPosition(hVolume);
        const MAv3 body = *phObjectPosition(&volume->m_pPhysicsObject->head);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i], expected[i], 1e-4f) << "frame " << f << ", axis " << i;
            EXPECT_NEAR(body[i], expected[i], 1e-4f) << "the volume's body, frame " << f << ", axis " << i;
        }
        const MAm4 o = GetObjectOrientation(hVolume);
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[r][i], tm[r][i], 1e-5f) << "turns with the car, frame " << f;
    }
    EXPECT_GT(GetObjectPosition(mission()->GetPlayer()).x(), start.x() + 5.0f) << "the car drove on";
}

TEST_F(RealCarNodes, AProgressNodeWhoseCountdownRunsOutWithCheckpointsOnFailsTheStuntWithCode2) {
    // The start node enables a progress node of one second towards a volume across the course;
    // its success completes the stunt. The car is pushed towards it as the countdown starts.
    struct Case {
        const char* name;
        float volumeX;
        BOOL checkpoints;
        bool complete;  // else still running at frame 200, or failed on time
        bool running;
    };
    for (const Case c : {Case{"reached in time", 12.0f, 1, true, false}, Case{"too far, checkpoints on", 60.0f, 1, false, false},
                         Case{"too far, checkpoints off", 60.0f, 0, false, true}}) {
        SCOPED_TRACE(c.name);
        userOptions.m_bCheckpointsOn = c.checkpoints;
        Begin(kStuntCar + "instance class=3 key=1,2 pos=" + std::to_string(c.volumeX) + ",1,16\nbox 4 4 30\nvolumes 1\n" +
              "node class=2 key=256,1 wire=1:1\n"
              "node class=7 key=2,1 wire=1:2\nprop int pTimeInterval 1\nprop ref pTestVolume 1\n"
              "node class=9 key=3,1\n");
        while (CBase::GetGameFrame() < 50) Frame();
        Push(10.0f);
        const int end = RunToEnd(200);
        if (c.running) {
            EXPECT_FALSE(mission()->IsComplete()) << "without checkpoints the time runs out unseen";
        } else if (c.complete) {
            EXPECT_TRUE(mission()->IsSuccess()) << "car at x " << GetObjectPosition(mission()->GetPlayer()).x();
            EXPECT_LT(end, 100);
        } else {
            EXPECT_TRUE(mission()->IsComplete());
            EXPECT_FALSE(mission()->IsSuccess());
            // Started in frame 50's node pass, the countdown takes its first tick in that frame
            // (after the nodes), so its 50th tick, which finds no time left, is frame 99's.
            EXPECT_EQ(end, 99);
            EXPECT_EQ(mission()->GetEndStatus(), 2u) << "too slow";
        }
        mission()->Unload();
        level().DestroyLevel();
        m_level = false;
        g_pSystem->DestroyPhysicsEngine();
        DestroyPhysMaterialManager();
        CBase::m_uGameFrame = 0;
    }
}

} // namespace
} // namespace kvtest
