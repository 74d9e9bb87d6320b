// A drawn play frame of the driven run (data/scripts/MainMenuStuntDriven.txt), per thread count:
// over the steady stretch of play (ticks 501 to 746, a frame drawn every second tick) the CPU
// time and wall time the drawing added to the run that draws nothing (draw_cpu_ms/frame,
// draw_wall_ms/frame), the pixels written per frame, and, measured in the same process, a memset
// of as many 32-bit words as those pixels (memset_ms/frame: the floor a frame's writes cannot go
// below). With workers, their CPU time per frame (busy_ms), their wall time waiting for each
// other (wait_ms) and the pauses they spun (spins/frame), and the run's peak resident memory
// (peak_mib, the process's high-water mark). Per frame besides: the game thread's CPU time
// (game_cpu_ms) and why it waited (joins by cause, ring_full, transfer_waits, shared_waits,
// partial_waits, game_sleeps), the segments and commands that wait for other workers, and the
// workers' waits for each other (worker_waits, ... that slept): on a loaded machine the game's
// thread waits mostly for a free slot of the ring, and the workers for each other.
//
// Each run is a fresh process. The wall time depends on what else the machine runs: compare
// runs taken in turn, and give the workers idle cores (`taskset -c 0-4`) for the scaling.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "System/Heap/Heap.h"
#include "System/Main.h"
#include "System/System.h"
#include "hw/disc.h"
#include "hw/gs.h"
#include "hw/gsraster.h"
#include "hw/padfeed.h"
#include "hw/trace.h"
#include "gs/GsDrawingStats.h"

