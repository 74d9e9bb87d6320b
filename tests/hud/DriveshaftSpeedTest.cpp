// The speed the speedometer shows: the car's driven wheels on the ground are held to 0.8-1.2 of
// their mean roll rate, and that mean times their radius is the driveshaft's speed. Then the
// game's own car driven straight on the sample level, its speedometer read as it draws: the
// digits follow the car's speed and the needle eases towards what the digits say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Actors/Part.h"
#include "Actors/Wheel.h"
#include "Mission/HudDraw.h"
#include "Mission/Speedo.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/MaterialGroup.h"
#include "System/OverlayTexture.h"
#include "tsc/TscWriter.h"
#include "vehicles/CarDriveFixture.h"

namespace kvtest {
namespace {

// A pad whose scan the test sets.
class Pedals : public PadScanStream {
public:
    void GetPadData(_tagJOYPADSCAN* pScan, unsigned) override { *pScan = scan; }
    _tagJOYPADSCAN scan{};
};

std::vector<Sprite> g_sprites;
std::vector<Quad> g_quads;

class DriveshaftSpeed : public CarDrive {
protected:
    void SetUp() override {
        CarDrive::SetUp();
        SampleLevel(van::Write(van::CanonicalCar()));
    }
    void TearDown() override {
        gs_pPlayerCar = nullptr;
        huddraw::Get() = huddraw::Sink{};
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr);
        CarDrive::TearDown();
    }

    // The speedometer's sprites and needle recorded as it draws, over an overlay set of sixteen
    // materials on one small texture.
    void RecordTheHud() {
        g_sprites.clear();
        g_quads.clear();
        huddraw::Get().pfnSprite = [](const Sprite* s) { g_sprites.push_back(*s); };
        huddraw::Get().pfnQuad = [](const Quad* q) { g_quads.push_back(*q); };
        huddraw::Get().pfnSetGSRegister = [](Material*, u64, u64) {};
        tsc::SetDesc desc;
        tsc::TextureDesc texture;
        texture.image.width = texture.image.height = 16;
        texture.image.pixels.assign(256, 0x80FFFFFFu);
        desc.textures.push_back(texture);
        desc.substances.push_back({});
        desc.substances[0].texture = 0;
        for (int i = 0; i < 16; ++i) desc.materials.push_back({0, 0, {0}});
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
        auto* p = static_cast<uint8_t*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 128));
        std::memcpy(p, bytes.data(), bytes.size());
        CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)
            ->SetGroup(resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(p), static_cast<unsigned>(bytes.size())));
        EnableOverlays(TRUE);
    }

    // The three digits the speedometer drew, as a number.
    static int Digits() {
        int n = 0, value = 0;
        for (const Sprite& s : g_sprites)
            if (s.material == GetMaterial(MAT_OVERLAYS, 3)) {
                value = 10 * value + (s.vertex[0].uv.v - 8) / (16 * 36);
                ++n;
            }
        EXPECT_EQ(n, 3);
        return value;
    }
    // The needle's angle, from the middle of its tip's two corners (106 from the pivot).
    static float NeedleAngle() {
        EXPECT_EQ(g_quads.size(), 1u);
        if (g_quads.empty()) return -1.0f;
        const Quad& q = g_quads.back();
        const float px = gs_iSpeedoX + gs_iNeedleOffsetX, py = gs_iSpeedoY + gs_iNeedleOffsetY;
        const float mx = (q.vertex[0].xyz.x + q.vertex[2].xyz.x) / 32.0f, my = (q.vertex[0].xyz.y + q.vertex[2].xyz.y) / 32.0f;
        return std::atan2(py - my, px - mx);
    }
};

Wheel* Driven(Car* car, int i) { return car->drivenWheels[i]; }

