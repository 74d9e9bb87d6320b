// Car routes and the car AI on the flat ground of CarScene with real physics: the route loader's
// checks (each named corruption of the mission writer), the path's position queries and lap
// notices, the waypoint chain's orders, the target along the timed route, the drive laws (throttle,
// limiter, steering, reverse, giving up), the manoeuvre thresholds, the snapshot, and a driven run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CarAIFixture.h"
#include "Mission/ObjectApi.h"
#include "System/MemoryStream.h"

namespace {

using kvtest::CarAIScene;
using kvtest::PointerTap;

constexpr float kThrottle = 0.18903594f;

// De Casteljau's construction of a cubic segment: independent of the game's polynomial form.
MAv3 Casteljau(const std::vector<std::array<float, 4>>& v, int first, float u) {
    float p[4][3];
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) p[i][c] = v[static_cast<size_t>(first + i)][static_cast<size_t>(c)];
    for (int level = 3; level > 0; --level)
        for (int i = 0; i < level; ++i)
            for (int c = 0; c < 3; ++c) p[i][c] = p[i][c] + u * (p[i + 1][c] - p[i][c]);
    return MAv3(p[0][0], p[0][1], p[0][2]);
}

void ExpectNear(const MAv3& a, const MAv3& b, const std::string& what) {
    EXPECT_NEAR(a.x(), b.x(), 1e-3f) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-3f) << what;
    EXPECT_NEAR(a.z(), b.z(), 1e-3f) << what;
}

class CarAITest : public CarAIScene {
protected:
    void SetUp() override {
        CarAIScene::SetUp();
        Disc(van::Write(van::CanonicalCar()));
        Ground();
    }
    // The car at (x, z) turned yawDegrees about up (0 faces +z), standing on the ground.
    HOBJECT CarAt(float x, float z, float yawDegrees = 0.0f) {
        const float a = yawDegrees * 3.14159265f / 180.0f;
        MAm4 r = MAm4::CreateIdentity();
        r[0] = MAv4(std::cos(a), 0.0f, -std::sin(a), 0.0f);
        r[2] = MAv4(std::sin(a), 0.0f, std::cos(a), 0.0f);
        VEHICLE_INIT_POS start{MAv3(x, 0.6f, z), MAq(r), nullptr};
        HOBJECT h = CreateVehicle(0, start, 0);
        if (h) m_cars.push_back(h);
        return h;
    }
    // The due point moves 4.95 m/s along +z from (0, -20): two 20 m segments (each measured as
    // 19.8 m by its 99 chords), due at knot 1 after 4 s and knot 2 after 8 s.
    std::vector<uint8_t> TwoStraights() { return mps::RouteData(Straight(-20.0f, 2, 20.0f, {{1, 4.0f}, {2, 8.0f}})); }
    // Game frames up to `frame`.
    static void FrameTo(u32 frame) {
        while (CBase::GetGameFrame() < frame) CBase::IncreaseGameFrame();
    }
};

TEST_F(CarAITest, ARouteTheLoaderRefusesLeavesThePathWithoutARoute) {
    const mps::Route route = Straight(-20.0f, 2, 20.0f, {{1, 4.0f}, {2, 8.0f}});
    std::vector<uint8_t> good = mps::RouteData(route);
    const char* why = nullptr;
    EXPECT_EQ(CarAICheckBlock(good.data(), good.size(), &why), 1) << why;
    std::vector<uint8_t> none = mps::RouteData(Straight(0.0f, 1, 10.0f, {}));
    EXPECT_EQ(CarAICheckBlock(none.data(), none.size(), &why), 1) << "a route without waypoints is a route";
    // A three-vertex view keeps its waypoints 64 bytes in, wherever they lie.
    std::vector<uint8_t> three(16 + 48 + 8, 0);
    three[4] = 3;
    CarAIData view(reinterpret_cast<const CarAIInfo*>(three.data()), nullptr);
    EXPECT_EQ(reinterpret_cast<const u8*>(view.GetWaypoint(0)) - three.data(), 64);

    const HOBJECT hCar = CarAt(5.0f, 5.0f);
    for (const std::string& name : mps::RouteCorruptionNames()) {
        std::vector<uint8_t> bad;
        ASSERT_TRUE(mps::CorruptRoute(route, name, bad)) << name;
        EXPECT_EQ(CarAICheckBlock(bad.data(), bad.size(), &why), 0) << name;
        EXPECT_STRNE(why, "") << name;
        CAIPath* path = Path(bad, 8.0f);
        EXPECT_EQ(path->GetRoute(), nullptr) << name;
        SetObjectPosition(m_hPath, MAv3(3.0f, 4.0f, 5.0f));
        _tagQUERYPOS q{MAv3(0, 0, 0), 2.0f, nullptr};
        SendMessage(m_hPath, MSG_QUERYPOSITION, &q);
        ExpectNear(q.vectPosition, MAv3(3.0f, 4.0f, 5.0f), name + ": a path without a route is where it stands");
        IInputStream* made = nullptr;
        _tagINPUTCREATE ic{hCar, &made, IST_AI_Path};
        EXPECT_EQ(SendMessage(m_hPath, MSG_INPUTCREATE, &ic), 0u) << name;
        EXPECT_EQ(made, nullptr) << name;
    }
    // A creation record without data, and a stream of another type.
    EXPECT_EQ(Object<CAIPath>(Actor("CAIPath"))->GetRoute(), nullptr);
    Path(good, 8.0f);
    IInputStream* made = nullptr;
    _tagINPUTCREATE ic{hCar, &made, IST_Parked};
    EXPECT_EQ(SendMessage(m_hPath, MSG_INPUTCREATE, &ic), 0u);
    EXPECT_EQ(made, nullptr);
}

