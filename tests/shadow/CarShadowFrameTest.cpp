// A car's own shadow in a whole frame: a car whose vehicle file carries a box shadow model (its
// body's box) stands turned on a lit floor under one of the level suns; the frame drawn with
// in-game shadows on is compared with the same frame with them off. The car's own models are
// left out of both frames, so every floor pixel is seen: where the geometry says the box's
// shadow falls for that sun the pixel must be darker, elsewhere it must not change.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Actors/Car.h"
#include "Actors/CarRender.h"
#include "Level/LevelServices.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"
#include "hw/gs.h"
#include "vehicles/CarFixture.h"
#include "vu/Microcode.h"
#include "LitFloor.h"
#include "ShadowPixels.h"
#include "ShadowScene.h"
#include "LevelFrame.h"

namespace {

using kvtest::shadow::Camera;
using kvtest::shadow::kBackground;
using kvtest::shadow::kFov;
using kvtest::shadow::kPsmct32;
using kvtest::shadow::kTexel;
using kvtest::shadow::V;

class CarShadowFrame : public kvtest::CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        freeShadowCache(); // while the heap it came from is still there
        kvtest::StartRendererOnGs(kBackground);
        m_floor = kvtest::shadow::MakeLitFloor(kTexel);
        ASSERT_NE(m_floor, nullptr);
        m_uFrame = CBase::m_uCurrentFrame;
        m_sun = GetSunID();
        // The car's own models stay out of the picture: only its shadow is drawn.
        CarRender().Queue = [](const CarRenderInstance&) {};
    }
    void TearDown() override {
        CarScene::TearDown(); // the cars go first: each frees the shadow cache from the heap it is in
        freeShadowCache();
        defaultBackgroundColour_g = 0;
        CBase::m_uCurrentFrame = m_uFrame;
        SetSunDirection(m_sun);
        SetInGameShadowsEnabled(1);
    }

    std::vector<uint32_t> draw(const Camera& camera, HOBJECT car, bool shadows, u32 frame) {
        const MAv4 ambient(0.25f, 0.25f, 0.25f, 0.0f), colour(0.5f, 0.5f, 0.5f, 0.0f), up(0.0f, 1.0f, 0.0f, 0.0f);
        const MAm4 identity = MAm4::CreateIdentity();
        const MAv4 scale(1.0f, 1.0f, 1.0f, 0.0f);
        SetInGameShadowsEnabled(shadows);
        CBase::m_uCurrentFrame = frame;
        clearFrameBuffer();
        startFrame_renderer();
        setPerFrameData_renderer(kFov, &camera.worldToCamera, ambient, colour, up);
        NormalInstanceData floor{};
        floor.instanceToWorld = &identity;
        floor.scale = &scale;
        floor.clip = 1;
        addNormalInstance_renderer(m_floor, &floor);
        SendMessage(car, 21);
        return kvtest::shadow::DrawnFrame();
    }

    RendererModel* m_floor = nullptr;
    u32 m_uFrame = 0;
    _SUN_DIRECTION m_sun{};
};