TEST_F(DriveshaftSpeed, DrivenWheelsOnTheGroundKeepWithinAFifthOfTheirMeanRollRate) {
    Car* car = Place(MAv3(8, 1, 16));
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->drivenWheelCount, 2);
    const float r = car->cp.radiusOfDrivenWheels;
    ASSERT_GT(r, 0.0f);
    struct WheelState {
        float rollRate, compression;
        int state;
    };
    struct Case {
        const char* name;
        WheelState wheels[2];
        float after[2], speed; // speed: of the driveshaft, in roll rate (x radius)
    } const cases[] = {
        {"both within the fifth", {{10, 0.1f, 0}, {14, 0.1f, 0}}, {10, 14}, 12},
        {"both pulled in", {{5, 0.1f, 0}, {15, 0.1f, 0}}, {8, 12}, 10},
        {"reversing", {{-5, 0.1f, 0}, {-15, 0.1f, 0}}, {-8, -12}, -10},
        {"one in the air is held to the other", {{20, 0.1f, 0}, {0, 0, 0}}, {20, 16}, 20},
        {"a locked wheel counts but keeps its rate", {{0, 0.1f, WHEEL_LOCKED}, {10, 0.1f, 0}}, {0, 6}, 5},
        {"a wheel that came off counts not", {{30, 0.1f, PART_DETACHED}, {10, 0.1f, 0}}, {30, 10}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 2; ++i) {
            Driven(car, i)->rollRate = c.wheels[i].rollRate;
            Driven(car, i)->susCompression = c.wheels[i].compression;
            Driven(car, i)->state = c.wheels[i].state;
        }
        car->EqualiseDrivenWheelRollRates();
        for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(Driven(car, i)->rollRate, c.after[i]) << "wheel " << i;
        EXPECT_FLOAT_EQ(car->cp.speedAsSeenByDriveshaft, c.speed * r);
    }
    // With no driven wheel on the ground the driveshaft reads the drive direction's speed.
    for (int i = 0; i < 2; ++i) {
        Driven(car, i)->susCompression = 0.0f;
        Driven(car, i)->state = 0;
    }
    car->cp.wheelSpeed = 52.5f;
    car->EqualiseDrivenWheelRollRates();
    EXPECT_EQ(car->cp.speedAsSeenByDriveshaft, 52.5f);
}

TEST_F(DriveshaftSpeed, TheSpeedometerReadsTheCarDrivenStraightOnTheSampleLevel) {
    RecordTheHud();
    if (HasFatalFailure()) return;
    // Across the flat start, facing +z: 27 m between the walls.
    Pedals pad;
    Car* car = Place(MAv3(8, 1, 3), 0.0f, &pad);
    ASSERT_NE(car, nullptr);
    gs_pPlayerCar = car;
    CSpeedo speedo;
    float expected = 0.0f; // the needle, eased towards what the digits read
    int fastest = 0;
    for (int f = 0; f < 150; ++f) {
        // Standing for 20 frames, full throttle for 40, then rolling.
        pad.scan.iCross = f >= 20 && f < 60 ? 255 : 0;
        Step();
        speedo.OnUpdate();
        g_sprites.clear();
        g_quads.clear();
        speedo.OnRender();
        const int digits = Digits();
        const float needle = NeedleAngle();
        const MAv3 v = Velocity(*car);
        const float mph = std::fabs(v.z()) * gs_fSpeedoMph;
        expected = 0.9f * expected + 0.1f * std::fmin(static_cast<float>(digits), gs_fSpeedoMax) * 0.017453292f;
        ASSERT_NEAR(needle, expected, 0.02f) << "frame " << f << ": the needle eases towards the digits' speed";
        if (f < 20) {
            EXPECT_EQ(digits, 0) << "frame " << f;
        } else if (f < 60) {
            // Driven, the wheels turn at least as fast as the car goes, spinning at first.
            EXPECT_GE(digits, static_cast<int>(mph) - 1) << "frame " << f;
        } else if (f >= 70) {
            // Rolling, they turn with the ground.
            EXPECT_EQ(car->cp.wheelspin, 0);
            EXPECT_NEAR(digits, mph, 1.5f) << "frame " << f;
        }
        fastest = std::max(fastest, digits);
        EXPECT_NEAR(v.x(), 0.0f, 0.05f) << "straight ahead";
    }
    EXPECT_GT(fastest, 10) << "the car got going";
    EXPECT_GT(NeedleAngle(), 5.0f * 0.017453292f);
}

} // namespace
} // namespace kvtest
