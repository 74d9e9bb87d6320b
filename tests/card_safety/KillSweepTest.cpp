// A save killed at a step of the PC folder behind the card (a create, write, flush, rename,
// removal or folder made) and the program started again: every save the player had is listed
// and loads, the save under way is there whole or not at all (an overwritten one as it was or as
// it was to become), and no empty, half-written or temporary file is left where the player or the
// card can see it. Each kind of save is a test of its own; its steps are sampled (every step of a
// file the save writes, and of the index and the writes some spread over them, every kind of step
// at least twice), each killed in a child process by the card stand-in's SIGKILL, and the parent
// then opens the folder as a new run does.
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>

#include "FolderSaves.h"

namespace kvtest {
namespace {

struct Kind {
    const char* name;
    std::function<eMCStatus()> save;
    // The file the save writes over, whose bytes after a kill are the old ones or the new ones.
    const char* folder = nullptr;
    const char* file = nullptr;
    // Whether the save replaces a file of another size, and so has steps between two renames.
    bool bReplaces = false;
    // Whether it saves the arena's layout or the mission's replay, set afresh before it.
    bool bFresh = false;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class KillSweep : public FolderSaves, public testing::WithParamInterface<Kind> {
protected:
    // What the arena saves write: a run just recorded and a layout other than the saved ones
    // (a load of a saved one, by an earlier check, puts that one in their place).
    void Fresh() {
        Record();
        Place(Layout(11, 2));
    }
    eMCStatus Save(const Kind& kind) {
        if (kind.bFresh) Fresh();
        return kind.save();
    }
};

// One PC step of a save, as the card stand-in logs it.
struct Step {
    std::string kind, path;
};

std::vector<Step> Steps(const std::string& log, long first) {
    std::vector<Step> steps;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        long n = 0;
        char kind[16] = {}, path[512] = {};
        if (std::sscanf(line.c_str(), "memory card: host step %ld: %15s %511[^\n]", &n, kind, path) != 3) continue;
        EXPECT_EQ(n, first + static_cast<long>(steps.size()) + 1) << "steps logged in order";
        steps.push_back({kind, path});
    }
    return steps;
}

// The steps to kill before (1-based): every step of a file the save writes that is not the index
// (a staged copy's creation, the renames that put files in place or aside, the removals, the
// folder made), then, evenly spread over the rest, half as many again of the index's updates and
// of the writes and flushes, and at least the first and last of each kind of step.
std::vector<long> Sample(const std::vector<Step>& steps) {
    std::set<long> chosen;
    std::map<std::string, std::pair<long, long>> firstLast;
    std::vector<long> rest;
    for (long k = 1; k <= static_cast<long>(steps.size()); ++k) {
        const Step& s = steps[k - 1];
        auto [it, bNew] = firstLast.try_emplace(s.kind, k, k);
        it->second.second = k;
        const bool bIndex = s.path.find(hw::mc::kIndexFileName) != std::string::npos;
        if (!bIndex && s.kind != "write" && s.kind != "fsync") chosen.insert(k);
        else rest.push_back(k);
    }
    for (const auto& [kind, ends] : firstLast) chosen.insert({ends.first, ends.second});
    const size_t more = std::min(rest.size(), chosen.size() / 2 + 1);
    for (size_t i = 0; i < more; ++i) chosen.insert(rest[i * rest.size() / more]);
    return {chosen.begin(), chosen.end()};
}

// Every kind of save; an arena save first records a run and places a layout of its own (Fresh).
const Kind kKinds[] = {
    {"CareerCreation", [] { return g_careerSaver.CreateCareer("ALICE"); }},
    {"Autosave",
     [] {
         // The career played on: loaded, a stunt won since it was saved.
         if (const eMCStatus e = g_careerSaver.LoadCareer("BOB"); e != mcOK) return e;
         Career.LondonStuntPercentages[0] = 100;
         return g_careerSaver.UpdateCareer("BOB", LONDON_FILM);
     },
     kBobFolder, "Career"},
    {"Options",
     [] {
         userOptions.m_fMusicVolume = 0.25f; // turned down since the options were saved
         return g_configSaver.OverwriteConfig();
     },
     "BESLES-12345KVCONFIG", "Config"},
    {"CareerReplay", [] { return g_careerSaver.CreateReplay("BOB", LONDON_FILM, "SKID"); }, nullptr, nullptr, false, true},
    {"ArenaReplay", [] { return g_arenaSaver.CreateReplay("NEW"); }, nullptr, nullptr, false, true},
    {"ArenaReplayOverAnother", [] { return g_arenaSaver.CreateReplay("OLD"); }, kArenaFolder, "r-OLD", true, true},
    {"TrainingRun", [] { return g_trainingSaver.CreateReplay("NEW"); }, nullptr, nullptr, false, true},
    {"TrainingRunOverAnother", [] { return g_trainingSaver.CreateReplay("OLD"); }, kArenaFolder, "t-OLD", true, true},
    {"Layout", [] { return g_arenaSaver.CreateLayout("NEW"); }, nullptr, nullptr, false, true},
    {"LayoutOverAnother", [] { return g_arenaSaver.CreateLayout("OLD"); }, kArenaFolder, "a-OLD", true, true},
};

TEST_P(KillSweep, AKillAtAnyStepLosesNothingAndLeavesNothing) {
    const fs::path base = Base();
    const Kind& kind = GetParam();
    // The save left alone: how many steps it takes, and the bytes it writes over the old ones.
    const fs::path whole = dir / "whole";
    fs::remove_all(whole);
    fs::copy(base, whole, fs::copy_options::recursive);
    Restart(whole);
    const long first = hw::mc::HostSteps();
    hw::mc::LogHostSteps(true);
    testing::internal::CaptureStderr();
    const eMCStatus saved = Save(kind);
    const std::vector<Step> steps = Steps(testing::internal::GetCapturedStderr(), first);
    hw::mc::LogHostSteps(false);
    ASSERT_EQ(saved, mcOK);
    ASSERT_GT(steps.size(), 4u);
    std::vector<uint8_t> oldBytes, newBytes;
    if (kind.file) {
        oldBytes = PcBytes(base / kind.folder / kind.file);
        newBytes = PcBytes(whole / kind.folder / kind.file);
        ASSERT_NE(oldBytes, newBytes) << "the save must change the file to show which one is kept";
        if (kind.bReplaces) ASSERT_NE(oldBytes.size(), newBytes.size());
    }
    int newKept = 0, oldKept = 0, finishedRenames = 0;
    std::set<std::string> kindsTried;
    for (const long k : Sample(steps)) {
        kindsTried.insert(steps[k - 1].kind);
        SCOPED_TRACE("killed before step " + std::to_string(k) + " of " + std::to_string(steps.size()) + ": " +
                     steps[k - 1].kind + " " + steps[k - 1].path);
        const fs::path killed = dir / "killed";
        fs::remove_all(killed);
        fs::copy(base, killed, fs::copy_options::recursive);
        ASSERT_TRUE(Open(killed));
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            hw::mc::KillBeforeHostStep(k);
            Save(kind);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const std::string log = Restart(killed);
        finishedRenames += log.find("memory card: finished BESLES-12345ARENA/") != std::string::npos;
        EverySaveListedLoads(Saves{});
        NothingLeftOver(killed);
        if (kind.file) {
            const std::vector<uint8_t> now = PcBytes(killed / kind.folder / kind.file);
            EXPECT_TRUE(now == oldBytes || now == newBytes) << "a file neither old nor new: " << now.size() << " bytes";
            newKept += now == newBytes;
            oldKept += now == oldBytes;
        }
    }
    for (const Step& step : steps) EXPECT_TRUE(kindsTried.contains(step.kind)) << "no kill before a " << step.kind;
    if (kind.file) {
        EXPECT_GT(oldKept, 0);
        EXPECT_GT(newKept, 0);
    }
    // The kills between the two renames were among them, and the restart put the new file in place.
    if (kind.bReplaces) EXPECT_GT(finishedRenames, 0);
}

INSTANTIATE_TEST_SUITE_P(EverySave, KillSweep, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kvtest
