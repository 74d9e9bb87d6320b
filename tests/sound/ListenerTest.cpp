// The frame's sound tick and the game camera: the listener follows the camera, a switch of
// camera holds it for one frame, and the velocity after the switch carries no jump.
#include <gtest/gtest.h>

#include <memory>

#include "Mission/ObjectApi.h"
#include "Sound/ee/Sound.h"
#include "SoundObj/SoundObj.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "cameras/CameraFixture.h"
#include "sce/sif.h"

namespace {

// Sound::cam is static and outlives a test, so it is set back to no camera both before and after
// each one. Teardown undoes the set-up in reverse, the sound object first and the camera scene
// last.
class ListenerTest : public kvtest::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        WriteArchive({{"MEDIA/NOTHING.BIN", {1}}});
        hw::sif::Reset();
        Sound::cam = {nullptr, nullptr, 0.0f};
        m_pHold = std::make_unique<SoundHack>();
    }
    void TearDown() override {
        m_pHold.reset();
        CRemoteHeap::release();
        Sound::cam = {nullptr, nullptr, 0.0f};
        CameraScene::TearDown();
    }
    // A refused query gives (-1, -1, -1), a value no check here expects, so a missing listener
    // fails the comparison instead of dereferencing null.
    static MAv3 Listener() {
        const MAv3* p = nullptr;
        return SoundObjBase::snd()->camera_query_pos(p) ? *p : MAv3(-1.0f, -1.0f, -1.0f);
    }
    static MAv3 Velocity() {
        const MAv3* v = nullptr;
        return SoundObjBase::snd()->camera_query_vel(v) ? *v : MAv3(-1.0f, -1.0f, -1.0f);
    }
    std::unique_ptr<SoundHack> m_pHold;
};

void ExpectNear(const MAv3& got, const MAv3& want, const char* what) {
    EXPECT_NEAR(got.x(), want.x(), 1e-4) << what;
    EXPECT_NEAR(got.y(), want.y(), 1e-4) << what;
    EXPECT_NEAR(got.z(), want.z(), 1e-4) << what;
}

TEST_F(ListenerTest, TheListenerFollowsTheCameraAndASwitchHoldsItOneFrameWithoutAVelocityJump) {
    HOBJECT a = Create("CBaseCamera"), b = Create("CBaseCamera");
    ASSERT_TRUE(a && b);
    SetObjectPosition(a, MAv3(0.0f, 0.0f, 0.0f));
    SetObjectPosition(b, MAv3(100.0f, 0.0f, 0.0f));
    SoundFrameUpdate tick;

    // Sound::cam starts with no camera, so this first tick is itself a switch to a and yields no
    // listener.
    tick(a);
    const MAv3* none = nullptr;
    EXPECT_FALSE(SoundObjBase::snd()->camera_query_pos(none)) << "a new camera: no listener yet";
    SetObjectPosition(a, MAv3(1.0f, 0.0f, 0.0f));
    tick(a);
    ExpectNear(Listener(), MAv3(1.0f, 0.0f, 0.0f), "following");
    ExpectNear(Velocity(), MAv3(50.0f, 0.0f, 0.0f), "a unit a frame is 50 a second");
    EXPECT_FLOAT_EQ(Sound::cam.ang, 0.0f);

    // b stands at x = 100 and the listener at x = 1: taken as movement, the 99 units would read as
    // 4950 a second.
    tick(b);
    ExpectNear(Velocity(), MAv3(50.0f, 0.0f, 0.0f), "the switch frame keeps the last velocity");
    // Two units along z in one tick, at 50 ticks a second, make the 100 expected below.
    SetObjectPosition(b, MAv3(100.0f, 0.0f, 2.0f));
    tick(b);
    ExpectNear(Listener(), MAv3(100.0f, 0.0f, 2.0f), "the new camera");
    ExpectNear(Velocity(), MAv3(0.0f, 0.0f, 100.0f), "its own movement, not the 99-unit jump");

    tick(nullptr);
    EXPECT_FALSE(SoundObjBase::snd()->camera_query_pos(none)) << "no camera, no listener";
}

} // namespace