TEST_F(CarAITest, PositionQueriesFollowTheRouteByTimeAndTellEachLapOnce) {
    mps::Route r;
    r.knots = {{{0, 0, 0}, {3, 1}, {}}, {{10, 0, 5}, {3, -2}, {}}, {{20, 1, 0}, {2, 2}, {}}, {{30, 2, 10}, {0, 4}, {}}};
    const auto V = mps::RouteVertices(r.knots);
    std::vector<uint8_t> data = mps::RouteData(r);
    const MAv3 last(30, 2, 10);
    struct Case {
        const char* what;
        float total;
        int firstKnot; // -1: no waypoint chain
        float firstTime;
        float t;
        MAv3 expected;
    } cases[] = {
        {"even share, start", 6.0f, -1, 0, 0.0f, Casteljau(V, 0, 0.0f)},
        {"even share, inside segment 1", 6.0f, -1, 0, 3.3f, Casteljau(V, 3, 0.65f)},
        {"even share, end of the last segment", 6.0f, -1, 0, 5.99f, Casteljau(V, 6, 0.995f)},
        {"past the total time", 6.0f, -1, 0, 6.5f, last},
        {"long past the total time", 6.0f, -1, 0, 1e9f, last},
        {"lead-in run to the first waypoint", 6.0f, 1, 2.0f, 1.0f, Casteljau(V, 0, 0.5f)},
        {"exactly at the first waypoint: the chain", 6.0f, 1, 2.0f, 2.0f, Casteljau(V, 3, 0.0f)},
        {"the chain, unanswered, runs the rest of the route", 6.0f, 1, 2.0f, 5.0f, Casteljau(V, 6, 0.5f)},
        {"no time", 0.0f, -1, 0, 3.0f, Casteljau(V, 0, 0.0f)},
    };
    for (const Case& c : cases) {
        CAIPath* path = Path(data, c.total, c.firstKnot < 0 ? std::vector<int>{} : std::vector<int>{0}, std::max(c.firstKnot, 0), c.firstTime);
        _tagQUERYPOS q{MAv3(0, 0, 0), c.t, nullptr};
        EXPECT_EQ(SendMessage(m_hPath, MSG_QUERYPOSITION, &q), 1u) << c.what;
        EXPECT_EQ(q.hObject, m_hPath) << c.what;
        ExpectNear(q.vectPosition, c.expected, c.what);
        (void)path;
    }

    // Laps: message 51 once per change of lap, with the path's handle, only to a notify target.
    const HOBJECT hListener = Actor("CBaseObject");
    PointerTap tap(hListener, {MSG_PATHCOMPLETE});
    CAIPath* path = Path(data, 6.0f);
    for (float t : {1.0f, 7.0f}) {
        _tagQUERYPOS q{MAv3(0, 0, 0), t, nullptr};
        SendMessage(m_hPath, MSG_QUERYPOSITION, &q);
    }
    EXPECT_EQ(path->m_iLastLoop, 0) << "without a notify target the lap is not taken";
    SendMessage(m_hPath, MSG_NOTIFYPATHEND, hListener);
    for (float t : {7.0f, 8.0f, 11.0f, 13.0f}) {
        _tagQUERYPOS q{MAv3(0, 0, 0), t, nullptr};
        SendMessage(m_hPath, MSG_QUERYPOSITION, &q);
    }
    ASSERT_EQ(tap.Count(MSG_PATHCOMPLETE), 2);
    EXPECT_EQ(tap.heard[0].pParam, m_hPath);
    EXPECT_EQ(path->m_iLastLoop, 2);
}

