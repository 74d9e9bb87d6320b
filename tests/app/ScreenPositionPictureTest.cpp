// OPTIONS, SCREEN: "MOVE THE PICTURE" moves the whole displayed picture 12 pixels a press, black
// where it uncovers the screen, and the place is kept in the options file: the pad script
// ScreenPositionSaved.txt moves it 36 pixels left and 24 up and saves the options; the main menu
// before, after, and at the next start on the same card, read off the screenshots.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GameRun.h"
#include "Screenshots.h"

namespace {

using kvtest::Child;

constexpr int kEvery = 20;
constexpr int kMenuTick = 200;   // the main menu before the script's first press
constexpr int kSavedTick = 960;  // the main menu again, after the options were saved
constexpr int kNextTick = 400;   // the main menu of the next start, which loads the options first
constexpr int kMovedX = -36, kMovedY = -24;

// "" when `moved` is `still` shifted by (dx, dy) with black where nothing is shown, else the first
// pixel that is not.
std::string FirstNotMoved(const tsc::Image& still, const tsc::Image& moved, int dx, int dy) {
    if (still.width != 640 || still.height != 512 || moved.width != 640 || moved.height != 512) return "not 640 x 512";
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 640; ++x) {
            const int sx = x - dx, sy = y - dy;
            const bool shown = sx >= 0 && sx < 640 && sy >= 0 && sy < 512;
            const uint32_t want = shown ? still.At(uint32_t(sx), uint32_t(sy)) : moved.At(0, 0) & 0xFF000000u;
            const uint32_t got = moved.At(uint32_t(x), uint32_t(y));
            if (got != want)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got) + ", expected " +
                       std::to_string(want) + (shown ? "" : " (black)");
        }
    return "";
}

class ScreenPositionPicture : public kvtest::GameRunTest {};

TEST_F(ScreenPositionPicture, MoveThePictureMovesTheMenusAndTheNextStartKeepsThePlace) {
    const std::string card = (root / "card").string(), shots = (root / "shots").string(), again = (root / "again").string();
    std::filesystem::create_directories(card);
    Child game = Run({"--card", card, "--input", KV_SOURCE_DIR "/data/scripts/ScreenPositionSaved.txt", "--frames",
                      std::to_string(kSavedTick), "--screenshots", shots, "--screenshot-every", std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const tsc::Image menu = kvtest::ShotAt(shots, kMenuTick, kEvery);
    const tsc::Image saved = kvtest::ShotAt(shots, kSavedTick, kEvery);
    // The menu's own picture reaches the right edge and the display's last line (510: row 511 is
    // below the 511 lines it shows), so the move is seen there.
    ASSERT_FALSE(menu.pixels.empty());
    ASSERT_NE(menu.At(639, 510) & 0xFFFFFF, 0u);
    EXPECT_EQ(FirstNotMoved(menu, saved, kMovedX, kMovedY), "");
    EXPECT_EQ(saved.At(639, 510) & 0xFFFFFF, 0u);
    EXPECT_EQ(saved.At(0, 486), menu.At(36, 510));

    // The next start on the card loads the options: its main menu is where the player put it.
    const std::filesystem::path plugOnly = root / "plug.txt";
    std::ofstream(plugOnly) << "0 1 plug dualshock2\n";
    Child next = Run({"--card", card, "--input", plugOnly.string(), "--frames", std::to_string(kNextTick), "--screenshots",
                      again, "--screenshot-every", std::to_string(kEvery)});
    ASSERT_EQ(next.Wait(), 0) << next.Err();
    EXPECT_EQ(FirstNotMoved(menu, kvtest::ShotAt(again, kNextTick, kEvery), kMovedX, kMovedY), "");
}

} // namespace
