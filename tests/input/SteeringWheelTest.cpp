// The wheel calibration state: it leaves at once without a USB wheel; its sums and texts; and
// the calibration applied to a wheel's scan.
#include "PadFixture.h"

#include <cstring>
#include <string>

#include "System/Director/GameState.h"
#include "System/SteeringWheel.h"
#include "System/SystemUtilities.h"
#include "hw/trace.h"

namespace {

using namespace hw::pad;

// The texts the state draws with the debug font, as "x,y text" (from the font's trace entries).
struct Texts {
    // Take appends here and does not clear, so a test that renders twice empties the list in
    // between; SetUp empties it between tests because it is static.
    static inline std::vector<std::string> s_Drawn;
    // Keeps the entries that start with "DrawText " and cuts those nine characters off, so
    // "DrawText 200,200 Not Started" is stored as "200,200 Not Started"; other trace entries are
    // dropped.
    static void Take() {
        for (const std::string& t : hw::trace::Take())
            if (t.rfind("DrawText ", 0) == 0) s_Drawn.push_back(t.substr(9));
    }
};

class Wheel : public kvtest::PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        Texts::s_Drawn.clear();
        hw::trace::Enable(true);
        hw::trace::Clear();
        // Zeroed before the placement new, so a field the constructor does not set starts from
        // zero bytes and not from leftovers.
        std::memset(m_state, 0, sizeof m_state);
        m_pWheel = ::new (m_state) CSteeringWheel;
    }
    void TearDown() override {
        m_pWheel->~CSteeringWheel();
        hw::trace::Enable(false);
        // The factors are static members and outlive the state, so a test's values would carry
        // over into later tests unless they are put back to neutral here.
        CSteeringWheel::fLeftPedalCalib = CSteeringWheel::fRightPedalCalib = 1.0f;
        CSteeringWheel::fLeftSteeringCalib = CSteeringWheel::fRightSteeringCalib = 1.0f;
        CSteeringWheel::fCentrePointCalib = 0.0f;
        PadTest::TearDown();
    }
    // Raw storage for the placement new in SetUp; TearDown therefore calls the destructor by hand
    // and nothing is freed.
    alignas(16) unsigned char m_state[sizeof(CSteeringWheel)];
    CSteeringWheel* m_pWheel = nullptr;
};

TEST_F(Wheel, WithConsolePadsTheStateEndsAtOnceAndTheFactorsStayNeutral) {
    BringUp(Model::DualShock2);
    EXPECT_EQ(m_pWheel->OnInitialise(nullptr, 0), 0u);
    m_pWheel->OnFinish(); // what the stack runs as it removes the state
    EXPECT_EQ(CSteeringWheel::fLeftPedalCalib, 1.0f);
    EXPECT_EQ(CSteeringWheel::fRightSteeringCalib, 1.0f);
    EXPECT_EQ(CSteeringWheel::fCentrePointCalib, 0.0f);
}

TEST_F(Wheel, MeasuresEachExtremeAndTurnsThemIntoFactors) {
    BringUp(Model::DualShock2);
    m_pWheel->OnInitialise(nullptr, 0);
    // Walk the tests with the console pad standing in for the wheel: Cross moves on.
    auto step = [&](const PadInput& in, bool cross) {
        // A press takes two frames: one with Cross down and one with the unchanged input, so that
        // the next step begins with Cross released.
        PadInput held = in;
        if (cross) held.pressure[kCross] = 255;
        Frame(held);
        m_pWheel->OnUpdate();
        if (cross) {
            Frame(in); // release
            m_pWheel->OnUpdate();
        }
    };
    PadInput none;
    step(none, true); // test 0 -> 1: left pedal (left stick down)
    EXPECT_EQ(m_pWheel->CurrentTest, 1u);
    PadInput pedal = none;
    step(pedal, true); // left pedal untouched -> 2
    PadInput right = none;
    right.ly = 0; // up: -1.0
    step(right, true);
    PadInput steer = none;
    steer.lx = 20; // -108 / 128 -> dead zone -> -0.8046875
    step(steer, false);
    // While a test runs, the factor field holds the measured extreme itself. OnFinish turns it
    // into -1 / extreme, so about -0.805 becomes about 1.24.
    float extreme = CSteeringWheel::fLeftSteeringCalib;
    EXPECT_LT(extreme, -0.8f);
    step(steer, true);
    step(none, true); // right steering untouched
    step(none, true); // centre point 0
    // Six Cross presses, one per test from 0 to 5, bring the counter to 6; the next OnUpdate asks
    // for the state's removal.
    EXPECT_EQ(m_pWheel->CurrentTest, 6u);
    m_pWheel->OnUpdate();
    EXPECT_EQ(g_bRemoveGameState, 1);
    g_bRemoveGameState = 0;
    m_pWheel->OnFinish();
    EXPECT_EQ(CSteeringWheel::fLeftPedalCalib, 1.0f) << "an untouched pedal keeps 1.0";
    EXPECT_EQ(CSteeringWheel::fRightPedalCalib, 1.0f) << "-1 / -1";
    EXPECT_EQ(CSteeringWheel::fLeftSteeringCalib, -1.0f / extreme);
    EXPECT_EQ(CSteeringWheel::fRightSteeringCalib, 1.0f);
}

