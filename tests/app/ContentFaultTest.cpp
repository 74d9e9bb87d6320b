// The whole game on a copy of the sample disc with one file removed from its archive or damaged:
// the run stops with exit 1 and a line that names the file and the loader's reason, rather than
// waiting on a loading screen for ever or playing a scene with pieces missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Process.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"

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

struct Case {
    const char* name;   // the test's name
    const char* file;   // as the archive stores it
    Damage damage;
    const char* error;  // the program's last words on its error stream
    const char* log;    // a line the game's log holds ("" for none)
    const char* alsoRemoved = ""; // another file the disc goes without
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

TEST_P(ContentFaultTest, TheRunStopsWithExit1NamingTheFileAndTheReason) {
    const Case& c = GetParam();
    DamageArchive(c);
    // Well within these ticks the stunt is being played when nothing is wrong.
    kvtest::Child game = Run({"--mission", "London/stunt1.mps", "--frames", "700", "--log-states"});
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(), 1) << game.Err();
    const std::string out = game.Out(), err = game.Err();
    // The program's last line: "kestrava: start-up failed ..." or "kestrava: stopped after N ticks: ...".
    const std::string last = err.substr(err.size() > 1 ? err.rfind('\n', err.size() - 2) + 1 : 0);
    EXPECT_TRUE(last.ends_with(c.error)) << err;
    EXPECT_TRUE(last.starts_with(std::strstr(c.error, "start-up") ? "kestrava: " : "kestrava: stopped after ")) << err;
    EXPECT_EQ(out.find("Program completed"), std::string::npos);
    EXPECT_EQ(out.find(": 1 141179 700001"), std::string::npos) << "the stunt is never played";
    if (*c.log) {
        EXPECT_NE(out.find(c.log), std::string::npos) << out;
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
             ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
