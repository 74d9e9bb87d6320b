// Names the player gives saves, from what the letter wheel offers to what the card folder keeps
// across runs. Every character the wheel offers is one the card takes in a name, and a name that
// looks like a temporary file (".kvtmp", "+", "~") or a folder's dots is a save like any other:
// saved, found again by the next run, and loaded.
#include "FolderSaves.h"

#include "Frontend/FEViewerState.h"

namespace kvtest {
namespace {

using SaveNames = FolderSaves;

TEST_F(SaveNames, TheWheelOffersOnlyCharactersTheCardTakesInAName) {
    for (int c = 1; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        SCOPED_TRACE(c);
        if (CheckLetterOk(ch)) EXPECT_TRUE(hw::mc::ValidName(std::string("A") + ch + "A"));
    }
    for (char refused : {'/', '\\', '*', '?'}) {
        EXPECT_FALSE(hw::mc::ValidName(std::string("A") + refused + "A")) << refused;
        EXPECT_FALSE(CheckLetterOk(refused)) << refused;
    }
}

struct Name {
    const char* text;
    bool bTypable; // every character is on the letter wheel
};

const Name kNames[] = {
    {".kvtmp", true}, {"A.kvtmp", true}, {"+A", true}, {"~A", true}, {"~", true}, {"+", true}, {".", true},
    {"..", true},     {" A ", true},     {"A\\B", false}, {"*A", false}, {"A?", false}, {"A/B", false},
};

TEST_F(SaveNames, EveryNameThePlayerCanTypeIsSavedFoundAgainAndLoaded) {
    for (const Name& n : kNames) {
        SCOPED_TRACE(std::string("\"") + n.text + "\"");
        bool bTypable = true;
        for (const char* p = n.text; *p; ++p) bTypable = bTypable && CheckLetterOk(*p);
        EXPECT_EQ(bTypable, n.bTypable);
        if (!bTypable) continue;

        const fs::path card = dir / "names";
        fs::remove_all(card);
        Restart(card);
        std::strcpy(Career.PlayerName, n.text);
        ASSERT_EQ(g_careerSaver.CreateCareer(n.text), mcOK);
        Record();
        Place(Layout(5, 3));
        ASSERT_EQ(g_trainingSaver.CreateReplay(n.text), mcOK);
        ASSERT_EQ(g_arenaSaver.CreateLayout(n.text), mcOK);
        // Saved again over a file of another size: the replacement's temporary names are no
        // player's.
        Place(Layout(9, 4));
        ASSERT_EQ(g_arenaSaver.CreateLayout(n.text), mcOK);

        const std::string log = Restart(card);
        EXPECT_EQ(log.find("removed"), std::string::npos) << log;
        MUDirectory careers[6] = {};
        ASSERT_EQ(g_careerSaver.GetCareerListing(careers, 6), 1u);
        EXPECT_STREQ(careers[0].dirName, n.text);
        EXPECT_EQ(g_careerSaver.GetCareerFileState(n.text), CareerSaver::FILE_SOUND);
        EXPECT_EQ(g_careerSaver.LoadCareer(n.text), mcOK);
        EXPECT_EQ(Listed(&TrainingRuns), std::vector<std::string>{n.text});
        EXPECT_EQ(g_trainingSaver.LoadReplay(n.text), mcOK);
        EXPECT_EQ(Listed(&Layouts), std::vector<std::string>{n.text});
        EXPECT_EQ(g_arenaSaver.LoadLayout(n.text), mcOK);
        EXPECT_EQ(PcBytes(card / kArenaFolder / (std::string("a-") + n.text)), kvsave::LayoutFile(Layout(9, 4)));
        NothingLeftOver(card);
    }
}

} // namespace
} // namespace kvtest