TEST(WheelCalibration, AnExtremeOfMinus08ReadsAsFullLock) {
    CSteeringWheel::fCentrePointCalib = 0.0f;
    CSteeringWheel::fLeftSteeringCalib = -1.0f / -0.8f;
    CSteeringWheel::fRightSteeringCalib = 1.0f;
    CSteeringWheel::fLeftPedalCalib = 2.0f;
    CSteeringWheel::fRightPedalCalib = 1.0f;
    EXPECT_EQ(CSteeringWheel::fLeftSteeringCalib, 1.25f);
    // The left steering factor 1.25 takes -0.8 to -1, and -1 to -1.25, which is bounded to -1. A
    // positive right Y takes the left pedal's factor: 0.75 * 2 = 1.5, bounded to 1. A negative one
    // takes the right pedal's 1.0.
    struct Case {
        float x, ry, outX, outRY;
    } cases[] = {{-0.8f, 0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, -1.0f, 0.0f}, {0.5f, 0.75f, 0.5f, 1.0f}, {0.0f, -0.5f, 0.0f, -0.5f}};
    for (const Case& c : cases) {
        _tagJOYPADSCAN s{};
        s.fAnalogueLeftX = c.x, s.fAnalogueRightY = c.ry;
        CSteeringWheel::ApplyCalibration(&s);
        EXPECT_EQ(s.fAnalogueLeftX, c.outX) << c.x;
        EXPECT_EQ(s.fAnalogueRightY, c.outRY) << c.ry;
    }
    CSteeringWheel::fCentrePointCalib = 0.1f;
    _tagJOYPADSCAN s{};
    s.fAnalogueLeftX = 0.1f;
    CSteeringWheel::ApplyCalibration(&s);
    EXPECT_EQ(s.fAnalogueLeftX, 0.0f) << "the centre point is taken off first";
    // This test has no fixture to restore the statics, so it resets those it left changed.
    CSteeringWheel::fLeftSteeringCalib = CSteeringWheel::fLeftPedalCalib = 1.0f;
    CSteeringWheel::fCentrePointCalib = 0.0f;
}

TEST_F(Wheel, TextsAtTheirPlacesAndValuesBoundedToSixteenBytes) {
    BringUp(Model::DualShock2);
    m_pWheel->OnInitialise(nullptr, 0);
    m_pWheel->OnRender2D(nullptr);
    Texts::Take();
    EXPECT_EQ(Texts::s_Drawn, (std::vector<std::string>{"200,200 Not Started", "200,230 Press Cross"}));
    Texts::s_Drawn.clear();
    m_pWheel->CurrentTest = CSteeringWheel::TEST_RIGHTSTEER;
    // Written out, this value has 39 digits before the point, while sixteen bytes hold 15
    // characters and the NUL.
    CSteeringWheel::fRightSteeringCalib = 3.0e38f; // far more digits than the text holds
    Frame({});
    m_pWheel->OnUpdate();
    EXPECT_LT(std::strlen(m_pWheel->sRightSteer), 16u);
    EXPECT_EQ(std::string(m_pWheel->sRightSteer).substr(0, 3), "300");
    m_pWheel->OnRender2D(nullptr);
    Texts::Take();
    ASSERT_EQ(Texts::s_Drawn.size(), 4u);
    EXPECT_EQ(Texts::s_Drawn[0], "200,200 Right Steering");
    EXPECT_EQ(Texts::s_Drawn[1], "200,230 Steer The Wheel As Far Right As You Can");
    EXPECT_EQ(Texts::s_Drawn[2], "200,246 Press Cross When Done");
    EXPECT_EQ(Texts::s_Drawn[3], "200,270 " + std::string(m_pWheel->sRightSteer));
    EXPECT_EQ(m_pWheel->OnMenuCommand(0, nullptr, 0), 1u);
}

} // namespace
