// The window's input without a display (SDL's dummy video driver): key events pushed into SDL's
// queue, as the keyboard sends them, and a virtual game controller reach the pad of port 1 by
// the key map; the key map's names are all SDL's, each pad control bound once.
#include "backend/KeyMap.h"
#include "backend/Window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using hw::pad::PadInput;

std::string Show(const PadInput& in) {
    std::string s = "sticks " + std::to_string(in.lx) + " " + std::to_string(in.ly) + " " + std::to_string(in.rx) +
                    " " + std::to_string(in.ry) + ", pressures";
    for (uint8_t p : in.pressure) s += " " + std::to_string(p);
    return s;
}

bool Same(const PadInput& a, const PadInput& b) {
    return a.pressure == b.pressure && a.lx == b.lx && a.ly == b.ly && a.rx == b.rx && a.ry == b.ry;
}

PadInput Pressed(hw::pad::Button button, uint8_t pressure = 255) {
    PadInput in;
    in.pressure[button] = pressure;
    return in;
}

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy window never has the keyboard's focus, without which SDL holds back what
        // controllers do.
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ASSERT_TRUE(backend::WindowOpen("window input test", 64, 32));
    }
    void TearDown() override {
        if (m_virtual) SDL_JoystickClose(m_virtual);
        backend::WindowClose();
    }

    static void Push(const SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1) << SDL_GetError(); }
    static void Key(const char* name, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_GetScancodeFromName(name);
        ASSERT_NE(e.key.keysym.scancode, SDL_SCANCODE_UNKNOWN) << name;
        Push(e);
    }
    // One read of the pad by the game: its pad frame moves on.
    PadInput Pump() {
        EXPECT_TRUE(backend::WindowPump(++m_frame));
        return backend::WindowPadInput();
    }

    // A virtual controller with the standard layout: its axes and buttons are numbered as SDL
    // numbers a game controller's.
    void AttachController() {
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        m_index = index;
        m_virtual = SDL_JoystickOpen(index);
        ASSERT_NE(m_virtual, nullptr) << SDL_GetError();
        // Triggers rest at the bottom of the raw range.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        Pump();
    }
    void DetachController() {
        SDL_JoystickClose(m_virtual);
        m_virtual = nullptr;
        ASSERT_EQ(SDL_JoystickDetachVirtual(m_index), 0) << SDL_GetError();
    }
    void Axis(SDL_GameControllerAxis a, int16_t v) { ASSERT_EQ(SDL_JoystickSetVirtualAxis(m_virtual, a, v), 0); }
    void Button(SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(m_virtual, b, down ? 1 : 0), 0);
    }

    uint64_t m_frame = 0;
    SDL_Joystick* m_virtual = nullptr;
    int m_index = -1;
};

TEST(KeyMap, EveryNameIsSdlsAndEachPadControlHasOneKeyOfItsOwn) {
    std::set<hw::pad::Button> buttons;
    std::set<SDL_Scancode> keys = {SDL_GetScancodeFromName(backend::kCloseKey)};
    ASSERT_NE(*keys.begin(), SDL_SCANCODE_UNKNOWN);
    auto key = [&](const char* name) {
        const SDL_Scancode k = SDL_GetScancodeFromName(name);
        EXPECT_NE(k, SDL_SCANCODE_UNKNOWN) << name;
        EXPECT_TRUE(keys.insert(k).second) << name << " is bound twice";
    };
    for (const backend::ButtonKey& b : backend::ButtonKeys()) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(buttons.insert(b.button).second) << "bound twice";
        key(b.key);
        EXPECT_TRUE(SDL_GameControllerGetButtonFromString(b.control) != SDL_CONTROLLER_BUTTON_INVALID ||
                    SDL_GameControllerGetAxisFromString(b.control) != SDL_CONTROLLER_AXIS_INVALID)
            << b.control;
    }
    EXPECT_EQ(buttons.size(), size_t(hw::pad::kButtons)) << "every pad button has a key";
    std::vector<uint8_t PadInput::*> axes;
    for (const backend::StickKeys& s : backend::StickKeyMap()) {
        SCOPED_TRACE(s.name);
        for (const char* k : {s.up, s.left, s.down, s.right}) key(k);
        for (const char* a : {s.xAxis, s.yAxis}) EXPECT_NE(SDL_GameControllerGetAxisFromString(a), SDL_CONTROLLER_AXIS_INVALID) << a;
        for (uint8_t PadInput::*axis : {s.x, s.y}) {
            EXPECT_EQ(std::count(axes.begin(), axes.end(), axis), 0) << "an axis bound twice";
            axes.push_back(axis);
        }
    }
    EXPECT_EQ(axes.size(), 4u) << "both sticks, both axes";
}