namespace {

constexpr long kFirstTick = 501, kLastTick = 746;

struct Window {
    bool ok = false;
    uint64_t cpuNs = 0, wallNs = 0, pixels = 0, memsetNs = 0;
    long frames = 0;
    long peakKiB = 0;
    uint64_t busyNs = 0, waitNs = 0, spins = 0, gameWaitNs = 0, sleeps = 0;
    // With the workers' commands timed: the window's drawing replayed on idle cores.
    uint64_t pathNs = 0, busiestNs = 0, timedNs = 0;
    int workers = 0;
    // The game thread's CPU time, and why it waited: the statistics' difference over the window.
    uint64_t gameCpuNs = 0;
    hw::gs::DrawingStats waits{};
};

uint64_t Clock(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

struct Mark {
    uint64_t cpu, wall, pixels, gameCpu;
    uint32_t frame;
    hw::gs::DrawingStats stats;
};

long g_tick = 0;
Mark g_first{};
Window g_window;

Mark Now() {
    Mark m{};
    // The statistics wait for the queued drawing, so that the window holds its frames' drawing.
    m.stats = hw::gs::DrawingStatsNow();
    m.pixels = hw::gs::PixelsWritten();
    m.cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
    m.wall = Clock(CLOCK_MONOTONIC);
    m.gameCpu = Clock(CLOCK_THREAD_CPUTIME_ID);
    m.frame = renderer_m().frame;
    return m;
}

uint64_t WorkerSum(const hw::gs::DrawingStats& s, const uint64_t (&v)[hw::gs::DrawingStats::kMaxWorkers]) {
    uint64_t sum = 0;
    for (int i = 0; i < s.workers; ++i) sum += v[i];
    return sum;
}

void OnTick(CSystem* pSystem) {
    ++g_tick;
    if (g_tick == kFirstTick) g_first = Now();
    if (g_tick != kLastTick) return;
    const Mark last = Now();
    Window& w = g_window;
    w.cpuNs = last.cpu - g_first.cpu;
    w.wallNs = last.wall - g_first.wall;
    w.pixels = last.pixels - g_first.pixels;
    w.frames = long(last.frame - g_first.frame);
    const hw::gs::DrawingStats &a = g_first.stats, &b = last.stats;
    w.busyNs = WorkerSum(b, b.workerCpuNs) - WorkerSum(a, a.workerCpuNs);
    w.waitNs = WorkerSum(b, b.workerWaitNs) - WorkerSum(a, a.workerWaitNs);
    w.spins = b.workerSpins - a.workerSpins;
    w.sleeps = b.workerSleeps - a.workerSleeps;
    w.gameWaitNs = b.waitNs - a.waitNs;
    w.pathNs = b.pathNs - a.pathNs;
    w.gameCpuNs = last.gameCpu - g_first.gameCpu;
    hw::gs::DrawingStats& d = w.waits;
    d.joins = b.joins - a.joins;
    d.joinsOverlap = b.joinsOverlap - a.joinsOverlap;
    d.joinsTransfer = b.joinsTransfer - a.joinsTransfer;
    d.joinsTouching = b.joinsTouching - a.joinsTouching;
    d.joinsRead = b.joinsRead - a.joinsRead;
    d.partialWaits = b.partialWaits - a.partialWaits;
    d.ringFull = b.ringFull - a.ringFull;
    d.transferWaits = b.transferWaits - a.transferWaits;
    d.sharedWaits = b.sharedWaits - a.sharedWaits;
    d.gameSleeps = b.gameSleeps - a.gameSleeps;
    d.segments = b.segments - a.segments;
    d.waitingCommands = b.waitingCommands - a.waitingCommands;
    d.queued = b.queued - a.queued;
    d.drawnHere = b.drawnHere - a.drawnHere;
    d.wakes = b.wakes - a.wakes;
    d.workerWaits[0] = WorkerSum(b, b.workerWaits) - WorkerSum(a, a.workerWaits);
    d.workerWaitSleeps = b.workerWaitSleeps - a.workerWaitSleeps;
    w.workers = b.workers;
    for (int i = 0; i < b.workers; ++i) {
        const uint64_t ns = b.workerTimedNs[i] - a.workerTimedNs[i];
        w.timedNs += ns;
        w.busiestNs = std::max(w.busiestNs, ns);
    }
    w.ok = w.frames > 0;
    pSystem->Exit(ERR_OK);
}

// The same bytes as the window's pixels set with memset, a frame's worth at a time into a buffer
// the size of the GS's memory.
uint64_t MemsetNs(uint64_t pixels, long frames) {
    if (frames <= 0) return 0;
    std::vector<uint8_t> buffer(size_t(4) << 20, 1);
    const uint64_t perFrame = pixels * 4 / uint64_t(frames);
    const uint64_t start = Clock(CLOCK_THREAD_CPUTIME_ID);
    for (long f = 0; f < frames; ++f) {
        for (uint64_t done = 0; done < perFrame;) {
            const size_t n = size_t(std::min<uint64_t>(perFrame - done, buffer.size()));
            std::memset(buffer.data(), int(f & 0xFF), n);
            benchmark::DoNotOptimize(buffer.data());
            done += n;
        }
    }
    return Clock(CLOCK_THREAD_CPUTIME_ID) - start;
}

Window Play(int threads, bool draw, bool timed) {
    HeapInit();
    hw::trace::Enable(false);
    hw::trace::SetGameLogQuiet(true);
    hw::disc::SetRoot(KV_DISC_DIR);
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("kv_bench_playframe_" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);
    hw::disc::SetOutputRoot(out.string());
    hw::pad::ScriptError error;
    if (!hw::pad::LoadScriptFile(KV_SOURCE_DIR "/data/scripts/MainMenuStuntDriven.txt", error)) return {};
    hw::gs::SetDrawingThreads(threads ? threads : hw::gs::DefaultDrawingThreads());
    hw::gs::SetRasterising(draw);
    if (timed) hw::gs::TimeDrawingCommands();
    CSystem::SetTickHook(&OnTick);
    GameMain(0, nullptr);
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    Window w = g_window;
    w.memsetNs = MemsetNs(w.pixels, w.frames);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    w.peakKiB = u.ru_maxrss;
    return w;
}

// Play in a child process: each run starts from a fresh game.
Window PlayFresh(int threads, bool draw, bool timed = false) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Window w = Play(threads, draw, timed);
        const bool sent = ::write(fds[1], &w, sizeof w) == ssize_t(sizeof w);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Window w;
    if (pid < 0 || ::read(fds[0], &w, sizeof w) != ssize_t(sizeof w)) w = {};
    ::close(fds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return w;
}

void BM_PlayFrame(benchmark::State& state) {
    const int threads = int(state.range(0));
    Window drawn, blank;
    for (auto _ : state) {
        drawn = PlayFresh(threads, true);
        blank = PlayFresh(threads, false);
    }
    if (!drawn.ok || !blank.ok) {
        state.SkipWithError("the driven run did not reach the end of its window");
        return;
    }
    const double frames = double(drawn.frames);
    state.counters["frames"] = frames;
    state.counters["pixels/frame"] = double(drawn.pixels) / frames;
    state.counters["draw_cpu_ms/frame"] = (double(drawn.cpuNs) - double(blank.cpuNs)) / frames / 1e6;
    state.counters["draw_wall_ms/frame"] = (double(drawn.wallNs) - double(blank.wallNs)) / frames / 1e6;
    state.counters["wall_ms/frame"] = double(drawn.wallNs) / frames / 1e6;
    state.counters["memset_ms/frame"] = double(drawn.memsetNs) / frames / 1e6;
    state.counters["busy_ms/frame"] = double(drawn.busyNs) / frames / 1e6;
    state.counters["wait_ms/frame"] = double(drawn.waitNs) / frames / 1e6;
    state.counters["game_wait_ms/frame"] = double(drawn.gameWaitNs) / frames / 1e6;
    state.counters["spins/frame"] = double(drawn.spins) / frames;
    state.counters["sleeps/frame"] = double(drawn.sleeps) / frames;
    state.counters["peak_mib"] = double(drawn.peakKiB) / 1024.0;
    state.counters["game_cpu_ms/frame"] = double(drawn.gameCpuNs) / frames / 1e6;
    const hw::gs::DrawingStats& d = drawn.waits;
    const std::pair<const char*, uint64_t> perFrame[] = {
        {"joins", d.joins}, {"j_overlap", d.joinsOverlap}, {"j_transfer", d.joinsTransfer},
        {"j_touching", d.joinsTouching}, {"j_read", d.joinsRead}, {"partial_waits", d.partialWaits},
        {"ring_full", d.ringFull}, {"transfer_waits", d.transferWaits}, {"shared_waits", d.sharedWaits},
        {"game_sleeps", d.gameSleeps}, {"segments", d.segments}, {"waiting_cmds", d.waitingCommands},
        {"queued", d.queued}, {"drawn_here", d.drawnHere}, {"wakes", d.wakes},
        {"worker_waits", d.workerWaits[0]}, {"worker_wait_sleeps", d.workerWaitSleeps}};
    for (const auto& [name, n] : perFrame) state.counters[std::string(name) + "/frame"] = double(n) / frames;
}
BENCHMARK(BM_PlayFrame)->ArgName("gs_threads")->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same frames with every command the workers draw timed, replayed as on idle cores (the
// figures do not wait on the machine's load, but for commands it stopped): path_ms/frame, the
// drawing's length with the waits the commands named (compare with draw_cpu_ms/frame on one
// thread for the speed-up idle cores would give); busiest_ms/frame, the worker with the most
// work (the least any waits allow); mean_ms/frame, the workers' work shared evenly; overhead,
// the workers' work over one thread's drawing CPU time measured in the same benchmark;
// timed_wall_ms/frame and timed_wait_ms/frame, the timed run's wall time and a worker's mean wait
// for the others as they were, against the replay's.
void BM_PlayFrameReplay(benchmark::State& state) {
    const int threads = int(state.range(0));
    // One thread's drawing is the difference of two runs' CPU times, each stretched by what else
    // the machine runs: the median of three pairs, taken in turn, so that one loaded run does not
    // make the speed-up.
    std::vector<double> oneMsRuns;
    Window timed;
    for (auto _ : state) {
        timed = PlayFresh(threads, true, true);
        for (int k = 0; k < 3; ++k) {
            const Window one = PlayFresh(1, true), blank = PlayFresh(1, false);
            if (!one.ok || !blank.ok) {
                state.SkipWithError("the driven run did not reach the end of its window");
                return;
            }
            oneMsRuns.push_back((double(one.cpuNs) - double(blank.cpuNs)) / double(one.frames) / 1e6);
        }
    }
    if (!timed.ok || timed.workers == 0 || oneMsRuns.empty()) {
        state.SkipWithError("the driven run did not reach the end of its window");
        return;
    }
    std::sort(oneMsRuns.begin(), oneMsRuns.end());
    const double frames = double(timed.frames);
    const double oneMs = oneMsRuns[oneMsRuns.size() / 2];
    const double pathMs = double(timed.pathNs) / frames / 1e6;
    state.counters["one_thread_draw_cpu_ms/frame"] = oneMs;
    state.counters["path_ms/frame"] = pathMs;
    state.counters["busiest_ms/frame"] = double(timed.busiestNs) / frames / 1e6;
    state.counters["mean_ms/frame"] = double(timed.timedNs) / timed.workers / frames / 1e6;
    state.counters["overhead"] = double(timed.timedNs) / frames / 1e6 / oneMs;
    state.counters["idle_speedup"] = oneMs / pathMs;
    // The timed run's own wall time per frame, drawing and all (the game's work besides the
    // drawing is about a quarter of a millisecond a frame): how far the workers' waits as they
    // happened fall behind the replay's.
    state.counters["timed_wall_ms/frame"] = double(timed.wallNs) / frames / 1e6;
    state.counters["timed_wait_ms/frame"] = double(timed.waitNs) / timed.workers / frames / 1e6;
}
BENCHMARK(BM_PlayFrameReplay)->ArgName("gs_threads")->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