TEST_F(CarAITest, TheTargetMovesAlongTheTimedRouteWithTheWaypointsOrders) {
    // Three 20 m segments along +z from z = -30, due at knots 1, 2, 3 after 2, 4 and 6 s.
    std::vector<uint8_t> data = mps::RouteData(Straight(-30.0f, 3, 20.0f, {{1, 2.0f}, {2, 4.0f}, {3, 6.0f}}));
    const HOBJECT hCar = CarAt(10.0f, 0.0f);
    struct Case {
        std::vector<int> chain;
        float t;
        int valid, segment;
        float z;
        float hbrake;
        int brake, reverse;
        int waypoint; // index into the chain, -1 none
    } cases[] = {
        {{0, 0, 0}, -0.5f, 0, 0, 0, -1, 0, 0, -1},
        {{0, 0, 0}, 0.0f, 1, 0, -29.8f, -1, 0, 0, -1},    // the walk's first hundredth past 0 m
        {{0, 0, 0}, 1.0f, 1, 0, -20.0f, -1, 0, 0, -1},   // 9.9 m of 19.8: the chord walk's t = 0.5
        {{0, 0, 0}, 2.0f, 1, 1, -9.8f, -1, 0, 0, 0},
        {{0, 0, 0}, 5.0f, 1, 2, 20.0f, -1, 0, 0, 1},
        {{0, 0, 0}, 6.0f, 0, 0, 0, -1, 0, 0, -1},          // the timed route is over
        {{2, 0, 0}, 1.0f, 1, 0, -20.0f, -1, 0, 1, -1},    // segment 0 reversed by the first waypoint
        {{0, 2, 0}, 3.0f, 1, 1, 0.0f, -1, 0, 1, 0},       // segment 1 ends at a reversing waypoint
        {{1, 0, 0}, 3.0f, 1, 1, 0.0f, 4.0f, 0, 0, 0},     // handbrake turn due at the segment's end
        {{4, 0, 0}, 3.0f, 1, 1, 0.0f, -1, 1, 0, 0},       // brake to a stop
        {{5, 0, 0}, 3.0f, 1, 1, 0.0f, 4.0f, 0, 0, 0},     // a handbrake turn wins over a brake
        {{0, 4}, 5.0f, 1, 2, 20.0f, -1, 1, 0, 1},         // braking on the segment after waypoint 1
        {{4}, 5.0f, 1, 2, 20.0f, -1, 0, 0, -1},           // a chain shorter than the records: flags 0
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Path(data, 6.0f, c.chain);
        CCarAI* ai = Driver(hCar);
        ASSERT_NE(ai, nullptr);
        const Target T = ai->getTarget(c.t);
        EXPECT_EQ(T.valid, c.valid) << i;
        if (c.valid) {
            EXPECT_EQ(T.waypointreached, c.segment) << i;
            EXPECT_NEAR(T.x, 0.0f, 1e-3f) << i;
            EXPECT_NEAR(T.z, c.z, 1e-2f) << i;
            EXPECT_NEAR(T.vx, 0.0f, 1e-4f) << i;
            EXPECT_NEAR(T.vz, 19.8f / 2.0f, 1e-3f) << i << ": the measured length over the planned time";
            EXPECT_EQ(T.hbrakeflag, c.hbrake) << i;
            EXPECT_EQ(T.brakeflag, c.brake) << i;
            EXPECT_EQ(T.reverseflag, c.reverse) << i;
            EXPECT_EQ(T.waypoint, c.waypoint < 0 ? nullptr : m_waypoints[static_cast<size_t>(c.waypoint)]) << i;
        }
        m_ai->Release();
        m_ai = nullptr;
    }

    // One target over a run of several segments shares its time by their lengths.
    std::vector<uint8_t> run = mps::RouteData(Straight(-30.0f, 3, 20.0f, {{3, 6.0f}}));
    Path(run, 6.0f, {0});
    CCarAI* ai = Driver(hCar);
    for (auto [t, z] : {std::pair{1.0f, -20.0f}, {3.0f, 0.0f}, {5.0f, 20.0f}}) {
        const Target T = ai->getTarget(t);
        EXPECT_EQ(T.valid, 1);
        EXPECT_NEAR(T.z, z, 1e-2f) << t;
        EXPECT_NEAR(T.vz, 9.9f, 1e-3f) << t;
    }
    // Waypoints answer their flags and successor themselves.
    EXPECT_EQ(SendMessage(m_waypoints[0], MSG_WAYPOINTFLAGS), 0u);
    EXPECT_EQ(SendMessage(m_waypoints[0], MSG_NEXTWAYPOINT), 0u);
}

