// The pad service: scans from the first pad, menu input with auto-repeat, usable pads, the
// replay switch and merging.
#include "PadFixture.h"

#include <cstring>

namespace {

using namespace hw::pad;
using kvtest::Held;
using kvtest::PadTest;

class Input : public PadTest {};

// The axis is stick / 128 less a dead zone of 0.2, scaled by 1.25 so that full travel still
// reaches 1.0. 127 gives (0.9921875 - 0.2) x 1.25 = 0.990234375; 25 / 128 = 0.195 falls inside the
// dead zone, 26 / 128 = 0.203 just leaves it.
TEST(StickAxis, DeadZoneAndScale) {
    struct Case {
        int stick;
        float axis;
    } cases[] = {
        {-128, -1.0f}, {127, 0.990234375f}, {25, 0.0f}, {-25, 0.0f}, {0, 0.0f}, {26, (26 / 128.0f - 0.2f) * 1.25f},
    };
    for (const Case& c : cases) EXPECT_EQ(StickToAxis(static_cast<s8>(c.stick)), c.axis) << c.stick;
}

TEST_F(Input, ScanTakesTheFirstPadWithPressEdgesForStartAndSelect) {
    PadInput in = Held({{kCross, 200}, {kL2, 3}, {kStart, 1}, {kLeft, 90}});
    in.lx = 0;   // -128: full left
    in.ly = 255; // +127: down is positive
    BringUp(Model::DualShock2, in);
    Frame(in);
    _tagJOYPADSCAN s;
    GetInput()->ReadPadData(&s, PST_PAD1, 0);
    EXPECT_EQ(s.iCross, 200);
    EXPECT_EQ(s.iL2, 3);
    EXPECT_EQ(s.iLeft, 90);
    EXPECT_EQ(s.fAnalogueLeftX, -1.0f);
    EXPECT_EQ(s.fAnalogueLeftY, 0.990234375f);
    EXPECT_EQ(s.bStart, 0) << "Start was already down before this frame";

    // One frame with nothing held makes the next Start a new press; the edge then lasts a single
    // frame, however long the button stays down.
    Frame({});
    Frame(in);
    GetInput()->ReadPadData(&s, PST_PAD1, 0);
    EXPECT_EQ(s.bStart, 1);
    Frame(in);
    GetInput()->ReadPadData(&s, PST_PAD1, 0);
    EXPECT_EQ(s.bStart, 0);

    // The scan still holds the values read above, so an empty pad has to overwrite the whole
    // structure, not just skip the read.
    GetInput()->ReadPadData(&s, PST_EMPTY, 0);
    _tagJOYPADSCAN zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

TEST_F(Input, OnlyAPadInPressureModeIsUsable) {
    struct Case {
        Model model;
        BOOL present;
    } cases[] = {{Model::None, 0}, {Model::Digital, 0}, {Model::DualShock, 0}, {Model::DualShock2, 1}};
    for (const Case& c : cases) {
        // GoogleTest calls SetUp and TearDown once per test, so the loop calls them itself to give
        // each model newly made devices and a reset pad library.
        SetUp();
        BringUp(c.model);
        Frame(Held({{kCross, 255}}));
        EXPECT_EQ(GetInput()->IsPresent(PST_PAD1), c.present) << static_cast<int>(c.model);
        EXPECT_EQ(GetInput()->IsAnalogue(PST_PAD1), c.present);
        EXPECT_FALSE(GetInput()->IsPresent(PST_EMPTY));
        _tagJOYPADSCAN s;
        GetInput()->ReadPadData(&s, PST_PAD1, 0);
        EXPECT_EQ(s.iCross, c.present ? 255 : 0);
        EXPECT_EQ(GetMenuInput(PST_PAD1), c.present ? unsigned(MENU_SELECT) : 0u);
        TearDown();
    }
}

TEST(IsValidPadTest, OnlyPressurePadsAndWheels) {
    for (int t = EPadType_NotConnected; t <= EPadType_NetworkDevice; ++t) {
        PADSTATE st{0, static_cast<EPadType>(t)};
        int expected = t == EPadType_DualShock2 || t == EPadType_LogitechPS2Wheel ? 1 : t == 0 ? 0 : -1;
        EXPECT_EQ(IsValidPad(st), expected) << t;
    }
}

// Frames (1-based) on which a held button gives a menu press, over n frames.
std::vector<int> MenuPresses(kvtest::PadTest& t, Button b, uint8_t pressure, unsigned bit, int n) {
    // Frame is a protected member, so this free function sets the port input and runs the update
    // itself. The menu word is read once per update, which keeps frame numbers and reads in step.
    std::vector<int> frames;
    for (int f = 1; f <= n; ++f) {
        hw::pad::SetPortInput(0, Held({{b, pressure}}));
        g_IGamepad->Update();
        if (GetMenuInput(PST_PAD1) & bit) frames.push_back(f);
    }
    return frames;
}

TEST_F(Input, MenuButtonsRepeatFasterWhenPressedHarder) {
    BringUp(Model::DualShock2);
    Frame({});
    // The press shows on frame 1, then nothing for 29 frames. From frame 31 the pressure sets the
    // gap: (258 - 255) / 25 + 1 = 1 in whole numbers, so a full press repeats on every frame.
    std::vector<int> full = MenuPresses(*this, kCircle, 255, MENU_RESERVED2, 40);
    std::vector<int> expected = {1};
    for (int f = 31; f <= 40; ++f) expected.push_back(f);
    EXPECT_EQ(full, expected);

    Frame({});
    EXPECT_EQ(MenuPresses(*this, kDown, 100, MENU_DOWN, 45), (std::vector<int>{1, 31, 37, 43}));
    Frame({});
    // (258 - 200) / 25 + 1 = 3 frames.
    EXPECT_EQ(MenuPresses(*this, kRight, 200, MENU_NEXT, 37), (std::vector<int>{1, 31, 34, 37}));

    for (auto [b, bit] : {std::pair{kCross, MENU_SELECT}, {kTriangle, MENU_CANCEL}, {kStart, MENU_START}}) {
        Frame({});
        EXPECT_EQ(MenuPresses(*this, b, 255, bit, 60), std::vector<int>{1}) << "never repeats";
    }
}

TEST_F(Input, MenuWordBitsPerButton) {
    BringUp(Model::DualShock2);
    struct Case {
        Button b;
        unsigned bit;
    } cases[] = {{kCross, MENU_SELECT}, {kTriangle, MENU_CANCEL}, {kSquare, MENU_RESERVED1}, {kCircle, MENU_RESERVED2},
                 {kUp, MENU_UP},        {kDown, MENU_DOWN},       {kLeft, MENU_PREVIOUS},    {kRight, MENU_NEXT},
                 {kStart, MENU_START},  {kSelect, 0},             {kL1, 0}};
    for (const Case& c : cases) {
        // An empty frame and a menu read with nothing held make the button below a new press. The
        // whole word is compared, so a stray extra bit fails too.
        Frame({});
        GetMenuInput(PST_PAD1);
        Frame(Held({{c.b, 255}}));
        EXPECT_EQ(GetMenuInput(PST_EMPTY), c.bit) << "the argument is not used; button " << int(c.b);
    }
}

TEST_F(Input, ReplaySwitchChangesAtTheNextFrame) {
    BringUp(Model::DualShock2);
    EXPECT_EQ(ReplaysEnabled(), 0u);
    // EnableReplays returns the switch still in force, not the value asked for. The request waits
    // for FrameUpdate, so asking twice before it gives 0 both times.
    EXPECT_EQ(EnableReplays(1), 0u);
    EXPECT_EQ(ReplaysEnabled(), 0u);
    EXPECT_EQ(EnableReplays(1), 0u);
    GetInput()->FrameUpdate();
    EXPECT_EQ(ReplaysEnabled(), 1u);
    GetInput()->FrameUpdate();
    EXPECT_EQ(ReplaysEnabled(), 1u) << "no request pending: the switch stays";
    EXPECT_EQ(EnableReplays(0), 1u);
    GetInput()->FrameUpdate();
    EXPECT_EQ(ReplaysEnabled(), 0u);
}

TEST(MergeScans, AxesClampAndPressuresSaturate) {
    _tagJOYPADSCAN a{}, b{}, out;
    // Fields are added and then held to their range: 0.8 + 0.7 = 1.5 becomes 1.0, 0.25 - 0.5 stays
    // -0.25, and 200 + 100 = 300 becomes 255. Start is set although only one scan has it.
    a.fAnalogueLeftX = 0.8f, b.fAnalogueLeftX = 0.7f;
    a.fAnalogueRightY = -0.8f, b.fAnalogueRightY = -0.7f;
    a.fAnalogueLeftY = 0.25f, b.fAnalogueLeftY = -0.5f;
    a.iR2 = 200, b.iR2 = 100;
    a.iCross = 20, b.iCross = 30;
    b.bStart = 1;
    EXPECT_EQ(CInput::MergePadScans(&out, &a, &b), 1);
    EXPECT_EQ(out.fAnalogueLeftX, 1.0f);
    EXPECT_EQ(out.fAnalogueRightY, -1.0f);
    EXPECT_EQ(out.fAnalogueLeftY, -0.25f);
    EXPECT_EQ(out.iR2, 255);
    EXPECT_EQ(out.iCross, 50);
    EXPECT_EQ(out.bStart, 1);
    EXPECT_EQ(out.bSelect, 0);
}

} // namespace
