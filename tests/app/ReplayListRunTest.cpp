// The main menu's LOAD REPLAY list as the player sees it, headless: a career on the card with two
// London replays, one whole and one whose checksum is one off (the replay load refuses it), loaded
// and listed with data/scripts/LoadReplayList.txt. The list's buttons read off the screenshot
// where the main menu's layout and the drawn font put their names: the whole replay by its name,
// the damaged one by its name and " - DAMAGED", as a damaged career is listed; the files stay on
// the card as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Screenshots.h"
#include "TextCells.h"
#include "fep/SampleMenus.h"
#include "font/FontWriter.h"
#include "mc/CardImageWriter.h"
#include "saves/SaveFileWriter.h"
#include "frontend/TextPlacement.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

constexpr int kFrames = 800, kEvery = 10;

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReplayListRunTest : public kvtest::GameRunTest {};

TEST_F(ReplayListRunTest, ADamagedReplayIsListedWithItsNameMarkedDamaged) {
    const std::string folder = "BESLES-12345CULO";
    kvsave::CareerRecord record;
    record.name = "ULO";
    hw::mc::CardFile career = kvmc::File("Career", 0);
    career.data = kvsave::CareerFile(record);
    const std::vector<uint8_t> stream(4096, 0x21);
    hw::mc::CardFile whole = kvmc::File("rLondon - ACE", 0), damaged = kvmc::File("rLondon - BAD", 0);
    whole.data = kvsave::ReplayFile(0, 0, stream);
    damaged.data = kvsave::ReplayFile(0, 0, stream, kvsave::ReplayDamage::ChecksumOffByOne);
    const hw::mc::CardImage card = kvmc::SaveFolderCard(folder, "career.ico", {career, whole, damaged});
    std::string error;
    ASSERT_TRUE(hw::mc::WriteCardFolder((root / "card").string(), card, error)) << error;

    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/LoadReplayList.txt";
    Child game = Run({"--card", (root / "card").string(), "--input", script, "--frames", std::to_string(kFrames),
                      "--screenshots", (root / "shots").string(), "--screenshot-every", std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();

    const tsc::Image shot = kvtest::ShotAt(root / "shots", kFrames - kEvery, kEvery);
    const kvfont::FontDesc font = kvfont::DrawnFont(2);
    using L = kvfep::CardFileLayout;
    using M = kvfep::MenuLayout;
    auto identity = [](float y) { return int(y); };
    // How clearly a text reads in file button i's box, centred as the library centres it.
    auto reads = [&](const std::u16string& text, int i) {
        const int top = L::y + i * L::step;
        const kvtest::Cells c = kvtest::ReadCells(shot, font, kvtest::PlaceText(font, text, M::x, top, M::x + M::w, top + M::h, 2, 1.0f),
                                                  identity);
        return c.dark > 0 && c.lit > 0 && c.contrastMin >= 40;
    };
    EXPECT_TRUE(reads(u"ACE", 0));
    EXPECT_FALSE(reads(u"ACE - DAMAGED", 0)) << "a whole replay is not marked";
    EXPECT_TRUE(reads(u"BAD - DAMAGED", 1));
    EXPECT_FALSE(reads(u"BAD", 1)) << "the damaged replay's name alone";

    // Listing read both files and changed neither.
    EXPECT_EQ(ReadAll(root / "card" / folder / "rLondon - ACE"), whole.data);
    EXPECT_EQ(ReadAll(root / "card" / folder / "rLondon - BAD"), damaged.data);
}

} // namespace
