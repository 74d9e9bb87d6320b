// The driven run of the sample disc (data/scripts/MainMenuStuntDriven.txt: the main menu's stunt
// played and won, the score screen confirmed), as the program plays it headless. Each run is a
// fresh process, as the program is. Its ticks are reported in three windows:
// - play (play_*, and the per-tick and per-pixel figures): steady play, the ticks that end with
//   the career play on top of the state stack and whose game time is at most one frame (two
//   vertical blanks, 40 ms: in play one tick takes a frame and the next none). The CPU time per
//   tick, drawing and not drawing, the pixels the GS wrote per frame and the CPU time per written
//   pixel (the drawing run's extra time over the run that draws nothing), and how many times
//   faster than real time steady play ran (play_x_realtime, play_x_realtime_nodraw);
// - loading (loading_*): the ticks whose game time is more than a frame or that showed more
//   than one frame (start-up, the loading screens, the level and mission loads, including the
//   one that ends with the career play already on top): their count, frames, game time and CPU
//   time, drawing and not drawing;
// - the whole run (run_*): its ticks, game time, CPU time drawing and not drawing, and how many
//   times faster than real time it ran (run_x_realtime, run_x_realtime_nodraw); and the CPU time
//   drawing adds to each drawn frame (draw_cpu_ms/frame: the drawing run's over the blank run's,
//   all threads).
//
// The wall clock depends on what else the machine runs, so the drawing run also reports, per
// drawn frame of the whole run, figures that do not: the CPU time of the game's thread and of the
// drawing workers (ms/frame), the share of pixels the game's thread drew itself (here_share), how
// often it waited for the workers (joins/frame, and why: overlap, transfer, touching, read), the
// transfers it queued behind the drawing they touch instead of waiting (transfers_queued/frame), the
// CLUT loads that took the colours such a transfer sent instead of waiting (cluts_from_sent/frame), the
// pauses it spun per wait (spins/wait) and how often it slept, how often workers went to sleep and
// were woken, the segments of claims (where parts of different workers met) and the queued commands
// with a part waiting for another worker, how often workers waited for each other and for how long
// in all (worker_wait_ms: wall time, load-dependent) and the least of any worker (least_wait_ms),
// the largest worker's share of the workers' pixels (largest_share: 1 / threads is an
// even split) and of their CPU time (largest_cpu_share), and the primitives cut in slices of columns instead of bands (sliced/frame, and
// sliced_area: their share of the queued rectangles' pixels).
//
// BM_DrivenReplay, in a run of its own at the default thread count, times each command the
// workers draw and replays the drawing on idle cores, each worker drawing its commands for the
// time they took: path_ms/frame with the waits the commands named, barrier_path_ms/frame had every
// worker waited for all at each new segment, busiest_ms/frame the worker with the most work (the
// least any waits allow). The times are wall times of each command: load shows in them, far less
// than in run_x_realtime.
//
// On a machine busy with other work, `chrt -f 1 taskset -c 0-3 kv_bench_driven` gives the runs
// the four cores whenever they can run; even so, compare figures only between runs taken in turn.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>

#include "Game/GameStateIds.h"
#include "Renderer/FrontEnd.h"
#include "System/Director/GameState.h"
#include "System/Heap/Heap.h"
#include "System/Main.h"
#include "System/System.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/gs.h"
#include "hw/gsraster.h"
#include "hw/padfeed.h"
#include "hw/trace.h"
#include "gs/GsDrawingStats.h"

