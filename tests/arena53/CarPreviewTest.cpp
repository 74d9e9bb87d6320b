// The car preview of the arena's car select: a drawn-only car standing on its wheels at a given
// place and heading, whatever height its wheels are mounted at, and its shadow refilled each
// drawn frame into the volume of the frame's parity, drawn from the second frame on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Actors/Wheel.h"
#include "Game/Arena/GeometryVehicle.h"
#include "Mission/Base.h"
#include "vehicles/CarFixture.h"

namespace {

class CarPreview : public kvtest::CarScene {
protected:
    void TearDown() override {
        CBase::m_uCurrentFrame = 0;
        CarScene::TearDown();
    }
    // The car with every wheel mounted at height y with radius r.
    static van::Vehicle WheelsAt(float y, float r, bool shadow = false) {
        van::Vehicle v = van::CanonicalCar();
        for (van::Part& p : v.root.children)
            if (p.type == 2) {
                p.wheel.position[1] = y;
                p.wheel.radius = r;
            }
        v.shadow = shadow;
        return v;
    }
    // The lowest point of each drawn wheel: its centre less its radius (the axles lie level).
    static std::vector<float> WheelBottoms(const CGeometryVehicle& preview) {
        std::vector<float> out;
        Car& car = *preview.m_pCar;
        for (const CarRenderInstance& i : kvtest::Queued())
            for (int w = 0; w < car.GetWheelCount(); ++w) {
                Wheel* wheel = car.GetWheel(w);
                if (i.model != wheel->wheel->model.get()->model[0].get()) continue;
                EXPECT_NEAR(i.instanceToWorld[0][1], 0.0f, 1e-5f); // the axle level
                out.push_back(i.instanceToWorld[3][1] - wheel->Radius());
                break;
            }
        return out;
    }
};

TEST_F(CarPreview, StandsOnItsWheelsAtThePlaceAndHeadingGiven) {
    struct Case {
        const char* name;
        float mountY, radius;
        MAv3 pos;
        float heading;
    };
    const std::array<Case, 4> cases{{
        {"the canonical car on the floor", 0.3f, 0.3f, MAv3(0, 0, 0), 0.0f},
        {"on a raised podium, turned a quarter", 0.3f, 0.3f, MAv3(84.56f, 1.5f, 107.84f), 0.25f},
        {"big wheels mounted low", 0.1f, 0.45f, MAv3(-20, 0.5f, 3), 0.6f},
        {"small wheels mounted high", 0.6f, 0.25f, MAv3(5, 0, -5), 0.9f},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disc(van::Write(WheelsAt(c.mountY, c.radius)));
        garage.Initialise();
        CGeometryVehicle preview(0);
        ASSERT_TRUE(preview.HasModel());
        EXPECT_EQ(preview.GetVehicleId(), 0u);
        kvtest::Queued().clear();
        preview.Render(c.pos, c.heading);
        const std::vector<float> bottoms = WheelBottoms(preview);
        ASSERT_EQ(bottoms.size(), 4u);
        for (float b : bottoms) EXPECT_NEAR(b, c.pos[1], 1e-4f);
        // The body panel: drawn first, over the place given, its nose along the heading (a heading
        // h points the car's forward axis along (-sin 2 pi h, 0, cos 2 pi h)).
        const MAm4& body = kvtest::Queued().front().instanceToWorld;
        EXPECT_NEAR(body[3][0], c.pos[0], 1e-4f);
        EXPECT_NEAR(body[3][2], c.pos[2], 1e-4f);
        const float a = 6.28318531f * c.heading;
        EXPECT_NEAR(body[2][0], -std::sin(a), 1e-5f);
        EXPECT_NEAR(body[2][1], 0.0f, 1e-5f);
        EXPECT_NEAR(body[2][2], std::cos(a), 1e-5f);
    }
}

TEST_F(CarPreview, ItsShadowIsRefilledEachFrameInTheVolumeOfTheFramesParity) {
    Disc(van::Write(WheelsAt(0.3f, 0.3f, true)));
    struct Made {
        const ModifiableModel* volume;
        MAv4 light;
    };
    static std::vector<Made> made;
    static std::vector<const ModifiableModel*> queued;
    made.clear();
    queued.clear();
    CarRender().MakeShadow = [](ModifiableModel* v, const ShadowModel*, const ShadowInstanceData&, const MAv4& light, MAv4*,
                                MAv4*) { made.push_back({v, light}); };
    CarRender().QueueShadow = [](ModifiableModel* v, const MAv4*, const MAv4*) { queued.push_back(v); };
    CGeometryVehicle preview(0);
    ASSERT_NE(preview.m_paShadowModels[0], nullptr);
    ASSERT_NE(preview.m_paShadowModels[1], nullptr);
    for (u32 frame = 0; frame < 4; ++frame) {
        CBase::m_uCurrentFrame = frame;
        preview.Render(MAv3(0, 0, 0), 0.0f);
    }
    ASSERT_EQ(made.size(), 4u);
    for (u32 frame = 0; frame < 4; ++frame) EXPECT_EQ(made[frame].volume, preview.m_paShadowModels[frame & 1]);
    EXPECT_LT(made[0].light[1], 0.0f); // from the sun, down to the ground
    // Frame 0 has no volume of the other parity to pair with: it is filled, not drawn.
    EXPECT_EQ(queued, (std::vector<const ModifiableModel*>{preview.m_paShadowModels[1], preview.m_paShadowModels[0],
                                                           preview.m_paShadowModels[1]}));
}

TEST_F(CarPreview, AVehicleWithoutShadowOrModelDrawsWhatItHas) {
    Disc(van::Write(WheelsAt(0.3f, 0.3f)));
    {
        CGeometryVehicle preview(0);
        EXPECT_EQ(preview.m_paShadowModels[0], nullptr);
        EXPECT_EQ(preview.m_paShadowModels[1], nullptr);
        kvtest::Queued().clear();
        preview.Render(MAv3(0, 0, 0), 0.0f);
        EXPECT_FALSE(kvtest::Queued().empty());
    }
    CGeometryVehicle missing(7); // no file for model 7 on this disc
    EXPECT_FALSE(missing.HasModel());
    kvtest::Queued().clear();
    missing.Render(MAv3(0, 0, 0), 0.0f);
    EXPECT_TRUE(kvtest::Queued().empty());
}

} // namespace
