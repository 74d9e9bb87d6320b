// The whole game on a copy of the sample disc with one file removed from its archive or damaged:
// the run stops with exit 1 and a line that names the file and the loader's reason, within a
// second of the game state whose load found it, rather than waiting on a loading screen or a menu
// for ever, playing a scene with pieces missing, or playing on in silence. A file the game can do
// without is named once in the log, and the run goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "saves/SaveFileWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Changes one file's bytes; a change that empties the optional removes the file.
using Damage = std::function<void(Bytes&, bool& keep)>;

Damage Remove() {
    return [](Bytes&, bool& keep) { keep = false; };
}
Damage CutTo(size_t size) {
    return [size](Bytes& b, bool&) { b.resize(size); };
}
Damage Put32(size_t at, uint32_t value) {
    return [at, value](Bytes& b, bool&) { std::memcpy(b.data() + at, &value, 4); };
}
Damage Put(size_t at, const char* text) {
    return [at, text](Bytes& b, bool&) { std::memcpy(b.data() + at, text, std::strlen(text)); };
}

// How far the run goes: the first London stunt played directly, the same stunt paused, the main
// menu's stunt to its score screen, or start-up (card check, licence movie, main menu).
enum class Play { Stunt, PauseMenu, ScoreScreen, StartUp };

struct Case {
    const char* name;   // the test's name
    const char* file;   // as the archive stores it
    Damage damage;
    const char* error;  // the program's last words on its error stream ("" for a file the game can do without)
    const char* log;    // a line the game's log holds ("" for none); once, for a file the game can do without
    const char* alsoRemoved = ""; // another file the disc goes without
    Play play = Play::Stunt;
    bool damagedOptions = false; // the card holds an options file whose checksum fails
    // The tick by which the run has stopped: a second (50 ticks) after the tick at which the game
    // first loads the file in a run on the sound disc (0: not checked).
    long stopsBy = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The main menu's stunt would never consult the pool file (its mission id is 1), so every run
// plays the first London stunt through the game's own states.
class ContentFaultTest : public kvtest::GameRunTest, public ::testing::WithParamInterface<Case> {
protected:
    void DamageArchive(const Case& c) {
        const auto path = root / "disc" / "KESTRAVA.IMG";
        Bytes image;
        std::string error;
        ASSERT_TRUE(kvarchive::ReadImage(path, image, error)) << error;
        kvarchive::Directory directory;
        ASSERT_TRUE(kvarchive::ReadDirectory(image.data(), image.size(), directory));
        std::vector<kvarchive::Entry> entries;
        bool found = false;
        for (const kvarchive::DirectoryEntry& e : directory.entries) {
            ASSERT_TRUE(e.usable) << e.name;
            const auto from = image.begin() + std::ptrdiff_t(size_t{e.sector} * 2048);
            kvarchive::Entry entry{e.name, Bytes(from, from + std::ptrdiff_t(e.size))};
            bool keep = true;
            if (e.name == c.file) {
                found = true;
                c.damage(entry.data, keep);
            }
            if (e.name == c.alsoRemoved) keep = false;
            if (keep) entries.push_back(std::move(entry));
        }
        ASSERT_TRUE(found) << c.file << " is not on the sample disc";
        ASSERT_TRUE(kvarchive::BuildArchive(entries, {}, image, error)) << error;
        ASSERT_TRUE(kvarchive::WriteFile(path, image, error)) << error;
    }
};

// The sample disc's save folders are named "BESLES-12345" + suffix.
void WriteCardWithDamagedOptions(const std::filesystem::path& folder) {
    hw::mc::CardFile config = kvmc::File("Config", 0);
    config.data = kvsave::ConfigFile(kvsave::ConfigRecord{});
    config.data[config.data.size() / 2] ^= 0x5A;
    const hw::mc::CardImage card = kvmc::SaveFolderCard("BESLES-12345KVCONFIG", "config.ico", {config});
    std::string error;
    ASSERT_TRUE(hw::mc::WriteCardFolder(folder.string(), card, error)) << error;
}

std::vector<std::string> RunFor(Play play, const std::filesystem::path& card) {
    const std::string scripts = std::string(KV_SOURCE_DIR) + "/data/scripts/";
    switch (play) {
    case Play::Stunt: return {"--mission", "London/stunt1.mps", "--frames", "700", "--log-states"};
    // The pause comes at tick 545.
    case Play::PauseMenu:
        return {"--mission", "London/stunt1.mps", "--input", scripts + "PauseMenu.txt", "--frames", "700", "--log-states"};
    // After its fly-by the stunt fails, and the score screen comes up at tick 1001.
    case Play::ScoreScreen:
        return {"--card", card.string(), "--input", scripts + "MainMenuToScoreScreen.txt", "--frames", "1403", "--log-states"};
    // Left alone, the card check and the licence movie end well within these ticks, and the main
    // menu has come up.
    case Play::StartUp: return {"--card", card.string(), "--frames", "500", "--log-states"};
    }
    return {};
}

TEST_P(ContentFaultTest, TheRunStopsWithExit1NamingTheFileAndTheReason) {
    const Case& c = GetParam();
    DamageArchive(c);
    std::filesystem::create_directories(root / "card");
    if (c.damagedOptions) WriteCardWithDamagedOptions(root / "card");
    kvtest::Child game = Run(RunFor(c.play, root / "card"));
    ASSERT_TRUE(game.Started());
    const int status = game.Wait();
    const std::string out = game.Out(), err = game.Err();
    if (!*c.error) {
        // A file the game can do without: named once, and the run goes on to its end.
        EXPECT_EQ(status, 0) << err;
        const size_t at = out.find(c.log);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(c.log, at + 1), std::string::npos) << "said once";
        EXPECT_EQ(err.find("content fault"), std::string::npos) << err;
        return;
    }
    EXPECT_EQ(status, 1) << err;
    // The program's last line: "kestrava: start-up failed ..." or "kestrava: stopped after N ticks: ...".
    const std::string last = err.substr(err.size() > 1 ? err.rfind('\n', err.size() - 2) + 1 : 0);
    EXPECT_TRUE(last.ends_with(c.error)) << err;
    const bool startUp = std::strstr(c.error, "start-up") != nullptr;
    EXPECT_TRUE(last.starts_with(startUp ? "kestrava: " : "kestrava: stopped after ")) << err;
    EXPECT_EQ(out.find("Program completed"), std::string::npos);
    if (c.play == Play::Stunt) {
        EXPECT_EQ(out.find(": 1 141179 700001"), std::string::npos) << "the stunt is never played";
    }
    if (*c.log) {
        EXPECT_NE(out.find(c.log), std::string::npos) << out;
    }
    if (c.stopsBy) {
        EXPECT_LE(std::atol(last.c_str() + std::strlen("kestrava: stopped after ")), c.stopsBy) << err;
    }
}