namespace {

// The tick after the score screen is confirmed, as the whole-game test stops.
constexpr long kTicks = 1198;

struct RunFigures {
    bool ok = false;
    long playTicks = 0;
    long playFrames = 0;
    uint64_t playCpuNs = 0;
    uint64_t playPixels = 0;
    uint64_t playVirtualNs = 0;
    uint64_t playWallNs = 0;
    long loadingTicks = 0;
    long loadingFrames = 0;
    uint64_t loadingVirtualNs = 0;
    uint64_t loadingCpuNs = 0;
    uint64_t runCpuNs = 0;
    uint64_t runVirtualNs = 0;
    uint64_t runWallNs = 0;
    long runFrames = 0;
    uint64_t gameThreadCpuNs = 0;
    hw::gs::DrawingStats drawing;
};

uint64_t CpuNs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// A frame of game time: play shows 25 frames a second, two vertical blanks each.
constexpr uint64_t kFrameVBlanks = 2;

uint64_t WallNs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

struct Tally {
    RunFigures figures;
    long tick = 0;
    uint64_t cpu = 0, pixels = 0, wall = 0, now = 0, vblanks = 0;
    u32 frame = 0;
    bool inPlay = false;
};
Tally g_tally;

// Each tick's cost counts for play when the career play was on top as the tick ended and the
// tick took no more than a frame of game time; a tick that took more, or showed several frames,
// was loading. The pixel count waits for the drawing threads, which the game itself does only a
// few times a frame: it is read only where steady play begins or ends, so the threads keep their
// pace in between.
void OnTick(CSystem* pSystem) {
    Tally& t = g_tally;
    const uint64_t cpu = CpuNs(), wall = WallNs(), now = hw::NowNs(), vblanks = hw::VBlankCount();
    const u32 frame = renderer_m().frame;
    const long frames = long(frame - t.frame);
    const bool loading = vblanks - t.vblanks > kFrameVBlanks || frames > 1;
    const bool inPlay = !loading && g_pCurrentState && g_pCurrentState->m_dwID == GS_CCareerGameState;
    RunFigures& f = t.figures;
    if (inPlay) {
        ++f.playTicks;
        f.playCpuNs += cpu - t.cpu;
        f.playFrames += frames;
        f.playVirtualNs += now - t.now;
        f.playWallNs += wall - t.wall;
    } else if (loading) {
        ++f.loadingTicks;
        f.loadingCpuNs += cpu - t.cpu;
        f.loadingFrames += frames;
        f.loadingVirtualNs += now - t.now;
    }
    if (inPlay != t.inPlay) {
        const uint64_t pixels = hw::gs::PixelsWritten();
        if (t.inPlay) f.playPixels += pixels - t.pixels;
        t.pixels = pixels;
        t.inPlay = inPlay;
    }
    t.cpu = cpu, t.frame = frame, t.wall = wall, t.now = now, t.vblanks = vblanks;
    if (++t.tick >= kTicks) pSystem->Exit(ERR_OK);
}

// The GS stand-in's drawing threads; 0 for the program's default (one fewer than the cores it may
// run on, from 1 to 8).
void UseGsThreads(int threads) {
    hw::gs::SetDrawingThreads(threads ? threads : hw::gs::DefaultDrawingThreads());
}

// The whole run in this (child) process, set up as the program sets itself up.
RunFigures PlayDriven(int gsThreads, bool draw, bool timed) {
    HeapInit();
    hw::trace::Enable(false);
    hw::trace::SetGameLogQuiet(true);
    hw::disc::SetRoot(KV_DISC_DIR);
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("kv_bench_driven_" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);
    hw::disc::SetOutputRoot(out.string());
    hw::pad::ScriptError error;
    if (!hw::pad::LoadScriptFile(KV_SOURCE_DIR "/data/scripts/MainMenuStuntDriven.txt", error)) return {};
    UseGsThreads(gsThreads);
    hw::gs::SetRasterising(draw);
    if (timed) hw::gs::TimeDrawingCommands();
    CSystem::SetTickHook(&OnTick);

    g_tally.cpu = CpuNs();
    const uint64_t cpuStart = g_tally.cpu;
    g_tally.wall = WallNs();
    g_tally.now = hw::NowNs();
    g_tally.vblanks = hw::VBlankCount();
    const uint64_t threadStart = CpuNs(CLOCK_THREAD_CPUTIME_ID);
    const u32 frameStart = renderer_m().frame;
    const uint64_t virtualStart = hw::NowNs();
    const auto wallStart = std::chrono::steady_clock::now();
    const int completed = GameMain(0, nullptr);
    RunFigures& f = g_tally.figures;
    f.gameThreadCpuNs = CpuNs(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    f.runCpuNs = CpuNs() - cpuStart;
    f.runFrames = long(renderer_m().frame - frameStart);
    f.drawing = hw::gs::DrawingStatsNow();
    if (g_tally.inPlay) f.playPixels += hw::gs::PixelsWritten() - g_tally.pixels;
    const auto wall = std::chrono::steady_clock::now() - wallStart;
    f.runWallNs = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count());
    f.runVirtualNs = hw::NowNs() - virtualStart;
    f.ok = completed == 1 && g_tally.tick == kTicks && f.playTicks > 0;
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    return f;
}

// Runs PlayDriven in a child process, so that each run starts from a fresh game.
RunFigures PlayDrivenFresh(int gsThreads, bool draw, bool timed = false) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const RunFigures f = PlayDriven(gsThreads, draw, timed);
        const bool sent = ::write(fds[1], &f, sizeof f) == ssize_t(sizeof f);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    RunFigures f;
    if (pid < 0 || ::read(fds[0], &f, sizeof f) != ssize_t(sizeof f)) f = {};
    ::close(fds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return f;
}

// The load-independent figures of the drawing run (see the top of the file).
void ReportDrawing(benchmark::State& state, const RunFigures& f) {
    const hw::gs::DrawingStats& s = f.drawing;
    const double frames = double(std::max(f.runFrames, 1L));
    uint64_t workerCpu = 0, workerPixels = 0, largest = 0;
    for (int i = 0; i < s.workers; ++i) {
        workerCpu += s.workerCpuNs[i];
        workerPixels += s.workerPixels[i];
        largest = std::max(largest, s.workerPixels[i]);
    }
    const double waits = double(s.joins + s.partialWaits + s.ringFull);
    state.counters["frames"] = double(f.runFrames);
    state.counters["game_ms/frame"] = double(f.gameThreadCpuNs) / frames / 1e6;
    state.counters["workers_ms/frame"] = double(workerCpu) / frames / 1e6;
    if (s.workers == 0) return;
    state.counters["here_share"] = double(s.pixelsHere) / double(std::max<uint64_t>(s.pixelsHere + workerPixels, 1));
    state.counters["joins/frame"] = double(s.joins) / frames;
    state.counters["j_overlap/frame"] = double(s.joinsOverlap) / frames;
    state.counters["j_transfer/frame"] = double(s.joinsTransfer) / frames;
    state.counters["j_touching/frame"] = double(s.joinsTouching) / frames;
    state.counters["j_read/frame"] = double(s.joinsRead) / frames;
    state.counters["partial_waits/frame"] = double(s.partialWaits) / frames;
    state.counters["transfers_queued/frame"] = double(s.transfersQueued) / frames;
    state.counters["cluts_from_sent/frame"] = double(s.readsFromSent) / frames;
    state.counters["sliced/frame"] = double(s.sliced) / frames;
    state.counters["sliced_area"] = double(s.slicedArea) / double(std::max<uint64_t>(s.queuedArea, 1));
    state.counters["segments/frame"] = double(s.segments) / frames;
    state.counters["waiting_cmds/frame"] = double(s.waitingCommands) / frames;
    uint64_t workerWaits = 0, workerWaitNs = 0, leastWaitNs = s.workerWaitNs[0];
    for (int i = 0; i < s.workers; ++i) {
        workerWaits += s.workerWaits[i];
        workerWaitNs += s.workerWaitNs[i];
        leastWaitNs = std::min(leastWaitNs, s.workerWaitNs[i]);
    }
    state.counters["worker_waits/frame"] = double(workerWaits) / frames;
    state.counters["worker_wait_sleeps/frame"] = double(s.workerWaitSleeps) / frames;
    state.counters["worker_wait_ms/frame"] = double(workerWaitNs) / frames / 1e6;
    state.counters["least_wait_ms/frame"] = double(leastWaitNs) / frames / 1e6;
    state.counters["ring_full/frame"] = double(s.ringFull) / frames;
    state.counters["spins/wait"] = waits > 0 ? double(s.gameSpins) / waits : 0.0;
    state.counters["wait_ms/frame"] = double(s.waitNs) / frames / 1e6;
    state.counters["game_sleeps/frame"] = double(s.gameSleeps) / frames;
    state.counters["worker_sleeps/frame"] = double(s.workerSleeps) / frames;
    state.counters["worker_spins/frame"] = double(s.workerSpins) / frames;
    state.counters["wakes/frame"] = double(s.wakes) / frames;
    state.counters["largest_share"] = workerPixels ? double(largest) / double(workerPixels) : 0.0;
    uint64_t largestCpu = 0;
    for (int i = 0; i < s.workers; ++i) largestCpu = std::max(largestCpu, s.workerCpuNs[i]);
    state.counters["largest_cpu_share"] = workerCpu ? double(largestCpu) / double(workerCpu) : 0.0;
}

void BM_DrivenPlay(benchmark::State& state) {
    const int gsThreads = int(state.range(0));
    RunFigures drawn, blank;
    for (auto _ : state) {
        drawn = PlayDrivenFresh(gsThreads, true);
        blank = PlayDrivenFresh(gsThreads, false);
    }
    if (!drawn.ok || !blank.ok) {
        state.SkipWithError("the driven run did not play through");
        return;
    }
    // Both runs play the same ticks; a difference in their windows would mix the figures.
    if (drawn.playTicks != blank.playTicks || drawn.loadingTicks != blank.loadingTicks) {
        state.SkipWithError("the drawing and the blank run saw different play windows");
        return;
    }
    const double ticks = double(drawn.playTicks);
    const double extraNs = double(drawn.playCpuNs) - double(blank.playCpuNs);
    state.counters["play_ticks"] = ticks;
    state.counters["play_frames"] = double(drawn.playFrames);
    state.counters["play_game_s"] = double(drawn.playVirtualNs) / 1e9;
    state.counters["cpu_us/tick"] = double(drawn.playCpuNs) / ticks / 1e3;
    state.counters["cpu_us/tick_nodraw"] = double(blank.playCpuNs) / ticks / 1e3;
    state.counters["pixels/frame"] = double(drawn.playPixels) / double(drawn.playFrames);
    state.counters["cpu_ns/pixel"] = drawn.playPixels ? extraNs / double(drawn.playPixels) : 0.0;
    state.counters["play_x_realtime"] = double(drawn.playVirtualNs) / double(drawn.playWallNs);
    state.counters["play_x_realtime_nodraw"] = double(blank.playVirtualNs) / double(blank.playWallNs);
    state.counters["loading_ticks"] = double(drawn.loadingTicks);
    state.counters["loading_frames"] = double(drawn.loadingFrames);
    state.counters["loading_game_s"] = double(drawn.loadingVirtualNs) / 1e9;
    state.counters["loading_cpu_ms"] = double(drawn.loadingCpuNs) / 1e6;
    state.counters["loading_cpu_ms_nodraw"] = double(blank.loadingCpuNs) / 1e6;
    state.counters["run_ticks"] = double(kTicks);
    state.counters["run_game_s"] = double(drawn.runVirtualNs) / 1e9;
    state.counters["run_cpu_s"] = double(drawn.runCpuNs) / 1e9;
    state.counters["run_cpu_s_nodraw"] = double(blank.runCpuNs) / 1e9;
    state.counters["run_x_realtime"] = double(drawn.runVirtualNs) / double(drawn.runWallNs);
    state.counters["run_x_realtime_nodraw"] = double(blank.runVirtualNs) / double(blank.runWallNs);
    // What drawing costs a frame: the drawing run's CPU time over the blank run's, per drawn frame.
    state.counters["draw_cpu_ms/frame"] =
        (double(drawn.runCpuNs) - double(blank.runCpuNs)) / double(std::max(drawn.runFrames, 1L)) / 1e6;
    ReportDrawing(state, drawn);
}
// One GS thread, four, then the program's default for the cores the benchmark may run on (the
// figure for a four-core machine: run under `taskset -c 0-3`, which gives three).
BENCHMARK(BM_DrivenPlay)->ArgName("gs_threads")->Arg(1)->Arg(4)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The drawing of the driven run at the default thread count replayed on idle cores (see the top
// of the file), from a run of its own: timing every command slows the run a little.
void BM_DrivenReplay(benchmark::State& state) {
    RunFigures f;
    for (auto _ : state) f = PlayDrivenFresh(0, true, true);
    if (!f.ok) {
        state.SkipWithError("the driven run did not play through");
        return;
    }
    const hw::gs::DrawingStats& s = f.drawing;
    const double frames = double(std::max(f.runFrames, 1L));
    state.counters["workers"] = double(s.workers);
    state.counters["path_ms/frame"] = double(s.pathNs) / frames / 1e6;
    state.counters["barrier_path_ms/frame"] = double(s.barrierPathNs) / frames / 1e6;
    state.counters["busiest_ms/frame"] = double(s.busiestNs) / frames / 1e6;
    state.counters["segments/frame"] = double(s.segments) / frames;
}
BENCHMARK(BM_DrivenReplay)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
