// TRAILER before any career, through the whole program (data/scripts/TrailerWithoutCareer.txt on
// an empty card folder): the trailer state finds no career to take the film's clips from and ends,
// and the menus come back on the screen that says so, its text read off the picture where the
// main-menu project and the drawn font put it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/Screenshots.h"
#include "app/TextCells.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"
#include "frontend/TextPlacement.h"

namespace {

class TrailerNoticeRun : public kvtest::GameRunTest {};

TEST_F(TrailerNoticeRun, WithoutACareerTheMenusSayTheTrailerNeedsOne) {
    constexpr int kShot = 400; // the trailer state is over by tick 300, OK is pressed after 600
    const std::filesystem::path card = root / "card";
    std::filesystem::create_directories(card);
    kvtest::Child game = Run({"--card", card.string(), "--input",
                              std::string(KV_SOURCE_DIR) + "/data/scripts/TrailerWithoutCareer.txt", "--frames",
                              std::to_string(kShot), "--log-states", "--screenshots", (root / "shots").string(),
                              "--screenshot-every", std::to_string(kShot)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    kvtest::ExpectInOrder(game.Out(), {": 1 90\n", ": 1 27fb", "CTrailerState: no career on the card to take the film's clips from",
                                       "CTrailerState: 0 of the film's", ": 1 90\n"});
    // Without a career the card is not asked for a trailer, so no load of one is said to fail.
    EXPECT_EQ(game.Out().find("could not load the trailer"), std::string::npos) << game.Out();

    const kvfep::Project p = kvfep::MainMenuProject();
    const kvfep::Screen* screen = nullptr;
    for (const kvfep::Screen& s : p.screens)
        if (s.label == "TRNC") screen = &s;
    ASSERT_NE(screen, nullptr);
    const kvfep::Icon& message = screen->icons.at(0);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    const std::vector<kvtest::PlacedGlyph> glyphs =
        kvtest::PlaceText(font, p.texts.at(message.textNumber), message.points[0][0], message.points[0][1],
                          message.points[3][0], message.points[3][1], message.align, message.scaleX);
    const tsc::Image shot = kvtest::ShotAt(root / "shots", kShot, kShot);
    const kvtest::Cells c = kvtest::ReadCells(shot, font, glyphs, [](float y) { return int(y); });
    EXPECT_GT(c.dark, 0);
    EXPECT_GE(c.contrastMin, 100) << "the notice's screen is not up";
}

} // namespace