TEST_F(CarAITest, TheDriverParksItsCarMeasuresItsRouteAndStartsOnTheNextEvenFrame) {
    std::vector<uint8_t> data = TwoStraights();
    const HOBJECT hCar = CarAt(0.0f, -20.0f);
    Car* car = Object<Car>(hCar);
    Path(data, 8.0f, {0, 0});
    CCarAI* ai = Driver(hCar);
    EXPECT_TRUE(car->state & CAR_PARKED);
    EXPECT_TRUE(car->IsAIControlled());
    ASSERT_EQ(ai->m_nSplineLengths, 2);
    // 99 chords of a segment laid out evenly: the last hundredth is not counted.
    EXPECT_NEAR(ai->SplineLengths[0], 19.8f, 1e-3f);
    EXPECT_NEAR(ai->SplineLengths[1], 19.8f, 1e-3f);
    EXPECT_FALSE(ai->IsActive());

    // The hold scan, before the start frame and while waiting.
    for (auto [speed, square] : {std::pair{0.0f, 0}, {0.1f, 0}, {0.11f, 120}, {-5.0f, 0}}) {
        car->cp.wheelSpeed = speed;
        ai->Update();
        EXPECT_EQ(ai->output.iTriangle, 120) << speed;
        EXPECT_EQ(ai->output.iSquare, square) << speed;
        EXPECT_EQ(ai->output.iCross, 0) << speed;
    }
    car->cp.wheelSpeed = 0.0f;

    for (auto [frame, start] : {std::pair{0u, 2}, {1u, 2}, {2u, 4}, {7u, 8}}) {
        FrameTo(frame);
        ai->OnCommand(1);
        EXPECT_EQ(ai->startframe, start) << frame;
        EXPECT_EQ(ai->State, AI_drive);
        EXPECT_FALSE(car->state & CAR_PARKED);
        ai->Update();
        EXPECT_EQ(ai->output.iTriangle, 120) << "held until the start frame";
    }
    // Only the lead car becomes the chase car.
    CMission::GetInstance()->SetChaseCar(nullptr);
    ai->Start();
    EXPECT_EQ(CMission::GetInstance()->GetChaseCar(), nullptr);
    car->m_iCarFlags |= CARFLAG_LEAD;
    ai->Start();
    EXPECT_EQ(CMission::GetInstance()->GetChaseCar(), hCar);
    CMission::GetInstance()->SetChaseCar(nullptr);

    // Command 2 parks and waits; any other command changes nothing and answers 2.
    EXPECT_EQ(ai->OnCommand(7), 2u);
    EXPECT_EQ(ai->State, AI_drive);
    ai->OnCommand(2);
    EXPECT_EQ(ai->State, AI_wait);
    EXPECT_TRUE(car->state & CAR_PARKED);
}

