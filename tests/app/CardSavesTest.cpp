// Saves through whole runs of the program: a stop signal that arrives at any moment from a stunt's
// win to its save keeps the won stunt, and what an interrupted career creation left (its folder
// marked unfinished) is cleared when the next run opens the card folder, without touching any
// other folder, however incomplete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GameRun.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "saves/SaveFileWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

// The sample disc's save folders are named "BESLES-12345" + suffix.
constexpr const char* kCode = "BESLES-12345";
// The stack while the autosave shows "SAVING THE CAREER" over the play.
constexpr const char* kAutoSave = ": 1 141179 700001 260402\n";

std::string CareerRecord(const fs::path& careerFile, const fs::path& scratch) {
    Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"career", careerFile.string()}, scratch / "check.txt",
                scratch / "check-err.txt");
    EXPECT_EQ(check.Wait(), 0) << check.Err();
    return check.Out();
}

class CardSavesTest : public kvtest::GameRunTest {};

// The NewCareer script wins the career's first stunt; SIGTERM is sent the moment the log shows the
// autosave on the stack, whose "SAVI" screen stays up for 12 updates before the save runs. The
// run stops with SIGTERM's status, after the save: the card holds the won stunt.
TEST_F(CardSavesTest, AStopSignalWhileTheCareerIsSavedLetsTheSaveFinish) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/NewCareer.txt";
    // The signal must reach the game while the save is still to come; a machine slow to look at
    // the log can miss the twelve ticks, so the run is tried again (the game says when it waited).
    std::string err, out;
    int status = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::remove_all(root / "card");
        fs::create_directories(root / "card");
        Child game = Run({"--card", (root / "card").string(), "--input", script, "--frames", "1703", "--log-states"});
        // Watched for as long as the game runs: CTest's timeout is the only limit.
        bool seen = false;
        while (!seen && game.Running()) {
            seen = game.Out().find(kAutoSave) != std::string::npos;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!seen) seen = game.Out().find(kAutoSave) != std::string::npos;
        ASSERT_TRUE(seen) << "the autosave never came: " << game.Out();
        game.Signal(SIGTERM);
        status = game.Wait();
        err = game.Err();
        out = game.Out();
        if (err.find("SIGTERM: stopping once the card write now due has run") != std::string::npos) break;
    }
    EXPECT_EQ(status, 128 + SIGTERM) << err;
    ASSERT_NE(err.find("SIGTERM: stopping once the card write now due has run"), std::string::npos)
        << "the signal never came while the save was due: " << err;
    // The run stopped once the autosave had run its twelve updates (the first in the tick that
    // pushed it, the save in the last), well short of its 1703 ticks.
    const size_t autosave = out.rfind("states ", out.find(kAutoSave));
    const size_t stopped = err.find("stopped by SIGTERM after ");
    ASSERT_NE(autosave, std::string::npos);
    ASSERT_NE(stopped, std::string::npos) << err;
    const long autosaveTick = std::stol(out.substr(autosave + 7)), stopTick = std::stol(err.substr(stopped + 25));
    EXPECT_GE(stopTick, autosaveTick + 11);
    EXPECT_LT(stopTick, 1703);

    const std::string record = CareerRecord(root / "card" / (std::string(kCode) + "CULO") / "Career", root);
    EXPECT_NE(record.find("London percentages: 100 0 0 0 0\n"), std::string::npos) << record;
}

// One of the runs stopped by SIGTERM in tick t (KV_TEST_SIGTERM_AT_TICK): its status, its last
// tick and what the card then holds.
struct StoppedRun {
    int status = -1;
    long lastTick = -1;
    std::string career, trailer;
};