TEST_F(CarShadowFrame, TheFloorDarkensUnderTheBodysShadowForTheSunAndNowhereElse) {
    van::Vehicle v = van::CanonicalCar();
    v.shadow = true; // the body's collision box as its shadow model
    Disc(van::Write(v));
    // Turned a quarter of a radian and raised a little, in front of the camera.
    const float yaw = 0.25f;
    const MAq turn(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
    const MAv3 at(1.0f, 0.3f, 14.0f);
    VEHICLE_INIT_POS start{at, turn, nullptr};
    HOBJECT h = CreateVehicle(0, start, 0);
    ASSERT_NE(h, nullptr);
    m_cars.push_back(h);
    Car* car = static_cast<Car*>(GetLiveHandle(h)->pClass);
    ASSERT_NE(car->shadowVolumes[0], nullptr);

    SetSunDirection(static_cast<_SUN_DIRECTION>(1));
    MAv4 sun;
    GetSunDirection(&sun);
    const V L{-sun[0], -sun[1], -sun[2]};
    const Camera camera = Camera::Look({0, 9, -4}, {0, 0, 14});
    // Frame 1 builds and draws the odd volume; frame 0 is never drawn.
    const std::vector<uint32_t> lit = draw(camera, h, false, 1);
    const std::vector<uint32_t> shadowed = draw(camera, h, true, 1);

    // The body box in the car's frame and the car's frame in the world, as the car is placed.
    const MAm4 world(MAq(GetObjectOrientation(h)), GetObjectPosition(h));
    const V lo{-v.body[0], v.bodyOffset[1] - v.body[1], -v.body[2]}, hi{v.body[0], v.bodyOffset[1] + v.body[1], v.body[2]};
    auto local = [&](V p, bool point) {
        const V d = point ? V{p.x - world[3][0], p.y - world[3][1], p.z - world[3][2]} : p;
        return V{d.x * world[0][0] + d.y * world[0][1] + d.z * world[0][2], d.x * world[1][0] + d.y * world[1][1] + d.z * world[1][2],
                 d.x * world[2][0] + d.y * world[2][1] + d.z * world[2][2]};
    };
    const V Llocal = local(L, false);
    const MAm4& toScreen = renderer_m().frameData.cameraToScreen;
    auto classify = [&](float x, float y, bool& inShadow) {
        V P{};
        if (!camera.GroundAt(toScreen, x, y, P) || P.z <= kvtest::shadow::kNear || P.z >= kvtest::shadow::kFar ||
            std::fabs(P.x) >= kvtest::shadow::kHalfWidth)
            return false;
        inShadow = kvtest::shadow::InBoxShadow(local(P, true), lo, hi, Llocal);
        return true;
    };
    auto clearly = [&](int x, int y, bool& inShadow) { return kvtest::shadow::ClearlyClassified(classify, x, y, inShadow); };
    auto brightness = [](uint32_t c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
    int inside = 0, outside = 0, notDarker = 0, changed = 0;
    for (int y = 256; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            bool want = false;
            if (!clearly(x, y, want)) continue;
            const uint32_t s = shadowed[512 * y + x], n = lit[512 * y + x];
            if (want) {
                ++inside;
                notDarker += brightness(s) >= brightness(n);
            } else {
                ++outside;
                changed += s != n;
            }
        }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 20000);
    EXPECT_EQ(notDarker, 0);
    EXPECT_EQ(changed, 0);
}

// The sample car's own body in the same light: its shadow model (the body's collision box) lies
// just inside the box drawn, so the top, which faces the sun, must come out exactly as drawn
// without shadows: each ray through it crosses the volume's boundary once in, once out.
TEST_F(CarShadowFrame, TheBodysTopFacingTheSunStaysLit) {
    CarRender() = CarRenderDefault(); // the body drawn this time
    const van::Vehicle v = van::SampleCar();
    Disc(van::Write(v));
    const float yaw = 0.25f;
    const MAq turn(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
    VEHICLE_INIT_POS start{MAv3(1.0f, 0.3f, 14.0f), turn, nullptr};
    HOBJECT h = CreateVehicle(0, start, 0);
    ASSERT_NE(h, nullptr);
    m_cars.push_back(h);
    SetSunDirection(static_cast<_SUN_DIRECTION>(1));
    // Behind the car and above it, looking down at its top.
    const Camera camera = Camera::Look({0, 5, 6}, {1, 0, 14});
    const std::vector<uint32_t> lit = draw(camera, h, false, 1);
    const std::vector<uint32_t> shadowed = draw(camera, h, true, 1);

    const MAm4 world(MAq(GetObjectOrientation(h)), GetObjectPosition(h));
    auto local = [&](V p, bool point) {
        const V d = point ? V{p.x - world[3][0], p.y - world[3][1], p.z - world[3][2]} : p;
        return V{d.x * world[0][0] + d.y * world[0][1] + d.z * world[0][2], d.x * world[1][0] + d.y * world[1][1] + d.z * world[1][2],
                 d.x * world[2][0] + d.y * world[2][1] + d.z * world[2][2]};
    };
    const V eye = local(camera.eye, true);
    const MAm4& toScreen = renderer_m().frameData.cameraToScreen;
    // Whether the pixel's ray meets the drawn body's top 0.1 clear of its edges (nothing of the
    // car stands above the top but the bonnet, which is left out).
    const van::Panel& body = v.root.panel;
    const float top = body.centre[1] + body.halfExtents[1];
    auto onTop = [&](float x, float y) {
        const V d = local(camera.RayAt(toScreen, x, y), false);
        if (d.y >= 0.0f) return false;
        const V p = eye + d * ((top - eye.y) / d.y);
        return std::fabs(p.x) < body.halfExtents[0] - 0.1f && p.z > -body.halfExtents[2] + 0.1f && p.z < 0.6f;
    };
    int seen = 0, changed = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            if (!onTop(float(x), float(y))) continue;
            ++seen;
            changed += shadowed[512 * y + x] != lit[512 * y + x];
        }
    EXPECT_GT(seen, 1000);
    EXPECT_EQ(changed, 0);
}

} // namespace