const char kFlybySkipped[] = "CLoadFlyby: flybys\\London\\stunt1.mps is not on the disc; the fly-by is skipped\n";

INSTANTIATE_TEST_SUITE_P(
    OneFile, ContentFaultTest,
    ::testing::Values(
        Case{"LevelMissing", "LEVELS\\LONDON.LVL", Remove(),
             "content fault: levels\\London.lvl: the file is not in the disc archive\n", ""},
        Case{"LevelOfVersion8", "LEVELS\\LONDON.LVL", Put32(4, 8),
             "content fault: levels\\London.lvl: not a version 9 \"SET*\" file\n",
             "CLevel: level refused: levels\\London.lvl: not a version 9 \"SET*\" file\n"},
        Case{"LevelWithoutItsHeader", "LEVELS\\LONDON.LVL", CutTo(10),
             "content fault: levels\\London.lvl: the file is shorter than its 16-byte header\n", ""},
        // On a disc without the stunt's fly-by either: the loss of the fly-by alone is no fault.
        Case{"MissionMissing", "STUNTS\\LONDON\\STUNT1.MPS", Remove(),
             "content fault: stunts\\London\\stunt1.mps: the file is not in the disc archive\n", kFlybySkipped,
             "FLYBYS\\LONDON\\STUNT1.MPS"},
        Case{"MissionOfVersion20", "STUNTS\\LONDON\\STUNT1.MPS", Put32(4, 20),
             "content fault: stunts\\London\\stunt1.mps: the version is not 21\n",
             "CMission: mission refused: stunts\\London\\stunt1.mps: the version is not 21\n"},
        Case{"MissionCutShort", "STUNTS\\LONDON\\STUNT1.MPS", CutTo(900),
             "content fault: stunts\\London\\stunt1.mps: an instance's creation data runs past the end of the file\n",
             "CMission: mission refused: stunts\\London\\stunt1.mps: an instance's creation data runs past the end of the "
             "file\n"},
        Case{"CarMissing", "VEHICLES\\000\\MODEL001.VAN", Remove(),
             "content fault: vehicles\\000\\Model001.van: the file is not in the disc archive\n", ""},
        Case{"CarCutShort", "VEHICLES\\000\\MODEL001.VAN", CutTo(5000),
             // The body is read as far as the file goes, the rest zero: the first record that
             // needs the missing bytes refuses it.
             "content fault: vehicles\\000\\Model001.van: the wheel's collision block at 0x16d0 does not resolve (data is "
             "not recognisable as physics data)\n",
             ""},
        Case{"PoolSizesOfAnotherKind", "MEDIA\\MEMPOOL.MPF", Put(0, "DOG"),
             "content fault: Media\\MemPool.mpf: the file does not start with \"DOD!\"\n", ""},
        Case{"PoolSizesCutInARecord", "MEDIA\\MEMPOOL.MPF", CutTo(60),
             "content fault: Media\\MemPool.mpf: the last record is cut short\n", ""},
        Case{"MainMenuMissing", "FRONTEND\\MAINFE\\REZADE.FEP", Remove(),
             "content fault: FRONTEND\\MAINFE\\REZADE.FEP: the file is not in the disc archive\n",
             ""},
        Case{"MainMenuOfAnotherKind", "FRONTEND\\MAINFE\\REZADE.FEP", Put(0, "XXXX"),
             "content fault: FRONTEND\\MAINFE\\REZADE.FEP: the project file is not one of this library's\n",
             "[FELIB.A] : LoadProject( FRONTEND\\MAINFE\\REZADE.FEP )"},
        Case{"OverlaysMissing", "MEDIA\\OVERLAYS.TSC", Remove(),
             "kestrava: start-up failed with ERR_NOFILE (-7): Media\\Overlays.tsc: the file is not in the disc archive\n",
             ""},
        Case{"OverlaysCutShort", "MEDIA\\OVERLAYS.TSC", CutTo(200000),
             "kestrava: start-up failed with ERR_NOFILE (-7): Media\\Overlays.tsc was refused: the texels of texture 9 "
             "lie outside the block\n",
             ""},
        Case{"MaterialsClaiming43821", "MEDIA\\CMAT.DAT", Put32(4, 43821),
             "kestrava: start-up failed with ERR_NOFILE (-7): Media\\cmat.dat was refused: the file claims 43821 "
             "materials; the game has 45\n",
             ""},
        // Without the product code the card's save folder has no name.
        Case{.name = "BootFileMissing", .file = "SYSTEM.CNF", .damage = Remove(),
             .error = "kestrava: start-up failed with ERR_NOFILE (-7): SYSTEM.CNF: the boot file is not in the disc "
                      "archive; the memory card's save folder needs its product code\n",
             .log = ""},
        Case{.name = "BootFileWithoutACode", .file = "SYSTEM.CNF", .damage = Put(0, "boot2 = cdrom0:\\sles"),
             .error = "kestrava: start-up failed with ERR_NOFILE (-7): SYSTEM.CNF: the boot file holds no product code (no "
                      "capital S); the memory card's save folder needs its product code\n",
             .log = ""},
        // The main menu's project and its companions: the front end comes up at tick 126.
        Case{.name = "MainMenuCutInHalf", .file = "FRONTEND\\MAINFE\\REZADE.FEP", .damage = CutTo(20357),
             .error = "content fault: FRONTEND\\MAINFE\\REZADE.FEP: the project file is cut short after 14 screens\n",
             .log = "", .stopsBy = 176},
        Case{.name = "MainMenuTextsMissing", .file = "FRONTEND\\MAINFE\\TEXT\\TSTRINGS.TXT", .damage = Remove(),
             .error = "content fault: FRONTEND\\MAINFE\\TEXT\\TSTRINGS.TXT: the file is not in the disc archive\n",
             .log = "[FELIB] CfeProject::LoadProject(...) : text file FRONTEND\\MAINFE\\TEXT\\TSTRINGS.TXT is missing\n",
             .stopsBy = 176},
        Case{.name = "MainMenuTextsCutShort", .file = "FRONTEND\\MAINFE\\TEXT\\TSTRINGS.TXT", .damage = CutTo(1000),
             .error = "content fault: FRONTEND\\MAINFE\\TEXT\\TSTRINGS.TXT: text file ends after 43 of 137 texts\n",
             .log = ""},
        Case{.name = "MainMenuFontsMissing", .file = "FRONTEND\\MAINFE\\FONTS\\REZADE.BKS", .damage = Remove(),
             .error = "content fault: FRONTEND\\MAINFE\\FONTS\\REZADE.BKS: the file is not in the disc archive\n",
             .log = ""},
        Case{.name = "MainMenuFontCutShort", .file = "FRONTEND\\MAINFE\\FONTS\\REZADE.BKS", .damage = CutTo(3000),
             .error = "content fault: FRONTEND\\MAINFE\\FONTS\\REZADE.BKS: font 0 is cut short\n", .log = ""},
        Case{.name = "MainMenuTexturesMissing", .file = "FRONTEND\\MAINFE\\GRAPHICS\\REZADE.PST", .damage = Remove(),
             .error = "content fault: FRONTEND\\MAINFE\\GRAPHICS\\REZADE.PST: the file is not in the disc archive\n",
             .log = ""},
        Case{.name = "MainMenuImagesMissing", .file = "FRONTEND\\MAINFE\\GRAPHICS\\REZADE.IMG", .damage = Remove(),
             .error = "content fault: FRONTEND\\MAINFE\\GRAPHICS\\REZADE.IMG: the file is not in the disc archive\n",
             .log = ""},
        // The loading picture only covers the wait.
        Case{.name = "MainMenuLoadingPictureMissing", .file = "FRONTEND\\MAINFE\\GRAPHICS\\FLOAD.BMP", .damage = Remove(),
             .error = "",
             .log = "[FELIB] CfeProject::LoadProject(...) : no loading picture FRONTEND\\MAINFE\\GRAPHICS\\FLOAD.BMP; the "
                    "project loads without one\n"},
        // The other projects, each where the game first needs it: the pause menu at tick 545, the
        // score screen at 748.
        Case{.name = "PauseMenuMissing", .file = "FRONTEND\\INGAME\\DEMOP.FEP", .damage = Remove(),
             .error = "content fault: FRONTEND\\INGAME\\DEMOP.FEP: the file is not in the disc archive\n", .log = "",
             .play = Play::PauseMenu, .stopsBy = 595},
        Case{.name = "ScoreScreenMissing", .file = "FRONTEND\\SCORE\\SCORE.FEP", .damage = Remove(),
             .error = "content fault: FRONTEND\\SCORE\\SCORE.FEP: the file is not in the disc archive\n", .log = "",
             .play = Play::ScoreScreen, .stopsBy = 1051},
        Case{.name = "ScoreScreenTextsMissing", .file = "FRONTEND\\SCORE\\TEXT\\TSTRINGS.TXT", .damage = Remove(),
             .error = "content fault: FRONTEND\\SCORE\\TEXT\\TSTRINGS.TXT: the file is not in the disc archive\n",
             .log = "", .play = Play::ScoreScreen, .stopsBy = 1051},
        // A card whose options do not load waits on the card screens (tick 1) for the player:
        // without their project that was a black screen for ever.
        Case{.name = "CardScreensMissingWithDamagedOptions", .file = "FRONTEND\\CARD\\CARD.FEP", .damage = Remove(),
             .error = "content fault: FRONTEND\\CARD\\CARD.FEP: the file is not in the disc archive\n", .log = "",
             .play = Play::StartUp, .damagedOptions = true, .stopsBy = 51},
        Case{.name = "CardScreenFontsMissing", .file = "FRONTEND\\CARD\\FONTS\\CARD.BKS", .damage = Remove(),
             .error = "content fault: FRONTEND\\CARD\\FONTS\\CARD.BKS: the file is not in the disc archive\n", .log = "",
             .play = Play::StartUp, .stopsBy = 51},
        // The licence movie starts at tick 25.
        Case{.name = "LicenceMovieMissing", .file = "MOVIES\\LICENSE.XAV", .damage = Remove(),
             .error = "content fault: MOVIES\\LICENSE.XAV: the file is not in the disc archive\n", .log = "",
             .play = Play::StartUp, .stopsBy = 75},
        // The sound banks: the permanent ones (menus, crashes) at start-up, the cars' as the stunt
        // is loaded at tick 433.
        Case{.name = "StuntSoundsMissing", .file = "AUDIO\\STUNTS.BLK", .damage = Remove(),
             .error = "content fault: audio\\stunts.blk: the file is not in the disc archive\n", .log = "",
             .stopsBy = 50},
        Case{.name = "StuntSoundsWithTooManySamples", .file = "AUDIO\\STUNTS.BLK", .damage = Put32(164 + 8, 25),
             .error = "content fault: audio\\stunts.blk: bank 0: the bank has no samples or more than 24\n", .log = "",
             .stopsBy = 50},
        Case{.name = "CarSoundsCutInHalf", .file = "AUDIO\\CARS.BLK", .damage = CutTo(60597),
             .error = "content fault: audio\\cars.blk: bank 1 lies past the end of the file (60597 bytes): the file is "
                      "cut short\n",
             .log = "", .stopsBy = 483}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