// From the stunt's win to the end of its save, a stop signal at any moment keeps the won stunt:
// the career and its trailer on the card are those of the run left alone. The moments swept are
// read from that run's log: the win (the tick before the scoring state is on the stack), the
// score screen waiting for the player, the autosave's request and its twelve updates.
TEST_F(CardSavesTest, AStopSignalAtAnyMomentFromTheWinToTheSaveKeepsTheWonStunt) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/NewCareer.txt";
    auto play = [&](const std::string& name, long stopAt, std::vector<std::string> extra = {}) {
        const fs::path card = root / name;
        fs::remove_all(card);
        fs::create_directories(card);
        if (stopAt >= 0) ::setenv("KV_TEST_SIGTERM_AT_TICK", std::to_string(stopAt).c_str(), 1);
        std::vector<std::string> args = {"--card", card.string(), "--input", script, "--frames", "1703"};
        args.insert(args.end(), extra.begin(), extra.end());
        Child game = Run(args);
        StoppedRun r;
        r.status = game.Wait();
        ::unsetenv("KV_TEST_SIGTERM_AT_TICK");
        const std::string err = game.Err();
        if (const size_t at = err.find("stopped by SIGTERM after "); at != std::string::npos)
            r.lastTick = std::stol(err.substr(at + 25));
        const fs::path folder = card / (std::string(kCode) + "CULO");
        r.career = fs::exists(folder / "Career") ? CareerRecord(folder / "Career", root) : "";
        Child trailer(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"trailer", (folder / "sLondon").string()},
                      root / "trailer.txt", root / "trailer-err.txt");
        trailer.Wait();
        r.trailer = trailer.Out();
        return std::make_pair(r, game.Out());
    };
    const auto aloneRun = play("alone", -1, {"--log-states"});
    const StoppedRun& alone = aloneRun.first;
    const std::string& log = aloneRun.second;
    ASSERT_EQ(alone.status, 0);
    ASSERT_NE(alone.career.find("London percentages: 100 0 0 0 0\n"), std::string::npos) << alone.career;
    auto tickOf = [&](const std::string& stack) {
        const size_t at = log.find(stack);
        EXPECT_NE(at, std::string::npos) << stack << " not in\n" << log;
        const size_t line = log.rfind("states ", at);
        return at == std::string::npos || line == std::string::npos ? -1L : std::stol(log.substr(line + 7));
    };
    const long scored = tickOf(": 1 141179 700001 17102001\n"), saved = tickOf(kAutoSave);
    ASSERT_GT(scored, 0);
    ASSERT_GT(saved, scored);
    const long win = scored - 1, end = saved + 11;
    std::vector<long> moments = {win, win + 1, win + 2, saved - 2, saved - 1, saved, saved + 1, saved + 6, end - 1, end};
    for (int k = 1; k < 8; ++k) moments.push_back(win + (saved - win) * k / 8);
    for (long t : moments) {
        SCOPED_TRACE("SIGTERM in tick " + std::to_string(t));
        const StoppedRun r = play("stopped", t).first;
        EXPECT_EQ(r.status, 128 + SIGTERM);
        EXPECT_GE(r.lastTick, t);
        EXPECT_LE(r.lastTick, end + 1) << "the stop waited past the save";
        EXPECT_EQ(r.career, alone.career);
        EXPECT_EQ(r.trailer, alone.trailer);
    }
}

// A run killed while it created the career "ULO" left its folder marked unfinished (the file named
// like the folder begins with the creation's mark), the system files, an empty first trailer file
// and the second trailer staged. Beside it "ANN", a career whose main file is gone and whose
// trailers are all that is left, a career saved before and the options. The next run clears the
// leftovers and the marked folder (saying so), and keeps every other folder byte for byte.
TEST_F(CardSavesTest, OnlyAFolderMarkedUnfinishedIsClearedWhenTheCardIsOpened) {
    const std::string ulo = std::string(kCode) + "CULO", ann = std::string(kCode) + "CANN",
                      bob = std::string(kCode) + "CBOB";
    hw::mc::CardImage card = kvmc::SaveFolderCard(ulo, "career.ico", {kvmc::File("sLondon", 0)});
    bool marked = false;
    for (hw::mc::CardFile& f : card.folders[0].files)
        if (f.name == ulo) {
            const char mark[] = "KV:UNFINISHED\x1a";
            std::memcpy(f.data.data(), mark, sizeof mark);
            marked = true;
        }
    ASSERT_TRUE(marked);
    card.folders.push_back(kvmc::SaveFolderCard(ann, "career.ico",
                                                {kvmc::File("sLondon", 163840, 0x11), kvmc::File("sLouisiana", 124928, 0x22)})
                               .folders[0]);
    kvsave::CareerRecord bobRecord;
    bobRecord.name = "BOB";
    hw::mc::CardFile bobCareer = kvmc::File("Career", 0);
    bobCareer.data = kvsave::CareerFile(bobRecord);
    card.folders.push_back(kvmc::SaveFolderCard(bob, "career.ico", {bobCareer}).folders[0]);
    hw::mc::CardFile config = kvmc::File("Config", 0);
    config.data = kvsave::ConfigFile(kvsave::ConfigRecord{});
    card.folders.push_back(kvmc::SaveFolderCard(std::string(kCode) + "KVCONFIG", "config.ico", {config}).folders[0]);
    std::string error;
    ASSERT_TRUE(hw::mc::WriteCardFolder((root / "card").string(), card, error)) << error;
    std::ofstream(root / "card" / ulo / "sLouisiana*kvtmp", std::ios::binary) << std::string(5000, 'i');

    Child game = Run({"--card", (root / "card").string(), "--frames", "160"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_NE(game.Err().find("memory card: removed " + ulo + "/sLouisiana*kvtmp, left by a write that did not finish"),
              std::string::npos)
        << game.Err();
    EXPECT_NE(game.Out().find("memory card: removed " + ulo + ", left by a career creation that did not finish"),
              std::string::npos)
        << game.Out();
    EXPECT_EQ(game.Out().find("memory card: removed " + ann), std::string::npos) << game.Out();
    EXPECT_FALSE(fs::exists(root / "card" / ulo));
    std::ifstream index(root / "card" / hw::mc::kIndexFileName);
    const std::string indexText{std::istreambuf_iterator<char>(index), std::istreambuf_iterator<char>()};
    EXPECT_EQ(indexText.find(ulo), std::string::npos) << indexText;
    // The folders there before, every file byte for byte.
    for (size_t i = 1; i < card.folders.size(); ++i) {
        for (const hw::mc::CardFile& f : card.folders[i].files) {
            SCOPED_TRACE(card.folders[i].name + "/" + f.name);
            std::ifstream kept(root / "card" / card.folders[i].name / f.name, std::ios::binary);
            ASSERT_TRUE(kept);
            EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), f.data);
        }
    }
}