TEST_F(WindowInput, EachButtonKeyPressesItsButtonFullyUntilLetGo) {
    for (const backend::ButtonKey& b : backend::ButtonKeys()) {
        SCOPED_TRACE(b.name);
        Key(b.key, true);
        PadInput in = Pump();
        EXPECT_TRUE(Same(in, Pressed(b.button))) << Show(in);
        // Held keys repeat their key-down: nothing changes.
        Key(b.key, true);
        in = Pump();
        EXPECT_TRUE(Same(in, Pressed(b.button))) << Show(in);
        Key(b.key, false);
        in = Pump();
        EXPECT_TRUE(Same(in, PadInput{})) << Show(in);
    }
}

TEST_F(WindowInput, StickKeysPushTheirStickFullyAndOppositeKeysCancel) {
    struct Case {
        std::vector<const char*> held;
        uint8_t lx, ly, rx, ry;
    };
    const Case cases[] = {
        {{"J"}, 0, 128, 128, 128},          {{"L"}, 255, 128, 128, 128},      {{"I"}, 128, 0, 128, 128},
        {{"K"}, 128, 255, 128, 128},        {{"Delete"}, 128, 128, 0, 128},   {{"PageDown"}, 128, 128, 255, 128},
        {{"Home"}, 128, 128, 128, 0},       {{"End"}, 128, 128, 128, 255},    {{"J", "L"}, 128, 128, 128, 128},
        {{"L", "I", "End"}, 255, 0, 128, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.size() == 1 ? c.held[0] : std::string(c.held[0]) + " with others");
        for (const char* k : c.held) Key(k, true);
        PadInput in = Pump();
        PadInput want;
        want.lx = c.lx, want.ly = c.ly, want.rx = c.rx, want.ry = c.ry;
        EXPECT_TRUE(Same(in, want)) << Show(in);
        for (const char* k : c.held) Key(k, false);
        in = Pump();
        EXPECT_TRUE(Same(in, PadInput{})) << "let go, the stick is back at rest: " << Show(in);
    }
}

TEST_F(WindowInput, KeysHeldWhenTheWindowLosesTheKeyboardAreLetGo) {
    Key("X", true);
    Key("J", true);
    ASSERT_EQ(Pump().pressure[hw::pad::kCross], 255);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    const PadInput in = Pump();
    EXPECT_TRUE(Same(in, PadInput{})) << Show(in);
}

