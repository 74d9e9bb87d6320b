// End to end in a small play scene: a car from the sample disc's files, made by CreateVehicle,
// held above flat ground, driven for 200 frames by a pad script. The control state is read
// on odd frames only; even frames change none of it.
#include "CarFixture.h"

#include "Mission/Base.h"

#include <cmath>

namespace {

const char* const kScript = R"(# throttle, then steer right, then square at rest (reverse), then the horn
0    1  plug     dualshock2
0    1  hold     cross
50   1  release  cross
50   1  hold     right
100  1  release  right
100  1  hold     square
150  1  release  square
150  1  hold     r1
160  1  release  all
)";

struct ControlState {
    float thrust, wheelAngle, brakePressure;
    int wheelspin;
    bool horn;
};

ControlState Read(const Car& car)
{
    return {car.cp.thrust, car.cp.wheelAngle, car.cp.brakePressure, car.cp.wheelspin, (car.state & CAR_HORN) != 0};
}

class CarPlay : public kvtest::CarScene {};

TEST_F(CarPlay, PadScriptDrivesTheControlState)
{
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    kvtest::ScriptedInput input(kScript);
    // On a lift: the wheels reach no ground and the physics is not stepped, so the car stays at
    // rest and the control state is read at speed 0 throughout.
    VEHICLE_INIT_POS start{MAv3(0, 20, 0), MAq(MAm4::CreateIdentity()), &input};
    HOBJECT h = CreateVehicle(0, start, 0);
    ASSERT_NE(h, nullptr);
    m_cars.push_back(h);
    Car* car = static_cast<Car*>(GetLiveHandle(h)->pClass);
    ASSERT_EQ(car->pInput, &input);
    SendMessage(h, 386); // leave static
    CBase::ResetGameFrame();

    std::vector<ControlState> seen;
    for (int f = 0; f < 200; ++f) {
        CBase::IncreaseGameFrame();
        input.SetFrame(f);
        const ControlState before = Read(*car);
        SendMessage(h, MSG_UPDATE);
        const ControlState after = Read(*car);
        if (!(CBase::GetGameFrame() & 1)) {
            EXPECT_TRUE(before.thrust == after.thrust && before.wheelAngle == after.wheelAngle &&
                        before.brakePressure == after.brakePressure && before.wheelspin == after.wheelspin &&
                        before.horn == after.horn)
                << "even frame " << f;
        }
        seen.push_back(after);
    }
    // Game frame g runs at script frame g - 1: the first odd frame reads script frame 0.
    const float steerTarget = -424.0f * 60.0f / 45.0f; // steer 106 x -4, the player's factor at rest
    struct Pin {
        int frame;
        ControlState c;
    } pins[] = {
        {0, {276.69597f, 0, 0, 100, false}},   // full throttle from rest
        {2, {276.69597f, 0, 0, 0, false}},     // the drive direction now reads 52.5: no more wheelspin
        {50, {0, -240, 0, 0, false}},          // steering slews 240 per read
        {52, {0, -480, 0, 0, false}},
        {54, {0, steerTarget, 0, 0, false}},
        {100, {-264.93075f, steerTarget + 240, 0, 0, false}}, // square at rest reverses
        {102, {-137.01892f, steerTarget + 480, 0, 0, false}}, // reversing at 37.5: the reverse thrust falls
        {150, {0, 0, 0, 0, true}},             // the horn
        {160, {0, 0, 0, 0, false}},
    };
    for (const Pin& p : pins) {
        const ControlState& c = seen[static_cast<size_t>(p.frame)];
        EXPECT_NEAR(c.thrust, p.c.thrust, 1e-3f) << p.frame;
        EXPECT_NEAR(c.wheelAngle, p.c.wheelAngle, 1e-3f) << p.frame;
        EXPECT_NEAR(c.brakePressure, p.c.brakePressure, 1e-3f) << p.frame;
        EXPECT_EQ(c.wheelspin, p.c.wheelspin) << p.frame;
        EXPECT_EQ(c.horn, p.c.horn) << p.frame;
    }
    CBase::ResetGameFrame();
}

} // namespace