// What is in the card folder is looked at before it is opened: a pipe where the index should be,
// or a file bigger than any card, ends the run at once with the path and the reason (exit 1,
// never a wait on the pipe or a read of the whole file); a pipe among a save folder's files is
// left out of the card, said so, and the run goes on.
TEST_F(CardSavesTest, CardFolderEntriesThatAreNoFilesOrBiggerThanACardAreRefusedUnread) {
    const fs::path card = root / "card";
    const std::string save = std::string(kCode) + "CANN";
    struct Case {
        const char* name;
        std::function<void()> make;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"a pipe for the index", [&] { ASSERT_EQ(::mkfifo((card / hw::mc::kIndexFileName).c_str(), 0644), 0); }, 1,
         (card / hw::mc::kIndexFileName).string() + " is not a regular file"},
        {"a 2 GB file",
         [&] {
             fs::create_directories(card / save);
             std::ofstream(card / save / "Career", std::ios::binary) << "";
             fs::resize_file(card / save / "Career", 2ull << 30);
         },
         1, "the card folder " + card.string() + " holds more than an 8 MB card"},
        {"a pipe for a save file",
         [&] {
             fs::create_directories(card / save);
             ASSERT_EQ(::mkfifo((card / save / "Career").c_str(), 0644), 0);
         },
         0, "memory card: left out " + save + "/Career: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(card);
        fs::create_directories(card);
        c.make();
        Child game = Run({"--card", card.string(), "--frames", "5"});
        EXPECT_EQ(game.Wait(), c.status) << game.Err();
        EXPECT_NE(game.Err().find(c.said), std::string::npos) << game.Err();
        if (c.status != 0) {
            EXPECT_NE(game.Err().find("kestrava: the memory card folder cannot be used: "), std::string::npos) << game.Err();
        }
    }
}

// The whole program killed (KV_TEST_CARD_KILL_AT) at steps of its first start on an empty card
// folder, where the card check saves the options: the next run starts cleanly on what was left,
// with whole options and no staged, empty or half-written file in the folder. The steps tried
// are the first, the last and two between, counted from a run that logs them all.
TEST_F(CardSavesTest, AKillAtAnyStepOfTheFirstStartLeavesACardTheNextRunTakes) {
    const fs::path card = root / "card";
    const std::string config = std::string(kCode) + "KVCONFIG";
    fs::create_directories(card);
    ::setenv("KV_TEST_CARD_LOG_STEPS", "1", 1);
    Child counted = Run({"--card", card.string(), "--frames", "160"});
    ASSERT_EQ(counted.Wait(), 0) << counted.Err();
    ::unsetenv("KV_TEST_CARD_LOG_STEPS");
    long steps = 0;
    for (size_t at = 0; (at = counted.Err().find("memory card: host step ", at)) != std::string::npos; ++at) ++steps;
    ASSERT_GT(steps, 8) << counted.Err();
    ASSERT_NE(counted.Out().find("memory card: saved " + config + "/Config"), std::string::npos) << counted.Out();

    for (long k : {1L, steps / 3, 2 * steps / 3, steps}) {
        SCOPED_TRACE("killed before step " + std::to_string(k) + " of " + std::to_string(steps));
        fs::remove_all(card);
        fs::create_directories(card);
        ::setenv("KV_TEST_CARD_KILL_AT", std::to_string(k).c_str(), 1);
        Child killed = Run({"--card", card.string(), "--frames", "160"});
        const int status = killed.Wait();
        ::unsetenv("KV_TEST_CARD_KILL_AT");
        EXPECT_EQ(status, 128 + SIGKILL) << killed.Err();
        EXPECT_NE(killed.Err().find("memory card: killed before step " + std::to_string(k) + ": "), std::string::npos)
            << killed.Err();

        Child next = Run({"--card", card.string(), "--frames", "160"});
        ASSERT_EQ(next.Wait(), 0) << next.Err();
        EXPECT_EQ(next.Out().find("memory card: could not"), std::string::npos) << next.Out();
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(card)) {
            if (!e.is_regular_file()) continue;
            EXPECT_EQ(e.path().filename().string().find('*'), std::string::npos) << e.path();
            EXPECT_GT(e.file_size(), 0u) << e.path();
        }
        Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"config", (card / config / "Config").string()},
                    root / "config.txt", root / "config-err.txt");
        EXPECT_EQ(check.Wait(), 0) << check.Err();
    }
}

} // namespace