TEST_F(WindowInput, EveryPressReachesThePadHoweverShortAndInTheOrderTyped) {
    struct Read {
        uint64_t frame; // the game's pad frame at the pump; the same frame again: it has not read
        uint8_t cross, circle;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> typed; // all before the first pump
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"a tap between two reads", {{"X", true}, {"X", false}}, {{1, 255, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"two taps while the game was busy", {{"X", true}, {"X", false}, {"X", true}, {"X", false}},
         {{1, 255, 0}, {2, 0, 0}, {3, 255, 0}, {4, 0, 0}, {5, 0, 0}}},
        {"a key pressed after a tap comes after it", {{"X", true}, {"X", false}, {"C", true}}, {{1, 255, 0}, {2, 0, 255}}},
        {"a key pressed during a tap comes with it", {{"X", true}, {"C", true}, {"X", false}}, {{1, 255, 255}, {2, 0, 255}}},
        {"a tap the game has not read yet", {{"X", true}, {"X", false}}, {{1, 255, 0}, {1, 255, 0}, {2, 0, 0}}},
        {"a held key's repeats", {{"X", true}, {"X", true}, {"X", false}}, {{1, 255, 0}, {2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend::WindowClose();
        ASSERT_TRUE(backend::WindowOpen("window input test", 64, 32));
        for (const auto& [key, down] : c.typed) Key(key, down);
        for (const Read& r : c.reads) {
            SCOPED_TRACE("pad frame " + std::to_string(r.frame));
            ASSERT_TRUE(backend::WindowPump(r.frame));
            const PadInput in = backend::WindowPadInput();
            EXPECT_EQ(in.pressure[hw::pad::kCross], r.cross);
            EXPECT_EQ(in.pressure[hw::pad::kCircle], r.circle);
        }
    }
}

TEST_F(WindowInput, EscapeOrClosingTheWindowAsksToStopAndNoOtherKeyDoes) {
    Key("Return", true);
    EXPECT_TRUE(backend::WindowPump(0));
    Key(backend::kCloseKey, true);
    EXPECT_FALSE(backend::WindowPump(0));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_FALSE(backend::WindowPump(0));
}

TEST_F(WindowInput, AKeyScriptTypesEachKeyAtItsPadFrame) {
    backend::WindowSetKeyScript({{100, "X", true}, {101, "X", false}, {103, "Escape", true}});
    struct Step {
        uint64_t frame;
        uint8_t cross;
        bool open;
    };
    // Pumping twice at one frame types nothing twice; a frame skipped still gets its keys.
    const Step steps[] = {{99, 0, true}, {100, 255, true}, {100, 255, true}, {101, 0, true}, {102, 0, true}, {110, 0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        EXPECT_EQ(backend::WindowPump(s.frame), s.open);
        EXPECT_EQ(backend::WindowPadInput().pressure[hw::pad::kCross], s.cross);
    }
}

TEST_F(WindowInput, TheFirstControllerPlaysBesideTheKeyboard) {
    AttachController();
    if (SDL_NumJoysticks() > 1) GTEST_SKIP() << "a real controller is plugged in and plays first";
    // Every button of the map, pressed on the controller alone.
    for (const backend::ButtonKey& b : backend::ButtonKeys()) {
        const SDL_GameControllerButton cb = SDL_GameControllerGetButtonFromString(b.control);
        if (cb == SDL_CONTROLLER_BUTTON_INVALID) continue;
        SCOPED_TRACE(b.name);
        Button(cb, true);
        PadInput in = Pump();
        EXPECT_TRUE(Same(in, Pressed(b.button))) << Show(in);
        Button(cb, false);
        in = Pump();
        EXPECT_TRUE(Same(in, PadInput{})) << Show(in);
    }
    // Triggers give the pressure they are pulled to (raw -32768 is at rest, 32767 fully pulled);
    // a trigger resting a little above the bottom presses nothing.
    struct Pull {
        int16_t raw;
        int pressure;
    };
    for (const Pull& p : {Pull{-32768, 0}, Pull{-31768, 0}, Pull{0, 128}, Pull{32767, 255}}) {
        SCOPED_TRACE(p.raw);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, p.raw);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, p.raw);
        const PadInput in = Pump();
        EXPECT_NEAR(in.pressure[hw::pad::kR2], p.pressure, 1);
        EXPECT_EQ(in.pressure[hw::pad::kL2], in.pressure[hw::pad::kR2]);
    }
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    // Sticks: full left and up are 0, full right and down 255, the centre 128.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    PadInput in = Pump();
    EXPECT_EQ(in.lx, 0);
    EXPECT_EQ(in.ly, 255);
    EXPECT_EQ(in.rx, 128);
    EXPECT_EQ(in.ry, 0);
    EXPECT_EQ(in.pressure[hw::pad::kR2], 255);

    // The keyboard plays at the same time: a stick key overrides the controller's stick on its
    // axis only, and a key with the trigger pulled halfway presses fully.
    Key("L", true);
    Key("1", true);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    in = Pump();
    EXPECT_EQ(in.lx, 255);
    EXPECT_EQ(in.ly, 255);
    EXPECT_EQ(in.pressure[hw::pad::kL2], 255);
    Key("L", false);
    Key("1", false);

    // Pulled out, the controller no longer plays; the keyboard still does.
    DetachController();
    Key("Z", true);
    in = Pump();
    EXPECT_TRUE(Same(in, Pressed(hw::pad::kSquare))) << Show(in);
}

} // namespace
