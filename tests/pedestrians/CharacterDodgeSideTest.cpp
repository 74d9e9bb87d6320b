// A character beside the line of a car that drives past gets out of the way to the side it stands
// on: whatever the car's heading and whichever side the character stands, it ends farther from the
// car's line than it started, clear of the band in which the car threatens it, and never crosses
// the line. Distances are measured from the line the car drives along, not from anything the
// character perceives.
#include "PedestrianFixture.h"

#include <cmath>

namespace kvtest {
namespace {

// The signed planar distance of p from the line through `origin` along the unit planar `heading`:
// positive on one side of the line, negative on the other.
float SideOfLine(const MAv3& p, const MAv3& origin, const MAv3& heading) {
    const MAv3 d = p - origin;
    return heading.z() * d.x() - heading.x() * d.z();
}

struct SidestepCase {
    const char* what;
    MAv3 heading; // the car's planar direction of travel (unit length)
    float side;   // the character's signed distance from the car's line at the start
};

TEST_F(PedestrianTest, ACharacterBesideAPassingCarGetsFartherFromItsLineOnItsOwnSide) {
    const SidestepCase cases[] = {
        {"along +z, on the positive side", MAv3(0, 0, 1), 1.0f},
        {"along +z, on the negative side", MAv3(0, 0, 1), -1.0f},
        {"along -x, on the positive side", MAv3(-1, 0, 0), 0.6f},
        {"along -x, on the negative side", MAv3(-1, 0, 0), -0.6f},
        {"diagonally, on the positive side", MAv3(0.6f, 0, -0.8f), 1.6f},
        {"diagonally, on the negative side", MAv3(0.6f, 0, -0.8f), -1.6f},
    };
    constexpr float kSpeed = 10.0f;  // well above the danger speed
    constexpr float kReach = 30.0f;  // the car starts this far before the character and stops this far past it
    constexpr float kStep = kSpeed * 0.02f;
    float x = 0.0f;
    for (const SidestepCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each character stands far from the others' roads; its road passes through `origin`.
        x += 100.0f;
        const MAv3 origin(x, 0, 0);
        const MAv3 normal(c.heading.z(), 0, -c.heading.x()); // a unit normal of the heading, on the positive side
        const MAv3 start = origin + normal * c.side;
        ASSERT_NEAR(SideOfLine(start, origin, c.heading), c.side, 1e-4f);
        CCharacter* ch = Make({.twitchiness = 1.0f}, start);
        ASSERT_NE(ch, nullptr);

        float travelled = -kReach;
        bool jumped = false, crossed = false;
        for (int f = 0; f < 1500; ++f) {
            const bool moving = travelled < kReach;
            if (moving) travelled += kStep;
            world.player = {1, origin + c.heading * travelled, c.heading * (moving ? kSpeed : 0.0f), nullptr};
            CBase::IncreaseGameFrame();
            SendMessage(ch->GetThisObject(), MSG_UPDATE);
            jumped = jumped || ch->currentState == JUMP_STATE;
            crossed = crossed || SideOfLine(ch->animation.current_position, origin, c.heading) * c.side <= 0.0f;
        }
        ASSERT_TRUE(jumped) << "the car was a threat";
        EXPECT_FALSE(crossed) << "it stayed on its own side of the car's line";
        const float end = SideOfLine(ch->animation.current_position, origin, c.heading);
        const float sign = c.side > 0.0f ? 1.0f : -1.0f;
        EXPECT_GT(end * sign, std::fabs(c.side))
            << "it ends " << end << " from the car's line, having started " << c.side << " from it";
        // Out of the band beside the line in which a car that fast is a threat.
        EXPECT_GT(end * sign, 3.0f * ch->car_too_close) << "it ends " << end << " from the car's line";
    }
}

} // namespace
} // namespace kvtest