TEST_F(CarAITest, TheDriveLawsSetThrottleBrakeAndSteeringFromTheCarsPlaceOnTheRoute) {
    std::vector<uint8_t> data = TwoStraights();
    const float s = 19.8f / 4.0f; // the planned speed
    constexpr int kLaw = -2;      // the throttle law from where the body stands: 0.18903594 x (s - 2e)^2
    struct Case {
        const char* what;
        std::vector<int> chain;
        float x, z, yaw;
        int cross, square, left, right;
        AIState next;
        int after = 0; // frames after the start frame
    } cases[] = {
        {"on its due point", {0, 0}, 0.0f, -20.0f, 0.0f, kLaw, 0, 0, 0, AI_drive},
        {"5 m behind: pushed on by 2 per metre", {0, 0}, 0.0f, -25.0f, 0.0f, kLaw, 0, 0, 0, AI_drive},
        {"10 m ahead: braked", {0, 0}, 0.0f, -10.0f, 0.0f, 0, kLaw, 0, 0, AI_drive},
        {"18 m behind at 2 s: the throttle saturates", {0, 0}, 0.0f, -28.0f, 0.0f, 255, 0, 0, 0, AI_drive, 100},
        {"half a metre to the side", {0, 0}, -0.5f, -20.0f, 0.0f, -1, 0, static_cast<int>(4 * 68.2665f * 0.5f), 0, AI_drive},
        {"half a metre to the other side", {0, 0}, 0.5f, -20.0f, 0.0f, -1, 0, 0, static_cast<int>(4 * 68.2665f * 0.5f), AI_drive},
        {"a metre to the side: the steering saturates", {0, 0}, 1.0f, -20.0f, 0.0f, -1, 0, 0, 255, AI_drive},
        {"turned 2 degrees off the route", {0, 0}, 0.0f, -20.0f, 2.0f, -1, 0, 0, static_cast<int>(4 * 651.8986f * 0.034906585f), AI_drive},
        {"turned 12 degrees: saturated, not wrapped", {0, 0}, 0.0f, -20.0f, 12.0f, -1, 0, 0, 255, AI_drive},
        {"a reversed segment brakes with square", {2, 0}, 0.0f, -20.0f, 180.0f, 0, kLaw, 0, 0, AI_drive},
        {"more than 30 m off: gives up", {0, 0}, 0.0f, 11.0f, 0.0f, 0, 0, 0, 0, AI_giveup},
    };
    for (const Case& c : cases) {
        const HOBJECT hCar = CarAt(c.x, c.z, c.yaw);
        Car* car = Object<Car>(hCar);
        PointerTap tap(hCar, {MSG_CARAI_GIVEUP});
        Path(data, 8.0f, c.chain);
        CCarAI* ai = Driver(hCar);
        CBase::ResetGameFrame();
        ai->Start();
        FrameTo(static_cast<u32>(ai->startframe + c.after));
        // The car's signed distance ahead of its due point (the route runs along +z at x = 0).
        const Target due = ai->getTarget(static_cast<float>(c.after) * 0.02f);
        const float e = At(*car).z() - due.z;
        const int law = static_cast<int>(kThrottle * (s - 2.0f * e) * (s - 2.0f * e));
        ai->Update();
        EXPECT_EQ(ai->State, c.next) << c.what;
        const _tagJOYPADSCAN& o = ai->output;
        if (c.next == AI_giveup) {
            EXPECT_EQ(tap.Count(MSG_CARAI_GIVEUP), 1) << c.what;
            EXPECT_TRUE(car->state & CAR_PARKED) << c.what;
            EXPECT_EQ(o.iTriangle, 120) << c.what;
            EXPECT_FALSE(ai->IsActive());
        } else {
            if (c.cross != -1) {
                EXPECT_EQ(o.iCross, c.cross == kLaw ? law : c.cross) << c.what;
            }
            EXPECT_EQ(o.iSquare, c.square == kLaw ? law : c.square) << c.what;
            EXPECT_NEAR(o.iLeft, c.left, 1) << c.what;
            EXPECT_NEAR(o.iRight, c.right, 1) << c.what;
        }
        m_ai->Release();
        m_ai = nullptr;
        car->pInput = nullptr;
    }
}

TEST_F(CarAITest, ARouteThatStandsStillGivesFiniteDemands) {
    // Every control point at (0, 0, 0): the route has no length, so its planned speed is 0 and
    // the car's place along it is neither ahead nor behind. The car, 2 m off, counts as ahead:
    // it brakes (desired speed 0 - 2 x 2), and without a direction there is no steering.
    mps::Route still;
    still.vertices.assign(7, {0.0f, 0.0f, 0.0f, 1.0f});
    still.waypoints = {{1, 2.0f}, {2, 4.0f}};
    std::vector<uint8_t> data = mps::RouteData(still);
    const HOBJECT hCar = CarAt(0.0f, -2.0f);
    Path(data, 4.0f, {0, 0});
    CCarAI* ai = Driver(hCar);
    ASSERT_EQ(ai->m_nSplineLengths, 2);
    EXPECT_EQ(ai->SplineLengths[0], 0.0f);
    const Target T = ai->getTarget(1.0f);
    EXPECT_EQ(T.valid, 1);
    EXPECT_EQ(T.vx, 0.0f);
    EXPECT_EQ(T.vz, 0.0f);
    ai->Start();
    FrameTo(static_cast<u32>(ai->startframe + 50));
    const float e = std::hypot(At(*Object<Car>(hCar)).x(), At(*Object<Car>(hCar)).z());
    ai->Update();
    EXPECT_EQ(ai->State, AI_drive);
    EXPECT_EQ(ai->output.iCross, 0);
    EXPECT_EQ(ai->output.iSquare, static_cast<int>(kThrottle * 4.0f * e * e));
    EXPECT_EQ(ai->output.iLeft, 0);
    EXPECT_EQ(ai->output.iRight, 0);
}

