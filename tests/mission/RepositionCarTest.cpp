// Putting the player's car back on a reposition point: the mission asks the car for its body,
// which the car gives as the message's answer, and moves, turns and stops that body.
#include <gtest/gtest.h>

#include <cmath>

#include "Mission/BaseObject.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/phObject.h"
#include "vehicles/CarFixture.h"

namespace kvtest {
namespace {

// These tests call the mission's RepositionCar and read the outcome straight from the car's
// physics body. Each one builds a car over ground, names it the player through m_hPlayer, and
// passes either a point actor or null, where null falls back on the point stored with
// SetCarRepositionPoint. A point is a bare actor that supplies just an orientation and a position.
// The mission instance is shared between tests, so the fixture clears both handles when a test
// ends.
class CPointActor : public CBaseObject {};

class RepositionCarTest : public CarScene {
protected:
    void SetUp() override {
        CarScene::SetUp();
        // SetUp runs before each test, but the static initialiser registers the class a single
        // time per process. CreateActor in Point() looks it up by this same string.
        static bool registered = [] {
            new TClassInfo<CPointActor>("KvRepositionPoint", "CBaseObject", g_NoClassProperties);
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        // The mission lets go of its handles before the point and the car behind them are deleted,
        // so it never holds a handle to a dead object, and the next test starts with no stored
        // point.
        mission()->SetCarRepositionPoint(nullptr);
        mission()->m_hPlayer = nullptr;
        for (HOBJECT h : m_points) g_pSystem->DeleteObject(h);
        CarScene::TearDown();
    }
    static CMission* mission() { return CMission::GetInstance(); }

    // Gives null when the actor can't be created. RepositionCar then sees no point, and with none
    // stored it returns false, so the caller's ASSERT_TRUE stops the test.
    HOBJECT Point(const MAm4& rows, MAv3 at) {
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        HOBJECT h = g_pSystem->CreateActor("KvRepositionPoint", &cs);
        if (!h) return nullptr;
        m_points.push_back(h);
        SetObjectOrientation(h, &rows);
        SetObjectPosition(h, at);
        return h;
    }
    std::vector<HOBJECT> m_points;
};

// Rows of a turn by `a` radians about y, each row scaled by `scale`.
MAm4 TurnY(float a, float scale = 1.0f) {
    MAm4 m = MAm4::CreateIdentity();
    // For a quarter turn at scale 1 the rows come to about (0, 0, -1), (0, 1, 0) and (1, 0, 0); at
    // scale 1.1 each row is 1.1 long.
    const float c = std::cos(a) * scale, s = std::sin(a) * scale;
    m[0][0] = c, m[0][2] = -s;
    m[1][1] = scale;
    m[2][0] = s, m[2][2] = c;
    return m;
}

TEST_F(RepositionCarTest, TheCarsBodyIsMovedTurnedAndStoppedAtThePoint) {
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT hCar = nullptr;
    Car* car = Make(0, MAv3(0.0f, 2.0f, 0.0f), 0, &hCar);
    ASSERT_NE(car, nullptr);
    OBobject* body = car->GetBody();
    ASSERT_NE(body, nullptr);
    mission()->m_hPlayer = hCar;

    struct Case {
        const char* what;
        MAm4 rows;
        MAv3 at;
        float yaw; // the body's expected turn about y
    };
    const float quarter = 1.5707964f;
    // The order matters: the second case starts with the body still turned by the first, so its
    // zero yaw shows that the orientation is reset to identity and not merely left alone.
    const Case cases[] = {
        {"an orthonormal point turns the body with it", TurnY(quarter), MAv3(10.0f, 1.5f, -4.0f), quarter},
        {"rows that are not unit length give no turn", TurnY(quarter, 1.1f), MAv3(-6.0f, 3.0f, 8.0f), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because the reposition before it has zeroed both.
        MAv3 v(3.0f, 0.5f, 1.0f), l(0.0f, 40.0f, 2.0f);
        phObjectVelocitySet(body, &v);
        phObjectAngularMomentumSet(body, &l);
        ASSERT_TRUE(mission()->RepositionCar(Point(c.rows, c.at)));
        const MAv3 p = *phObjectPosition(&body->head);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(p[k], c.at[k]) << k;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ((*phObjectVelocity(body))[k], 0.0f) << k;
            EXPECT_EQ((*phObjectAngularMomentum(body))[k], 0.0f) << k;
        }
        // A turn by yaw about y is the quaternion (0, sin(yaw / 2), 0, cos(yaw / 2)), whichever
        // way round the turn is taken and up to the quaternion's sign.
        const MAq q = *phObjectOrientation(body);
        EXPECT_NEAR(q[0], 0.0f, 1e-6f);
        // The quarter turn expects about 0.7071 here and in q[3]; the case without a turn expects
        // 0 here and 1 there.
        EXPECT_NEAR(std::fabs(q[1]), std::sin(c.yaw / 2), 1e-6f);
        EXPECT_NEAR(q[2], 0.0f, 1e-6f);
        EXPECT_NEAR(std::fabs(q[3]), std::cos(c.yaw / 2), 1e-6f);
        // The car object must report the new place at once, with no engine step in between.
        const MAv3 objectAt = GetObjectPosition(hCar);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(objectAt[k], c.at[k]) << k;
    }
}

TEST_F(RepositionCarTest, AForceOrTorqueLeftOnTheBodyDoesNotPushItOffThePoint) {
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT hCar = nullptr;
    Car* car = Make(0, MAv3(0.0f, 2.0f, 0.0f), 0, &hCar);
    ASSERT_NE(car, nullptr);
    OBobject* body = car->GetBody();
    ASSERT_NE(body, nullptr);
    mission()->m_hPlayer = hCar;
    SendMessage(hCar, 386); // moving, so that the step integrates it
    MAv3 force(50000.0f, 0.0f, 0.0f), torque(0.0f, 30000.0f, 0.0f);
    // Applied before the reposition, since both would otherwise wait for the next step: over 0.02
    // s the torque alone would leave an angular momentum of about 30000 * 0.02 = 600 about y.
    phObjectApplyForceAtCOG(body, &force);
    phObjectApplyTorqueAtCOG(body, &torque);
    const MAv3 at(3.0f, 2.0f, 5.0f);
    ASSERT_TRUE(mission()->RepositionCar(Point(MAm4::CreateIdentity(), at)));
    phEngineRun(g_pPhysicsEngine, 0.02f); // the car's own gravity is off: nothing else moves it
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ((*phObjectPosition(&body->head))[k], at[k]) << k;
        EXPECT_EQ((*phObjectVelocity(body))[k], 0.0f) << k;
        EXPECT_EQ((*phObjectAngularMomentum(body))[k], 0.0f) << k;
    }
}

TEST_F(RepositionCarTest, TheStoredPointServesWhenNoneIsGivenAndWithNeitherNothingMoves) {
    Disc(van::Write(van::CanonicalCar()));
    Ground();
    HOBJECT hCar = nullptr;
    Car* car = Make(0, MAv3(0.0f, 2.0f, 0.0f), 0, &hCar);
    ASSERT_NE(car, nullptr);
    mission()->m_hPlayer = hCar;
    ASSERT_NE(car->GetBody(), nullptr);
    PHbaseObj* body = &car->GetBody()->head;

    // Copied by value, as phObjectPosition gives a pointer that could follow the body and make the
    // comparison below always hold.
    const MAv3 before = *phObjectPosition(body);
    EXPECT_FALSE(mission()->RepositionCar(nullptr));
    for (int k = 0; k < 3; ++k) EXPECT_EQ((*phObjectPosition(body))[k], before[k]) << "no point: the body stays";

    mission()->SetCarRepositionPoint(Point(MAm4::CreateIdentity(), MAv3(5.0f, 1.0f, 7.0f)));
    // The same null argument failed above, so the stored point alone makes the difference.
    ASSERT_TRUE(mission()->RepositionCar(nullptr));
    EXPECT_FLOAT_EQ((*phObjectPosition(body))[0], 5.0f);
    EXPECT_FLOAT_EQ((*phObjectPosition(body))[2], 7.0f);
}

} // namespace
} // namespace kvtest
