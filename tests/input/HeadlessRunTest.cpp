// A headless run of the game with an input script: start-up brings the scripted pad through its
// set-up before the first tick, and every tick's pad service sees the script's frame for it.
#include <gtest/gtest.h>

#include <vector>

#include "System/Input.h"
#include "System/USBDevice.h"
#include "hw/padfeed.h"
#include "hw/padtest.h"
#include "system/SystemSupport.h"

namespace {

// What the pad service showed in one tick. The second test stores the pad's type in cross.
struct Tick {
    BOOL present;
    u8 cross;
    unsigned menu;
};
// The tick hooks capture nothing, so they pass their findings out through this global. Each test
// has to clear it before the run.
std::vector<Tick> g_ticks;

TEST(HeadlessRun, ScriptedPadIsReadyForTheFirstTickAndFollowsTheScript) {
    kvtest::TempDisc disc;
    kvtest::ResetConsole();
    hw::pad::Reset();
    hw::pad::ScriptError e;
    // Start-up polls the pad 60 times; the first tick sees frame 60.
    ASSERT_TRUE(hw::pad::LoadScriptText("0 1 plug dualshock2\n"
                                        "60 1 hold cross=120\n"
                                        "62 1 release cross\n"
                                        "63 1 pull\n",
                                        e));
    g_ticks.clear();
    CSystem::SetTickHook([](CSystem* pSystem) {
        _tagJOYPADSCAN scan;
        GetInput()->ReadPadData(&scan, PST_PAD1, 0);
        g_ticks.push_back({GetInput()->IsPresent(PST_PAD1), scan.iCross, GetMenuInput(PST_PAD1)});
        // Ends the game after the fifth tick. Without this the run would have no end of its own.
        if (g_ticks.size() == 5) pSystem->Exit(ERR_OK);
    });
    // Runs the whole game, ticks included, and returns after the hook has asked for the exit, so
    // the results can be checked right after it.
    ASSERT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);
    kvtest::ClearTickHook();
    kvtest::UnwindStates();

    ASSERT_EQ(g_ticks.size(), 5u);
    // Ticks 1 to 5 see pad frames 60 to 64. Cross is held at 60 and 61, released at 62, and the
    // pad is pulled at 63. The menu input reports the press in the first tick and not again while
    // the button stays down.
    const Tick expected[] = {{1, 120, MENU_SELECT}, {1, 120, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (size_t t = 0; t < 5; ++t) {
        EXPECT_EQ(g_ticks[t].present, expected[t].present) << "tick " << t + 1;
        EXPECT_EQ(g_ticks[t].cross, expected[t].cross) << "tick " << t + 1;
        EXPECT_EQ(g_ticks[t].menu, expected[t].menu) << "tick " << t + 1;
    }
    EXPECT_FALSE(hw::pad::PortOpen(0)) << "shut-down closed the port";
    // Drops the script, which would otherwise still drive the pad in a later test.
    hw::pad::Reset();
}

TEST(HeadlessRun, WithoutASourceNoPadIsConnected) {
    kvtest::TempDisc disc;
    kvtest::ResetConsole();
    hw::pad::Reset();
    g_ticks.clear();
    CSystem::SetTickHook([](CSystem* pSystem) {
        // Cleared first, so the type recorded below cannot be a leftover from the stack.
        PADSTATE st{};
        g_IGamepad->GetPadState(GAMEPAD1, &st);
        g_ticks.push_back({GetInput()->IsPresent(PST_PAD1), static_cast<u8>(st.type), GetMenuInput(PST_PAD1)});
        // One tick is enough, since no script or other source can change the pad later.
        pSystem->Exit(ERR_OK);
    });
    ASSERT_EQ(g_pSystem->Initialize(0, nullptr), ERR_OK);
    kvtest::ClearTickHook();
    ASSERT_EQ(g_ticks.size(), 1u);
    EXPECT_EQ(g_ticks[0].present, 0);
    EXPECT_EQ(g_ticks[0].cross, EPadType_NotConnected);
    EXPECT_EQ(g_ticks[0].menu, 0u);
}

} // namespace