TEST_F(CarAITest, TheHornSoundsWhenTheCarSaysSo) {
    // A non-player police car (model 43): its horn pulses for one update as its speed crosses 4,
    // in whatever state the driver is.
    mps::Mission m = mps::EmptyCareer();
    m.npcs = {{43, {}}, {43, van::Write(van::Variant("gunv"))}};
    const mps::Bytes bytes = mps::Write(m);
    ASSERT_TRUE(CMission::GetInstance()->LoadImage(bytes.data(), static_cast<unsigned>(bytes.size())));
    struct Unload {
        ~Unload() { CMission::GetInstance()->Unload(); }
    } unload;
    VEHICLE_INIT_POS start{MAv3(0, 0.6f, 0), MAq(MAm4::CreateIdentity()), nullptr};
    const HOBJECT hCar = CreateVehicle(0x80 | (1 << 8) | 43, start, 0);
    ASSERT_NE(hCar, nullptr);
    m_cars.push_back(hCar);
    Car* car = Object<Car>(hCar);
    ASSERT_TRUE(car->IsNonPlayerPoliceCar());
    std::vector<uint8_t> data = TwoStraights();
    Path(data, 8.0f, {0, 0});
    CCarAI* ai = Driver(hCar);
    std::vector<int> horn;
    for (float speed : {0.0f, 5.0f, 5.0f, 3.0f, 3.0f}) {
        car->m_fSpeedForSound = speed;
        ai->Update();
        horn.push_back(ai->output.iR1);
    }
    EXPECT_EQ(horn, (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(CarAITest, TheManoeuvresChangeStateAtTheirThresholds) {
    std::vector<uint8_t> data = TwoStraights();
    const HOBJECT hCar = CarAt(0.0f, 0.0f);
    Car* car = Object<Car>(hCar);
    Path(data, 8.0f, {0, 0});
    CCarAI* ai = Driver(hCar);
    struct Case {
        AIState state;
        float speed;   // along +z
        float err;     // the car's heading less the target's
        float yaw;
        float wheelSpeed;
        AIState next;
        int cross, left, right, triangle;
    } cases[] = {
        {AI_hbrake, 3.6f, 0.3f, 0, 0, AI_drive, 0, 0, 240, 240},
        {AI_hbrake, 3.7f, 0.59f, 0, 0, AI_drift, 0, 0, 240, 240},
        {AI_hbrake, 3.7f, -0.61f, 0, 0, AI_hbrake, 0, 240, 0, 240},
        {AI_drift, 5.0f, 0.15f, 2.0f, 10.7f, AI_counter, 110, 0, 0, 0},
        {AI_drift, 5.0f, 0.16f, 0.91f, -3.0f, AI_drive, 90, 0, 0, 0},
        {AI_drift, 5.0f, -0.16f, -0.93f, 0, AI_drift, 90, 0, 0, 0},
        {AI_counter, 5.0f, 0, 0.93f, 4.5f, AI_counter, 98, 0, 240, 0},
        {AI_counter, 5.0f, 0, -0.93f, 0, AI_counter, 90, 240, 0, 0},
        {AI_counter, 5.0f, 0, 0.91f, 0, AI_drive, 90, 0, 240, 0},
        {AI_brake, 0.49f, 0, 0.1f, 0, AI_wait, 0, 0, static_cast<int>(0.1f * 52.15189f * 4.0f), 120},
        {AI_brake, 0.51f, 0, -0.1f, 0, AI_brake, 0, static_cast<int>(0.1f * 52.15189f * 4.0f), 0, 120},
    };
    for (const Case& c : cases) {
        *phObjectVelocity(car->body) = MAv3(0.0f, 0.0f, c.speed);
        *phObjectAngularVelocity(car->body) = MAv3(0.0f, c.yaw, 0.0f);
        car->cp.wheelSpeed = c.wheelSpeed;
        SendMessage(hCar, MSG_INPUT_PARK, nullptr, 0);
        ai->NextTarget.vx = std::sin(-c.err);
        ai->NextTarget.vz = std::cos(-c.err);
        ai->State = c.state;
        ai->Update();
        const std::string what = std::to_string(c.state) + " at speed " + std::to_string(c.speed);
        EXPECT_EQ(ai->State, c.next) << what;
        EXPECT_EQ(ai->output.iCross, c.cross) << what;
        EXPECT_NEAR(ai->output.iLeft, c.left, 1) << what;
        EXPECT_NEAR(ai->output.iRight, c.right, 1) << what;
        EXPECT_EQ(ai->output.iTriangle, c.triangle) << what;
        EXPECT_EQ((car->state & CAR_PARKED) != 0, c.next == AI_wait) << what;
    }
    // The brake's stop counts planar speed only.
    *phObjectVelocity(car->body) = MAv3(0.3f, -6.0f, 0.3f);
    ai->State = AI_brake;
    ai->Update();
    EXPECT_EQ(ai->State, AI_wait);
}

TEST_F(CarAITest, TheSnapshotIsSixteenBytesAndABadStateWaits) {
    std::vector<uint8_t> data = TwoStraights();
    const HOBJECT hCar = CarAt(0.0f, -20.0f);
    Path(data, 8.0f, {0, 0});
    CCarAI* ai = Driver(hCar);
    ai->startframe = 52;
    ai->State = AI_drift;
    ai->lasthbrake = 4.5f;
    ai->lastwaypointreached = 3;
    ai->OnSnapshotBegin();
    std::vector<u8> bytes(32, 0xEE);
    CMemoryStream out;
    out.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(ai->WriteSnapshot(&out), 1);
    EXPECT_EQ(out.GetPosition(), 16u);
    const u8 expected[16] = {52, 0, 0, 0, 3, 0, 0, 0, 0x00, 0x00, 0x90, 0x40, 3, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 16), 0);

    struct Case {
        s32 state;
        AIState restored;
    } cases[] = {{0, AI_wait}, {6, AI_brake}, {3, AI_drift}, {7, AI_wait}, {-1, AI_wait}, {0x7FFFFFFF, AI_wait}};
    for (const Case& c : cases) {
        std::memcpy(bytes.data() + 4, &c.state, 4);
        CMemoryStream in;
        in.Open(bytes.data(), 16);
        ai->State = AI_drive;
        EXPECT_EQ(ai->ReadSnapshot(&in), 1);
        EXPECT_EQ(ai->State, c.restored) << c.state;
        EXPECT_EQ(ai->startframe, 52);
        EXPECT_EQ(ai->lasthbrake, 4.5f);
        EXPECT_EQ(ai->lastwaypointreached, 3);
    }
    CMemoryStream shortStream;
    shortStream.Open(bytes.data(), 15);
    ai->State = AI_drive;
    EXPECT_EQ(ai->ReadSnapshot(&shortStream), 0);
    EXPECT_EQ(ai->State, AI_drive) << "a short snapshot restores nothing";
}

TEST_F(CarAITest, ScanBytesSaturateInsteadOfWrapping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float v;
        u8 byte;
    } cases[] = {{0.0f, 0}, {0.99f, 0}, {1.0f, 1}, {254.99f, 254}, {255.0f, 255}, {256.0f, 255}, {521.3f, 255},
                 {1e30f, 255}, {-3.0f, 0}, {nan, 0}, {std::numeric_limits<float>::infinity(), 255}};
    for (const Case& c : cases) EXPECT_EQ(AIScanByte(c.v), c.byte) << c.v;
}

TEST_F(CarAITest, ADriverWhosePathHasGoneHoldsAndParksAndANewRouteIsMeasuredAgain) {
    std::vector<uint8_t> data = TwoStraights();
    const HOBJECT hCar = CarAt(0.0f, -20.0f);
    Car* car = Object<Car>(hCar);
    Path(data, 8.0f, {0, 0});
    CCarAI* ai = Driver(hCar);

    // Another route with more segments: its lengths, not the old ones, give its speeds.
    std::vector<uint8_t> longer = mps::RouteData(Straight(-30.0f, 3, 20.0f, {{3, 6.0f}}));
    const HOBJECT hFirst = m_hPath;
    Path(longer, 6.0f, {0});
    ai->ChangePath(Object<CAIPath>(m_hPath)->GetRoute());
    ASSERT_EQ(ai->m_nSplineLengths, 3);
    const Target T = ai->getTarget(5.0f);
    EXPECT_EQ(T.valid, 1);
    EXPECT_NEAR(T.z, 20.0f, 1e-2f);
    (void)hFirst;

    ai->Start();
    FrameTo(static_cast<u32>(ai->startframe));
    ai->Update();
    EXPECT_EQ(ai->State, AI_drive);
    g_pSystem->DeleteObject(m_hPath);
    std::erase(m_actors, m_hPath);
    ai->Update();
    EXPECT_EQ(ai->State, AI_wait);
    EXPECT_EQ(ai->output.iTriangle, 120);
    EXPECT_TRUE(car->state & CAR_PARKED);
    EXPECT_EQ(ai->getTarget(1.0f).valid, 0);
}

TEST_F(CarAITest, ADrivenRunPassesItsWaypointsOnTimeAndParksAtTheEnd) {
    auto run = [&](std::vector<std::string>* log, std::vector<float>* trace) {
        std::vector<uint8_t> data = TwoStraights();
        const HOBJECT hCar = CarAt(0.0f, -20.0f);
        Car* car = Object<Car>(hCar);
        SendMessage(hCar, 386);
        PointerTap tap(hCar, {MSG_CARAI_WAYPOINT, MSG_CARAI_GIVEUP});
        Path(data, 8.0f, {0, 0});
        CCarAI* ai = Driver(hCar);
        static std::vector<std::string>* s_log;
        s_log = log;
        CCarAI::s_pfnReport = [](const char* line) { s_log->push_back(line); };
        CBase::ResetGameFrame();
        ai->Start();
        float lag = 0.0f;
        bool passed = false;
        for (int f = 0; f < 600; ++f) {
            Step();
            const MAv3 p = At(*car);
            trace->insert(trace->end(), {p.x(), p.y(), p.z()});
            const float t = static_cast<float>(CBase::GetGameFrame() - static_cast<u32>(ai->startframe)) * 0.02f;
            if (!passed && p.z() >= 0.0f) {
                passed = true;
                lag = t - 4.0f;
            }
        }
        CCarAI::s_pfnReport = nullptr;
        EXPECT_TRUE(passed);
        EXPECT_LT(std::fabs(lag), 1.0f) << "the first waypoint passed " << lag << " s after its time";
        ASSERT_EQ(tap.Count(MSG_CARAI_WAYPOINT), 1) << "segment 1 only: none for segment 0";
        EXPECT_EQ(tap.heard[0].pParam, m_waypoints[0]);
        EXPECT_EQ(tap.Count(MSG_CARAI_GIVEUP), 0);
        EXPECT_EQ(ai->State, AI_wait) << "the route is over";
        EXPECT_TRUE(car->state & CAR_PARKED);
        EXPECT_LT(std::fabs(At(*car).x()), 1.5f) << "kept on its line";
        EXPECT_GT(At(*car).z(), 10.0f);
        m_ai->Release();
        m_ai = nullptr;
        car->pInput = nullptr;
        g_pSystem->DeleteObject(hCar);
        std::erase(m_cars, hCar);
    };
    std::vector<std::string> log1, log2;
    std::vector<float> trace1, trace2;
    run(&log1, &trace1);
    run(&log2, &trace2);
    EXPECT_EQ(log1, log2);
    ASSERT_EQ(trace1.size(), trace2.size());
    EXPECT_EQ(std::memcmp(trace1.data(), trace2.data(), trace1.size() * sizeof(float)), 0) << "two runs are bit-identical";
    ASSERT_GE(log1.size(), 3u);
    EXPECT_NE(log1[1].find("waypoint 0 passed"), std::string::npos) << log1[1];
    EXPECT_NE(log1.back().find("drive -> wait"), std::string::npos) << log1.back();
}

// Fixture "AI chase" of the mission writer: the mission itself asks the path for the embedded
// non-player car's stream, and the driver takes the car down the path once commanded.
TEST_F(CarAITest, TheAIChaseMissionHandsItsNonPlayerCarADriverThatFollowsThePath) {
    struct Unload {
        ~Unload() { CMission::GetInstance()->Unload(); }
    } unload;
    // Embedded in the flavour its model's table entry names.
    const mps::Bytes bytes = mps::Write(mps::AIChase(kMissionCar1, van::Write(van::Variant("gunv"))));
    CMission* m = CMission::GetInstance();
    ASSERT_TRUE(m->LoadImage(bytes.data(), static_cast<unsigned>(bytes.size()))) << m->GetLoadRefusal();
    // As the mission's start does, without switching the flat ground's world off and on.
    m->CreateAllActors();
    m->CreateAllNodes();
    m->SendProperties();
    const HOBJECT hCar = m->ResolveInstance(0);
    Car* car = Object<Car>(hCar);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->body, nullptr);
    EXPECT_TRUE(car->IsNonPlayer());
    ASSERT_NE(car->pInput, nullptr);
    EXPECT_EQ(car->pInput->GetTrailerInputType(), IST_AI_Path);
    EXPECT_EQ(car->pInput, m->ResolveInputStream(0));
    EXPECT_TRUE(car->IsAIControlled());
    EXPECT_TRUE(car->state & CAR_PARKED);
    PointerTap tap(hCar, {MSG_CARAI_WAYPOINT});
    CBase::ResetGameFrame();
    m->ResolveInputStream(0)->OnCommand(1); // as the path control node does
    for (int f = 0; f < 460; ++f) {
        m->UpdateInputStreams();
        phEngineRun(g_pPhysicsEngine, 0.02f);
        CBase::IncreaseGameFrame();
        SendMessage(hCar, MSG_UPDATE);
    }
    EXPECT_GT(At(*car).z(), 10.0f);
    EXPECT_LT(std::fabs(At(*car).x()), 1.5f);
    ASSERT_EQ(tap.Count(MSG_CARAI_WAYPOINT), 1);
    EXPECT_EQ(tap.heard[0].pParam, m->ResolveInstance(2)) << "the first waypoint of the chain";
    EXPECT_TRUE(car->state & CAR_PARKED) << "the route is over";
}

} // namespace
