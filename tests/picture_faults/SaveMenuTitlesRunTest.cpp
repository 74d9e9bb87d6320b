// The card browser's title through the program, in the arena editor (data/scripts/ArenaEditor.txt
// on an empty card folder): SAVE LAYOUT and LOAD LAYOUT open the one browser screen, which must
// say what it saves or loads, as the menu item did, and not "SAVE REPLAY". The title is read off
// the screenshots where the save menu's layout and the drawn font put it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "app/MenuPicture.h"
#include "app/Screenshots.h"
#include "app/ShotPlan.h"
#include "fep/SampleMenus.h"

namespace {

using SaveMenuTitlesRun = kvtest::GameRunTest;

// The first tick at or after `from` whose stack is `states`, or -1.
int FirstTick(const std::vector<kvtest::TimedStack>& stacks, const std::string& states, int from = 0) {
    for (const kvtest::TimedStack& s : stacks)
        if (s.tick >= from && s.states == states) return s.tick;
    return -1;
}

TEST_F(SaveMenuTitlesRun, TheArenaEditorsSaveAndLoadAreTitledAfterTheLayout) {
    const std::string script = KV_SOURCE_DIR "/data/scripts/ArenaEditor.txt";
    const std::filesystem::path card = root / "card";
    std::filesystem::create_directories(card);
    kvtest::Child log = Run({"--card", card.string(), "--input", script, "--frames", "2450", "--log-states"});
    ASSERT_EQ(log.Wait(), 0) << log.Err();
    const std::vector<kvtest::TimedStack> stacks = kvtest::TimedStateStacks(log.Out());
    const std::string browser = "1 10101 7e 270402";
    const int save = FirstTick(stacks, browser);
    ASSERT_GE(save, 0) << log.Out();
    const int load = FirstTick(stacks, browser, FirstTick(stacks, "1 10101 7e", save));
    ASSERT_GT(load, save) << log.Out();

    // Well inside each browser, before SAVE and LOAD are pressed (40 ticks after it opens).
    const int shots[] = {save + 30, load + 30};
    for (const kvtest::ShotRun& plan : kvtest::PlanShots({shots[0], shots[1]})) {
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        kvtest::Child game = Run({"--card", card.string(), "--input", script, "--frames", std::to_string(plan.frames),
                                  "--screenshots", (root / "shots").string(), "--screenshot-every",
                                  std::to_string(plan.every)});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
    }
    auto shot = [&](int tick) {
        for (const kvtest::ShotRun& plan : kvtest::PlanShots({shots[0], shots[1]}))
            if (tick <= plan.frames && tick % plan.every == 0) return kvtest::ShotAt(root / "shots", tick, plan.every);
        return tsc::Image{};
    };
    using L = kvfep::SaveMenuLayout;
    const struct {
        int tick;
        const char16_t *title, *other;
    } browsers[] = {{shots[0], u"SAVE LAYOUT", u"SAVE REPLAY"}, {shots[1], u"LOAD LAYOUT", u"LOAD REPLAY"}};
    for (const auto& b : browsers) {
        SCOPED_TRACE("tick " + std::to_string(b.tick));
        const tsc::Image picture = shot(b.tick);
        EXPECT_TRUE(kvtest::ShowsText(picture, b.title, L::titleLeft, L::titleTop, L::titleRight, L::titleBottom));
        EXPECT_FALSE(kvtest::ShowsText(picture, b.other, L::titleLeft, L::titleTop, L::titleRight, L::titleBottom));
    }
}

} // namespace
