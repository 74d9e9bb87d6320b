// One play tick of a full stunt arena, through the program: a copy of the sample disc whose sample
// layout is the arena filled with the most toy groups the toy allowances let a player place (every
// car launcher the budget allows first, then every other toy in turn until no budget has room for
// another), played with `--mission Arena/Arena.mps` and a pad script that drives off the podium
// and fires every car launcher, so that every launcher car crosses the floor while the ticks are
// timed. A tick's cost is the difference of the CPU time of two runs of the same play, one stopped
// `kSpan` ticks after the other, over kSpan: loading and the editor are the same in both and drop
// out. Each run is a fresh process, headless and drawing nothing (--no-draw). The counters give
// the groups built, the world objects, the cars among them and the launchers fired, as the drive
// logged them.
//
// The toys' physics loads come from the arena mission's models, which are known only once the
// mission has loaded: the layout is sized by the budgets the toy tables give without them (groups,
// objects, render load, cars, launchers), and the drive's own report tells how much of it was built.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/Arena/ArenaToyTables.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"
#include "layout/LayoutWriter.h"

namespace {

namespace fs = std::filesystem;

// The drive begins at tick 522 (ArenaCarLauncher.txt's way in); the launchers fire at pad frame
// 660, the car leaves the podium at 700, and the timed span (eight seconds) runs while they move.
constexpr int kFirstStop = 760, kSpan = 400;

const char kScript[] =
    "0     1    plug    dualshock2\n"
    "250   1    tap     cross\n"
    "390   1    tap     down\n"
    "400   1    tap     down\n"
    "410   1    tap     cross\n"
    "550   1    tap     cross\n"
    "580   1    tap     cross\n"
    "660   1    hold    l1\n"
    "664   1    release l1\n"
    "700   1    hold    cross\n";

// The toy types a player places (the podium and the two abstract car groups aside).
bool Placeable(int type) {
    return type != SA_ETG_Podium && type != SA_ETG_Car_Horizontal && type != SA_ETG_Car_Vertical &&
           saToyGroups[type].nToyModelInstances > 0;
}

// The podium where the sample layout has it, the launchers along the far side facing across the
// floor, then every other toy in turn, the cheapest to draw first, on a grid over the floor, each
// taken while every budget has room for it, round after round until none has.
kvlayout::LayoutDesc FullArena(unsigned& refusedBy) {
    kvlayout::LayoutDesc desc;
    desc.groups.push_back({SA_ETG_Podium, 11.0f, 0.0f, 16.0f, 0.0f, 0.75f});
    CToyLoad total(SA_ETG_Podium);
    auto fits = [&](int type) {
        const CToyLoad next = total + CToyLoad(static_cast<SAETGtoyGroupTypeId>(type));
        if (const unsigned over = next.isOverTotals()) {
            refusedBy |= over;
            return false;
        }
        total = next;
        return true;
    };
    for (int i = 0; i < 8 && fits(SA_ETG_Car_Launcher); ++i)
        desc.groups.push_back({SA_ETG_Car_Launcher, -200.0f + 60.0f * i, 0.0f, 130.0f, 0.0f, 0.5f});
    // Cells 40 m apart, none on the podium's lane (z 16) ahead of it.
    std::vector<std::pair<float, float>> cells;
    for (float z = -120.0f; z <= 80.0f; z += 40.0f)
        for (float x = -260.0f; x <= 260.0f; x += 40.0f)
            if (z != -40.0f || x < 0.0f) cells.emplace_back(x, z == 0.0f ? -20.0f : z);
    // The cheapest to draw first, so that the render budget holds as many groups as it can.
    std::vector<int> types;
    for (int type = 1; type < SA_ETG__Final_Group_Variety; ++type)
        if (Placeable(type) && type != SA_ETG_Car_Launcher) types.push_back(type);
    std::stable_sort(types.begin(), types.end(), [](int a, int b) {
        return CToyLoad(static_cast<SAETGtoyGroupTypeId>(a)).m_data.renderLoad <
               CToyLoad(static_cast<SAETGtoyGroupTypeId>(b)).m_data.renderLoad;
    });
    size_t cell = 0;
    for (bool grew = true; grew && cell < cells.size();) {
        grew = false;
        for (int type : types) {
            if (cell >= cells.size() || !fits(type)) continue;
            desc.groups.push_back({uint32_t(type), cells[cell].first, 0.0f, cells[cell].second, 0.0f, 0.0f});
            ++cell;
            grew = true;
        }
    }
    return desc;
}

// A copy of the sample disc whose sample layout is the given one; empty on failure (error says).
fs::path DiscWithLayout(const fs::path& root, const kvlayout::LayoutDesc& layout, std::string& error) {
    const fs::path disc = root / "disc", files = root / "files";
    fs::copy(KV_DISC_DIR, disc, fs::copy_options::recursive);
    std::vector<uint8_t> image;
    kvarchive::Directory directory;
    if (!kvarchive::ReadImage(disc / "KESTRAVA.IMG", image, error) ||
        !kvarchive::ReadDirectory(image.data(), image.size(), directory) ||
        !kvarchive::ExtractAll(image, directory, files, error))
        return {};
    const std::vector<uint8_t> lay = kvlayout::Write(layout);
    std::ofstream(files / "STUNTS" / "ARENA" / "SAMPLE.LAY", std::ios::binary)
        .write(reinterpret_cast<const char*>(lay.data()), std::streamsize(lay.size()));
    if (!kvarchive::PackFolder(files, disc / "KESTRAVA.IMG", {}, error)) return {};
    fs::remove_all(files);
    return disc;
}

struct Run {
    bool ok = false;
    double cpuSeconds = 0.0;
    std::string log;
};

// The program played to `frames` ticks; its CPU time (user and system) and its log.
Run Play(const fs::path& root, const fs::path& disc, int frames) {
    const fs::path script = root / "full.txt", out = root / "out.txt";
    std::ofstream(script) << kScript;
    const std::vector<std::string> args = {KV_PROGRAM,     "--disc",         disc.string(),  "--out",
                                           (root / "w").string(), "--no-draw", "--log-debug", "--mission",
                                           "Arena/Arena.mps", "--input",      script.string(), "--frames",
                                           std::to_string(frames)};
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

size_t Count(const std::string& log, const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
}

void BM_FullArenaPlayTick(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("kv_bench_full_arena_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    unsigned refusedBy = 0;
    const kvlayout::LayoutDesc layout = FullArena(refusedBy);
    std::string error;
    const fs::path disc = DiscWithLayout(root, layout, error);
    if (disc.empty()) {
        state.SkipWithError(("the disc copy: " + error).c_str());
        return;
    }
    Run last;
    for (auto _ : state) {
        const Run before = Play(root, disc, kFirstStop), after = Play(root, disc, kFirstStop + kSpan);
        if (!before.ok || !after.ok) {
            state.SkipWithError("a run of the program failed");
            break;
        }
        state.SetIterationTime((after.cpuSeconds - before.cpuSeconds) / kSpan);
        last = after;
    }
    unsigned groups = 0, instances = 0, props = 0, cars = 0;
    const size_t at = last.log.find(" toy groups of the layout built");
    if (at != std::string::npos)
        std::sscanf(last.log.c_str() + last.log.rfind('\n', at) + 1,
                    "CArenaGameState: %u toy groups of the layout built, %u world instances, %u of them props, %u cars",
                    &groups, &instances, &props, &cars);
    state.counters["layout_groups"] = double(layout.groups.size());
    // The budgets (SA_TL_OVER_* bits) that refused a toy once the arena was full.
    state.counters["full_by"] = refusedBy;
    state.counters["groups_built"] = groups;
    state.counters["objects"] = instances;
    state.counters["cars"] = cars;
    state.counters["launched"] = double(Count(last.log, "CArenaCarLauncherCar: launched"));
    fs::remove_all(root);
}
BENCHMARK(BM_FullArenaPlayTick)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
