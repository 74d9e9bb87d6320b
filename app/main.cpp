// kestrava: the command line, the disc and output folders, then the game's own entry point.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Audio.h"
#include "Census.h"
#include "Display.h"
#include "Grab.h"
#include "MissionSwitch.h"
#include "InputScript.h"
#include "Options.h"
#include "SoundPackets.h"
#include "StateLog.h"
#include "StopSignals.h"
#include "SwitchFiles.h"
#include "TrailerSwitch.h"
#include "System/ContentFault.h"
#include "Game/PendingCardWrite.h"
#include "System/Heap/Heap.h"
#include "System/ImgFormat.h"
#include "System/Main.h"
#include "System/StartupFailure.h"
#include "System/System.h"
#include "CardFolder.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/gs.h"
#include "hw/gsraster.h"
#include "hw/trace.h"

namespace {

namespace fs = std::filesystem;
using kestrava::Options;

// Kept for the memory-card and input-script stand-ins.
Options g_options;
long g_ticks = 0;

// The console would wait for a disc for ever; on the PC a missing disc is an error up front.
bool CheckDisc(const Options& o) {
    std::error_code ec;
    if (!fs::is_directory(o.disc, ec)) {
        std::fprintf(stderr, "kestrava: the disc folder %s does not exist\n", o.disc.c_str());
        return false;
    }
    hw::disc::SetRoot(o.disc);
    std::string path;
    // The I/O processor's boot image, and the archive that holds every game file.
    for (const char* name : {"cdrom0:\\IOPRP243.IMG;1", IMG_ARCHIVE_DISC_NAME}) {
        if (!hw::disc::Find(name, path)) {
            std::fprintf(stderr, "kestrava: the disc %s has no %s\n", o.disc.c_str(),
                         hw::disc::RelativeName(name).c_str());
            return false;
        }
    }
    return true;
}

// A key script only types into a window. The exit status failing gives: 1 when the file cannot be
// read, 2 for a bad command line or line.
int LoadWindowKeys(const Options& o, std::vector<backend::KeyEvent>& keys) {
    if (!o.window) {
        std::fprintf(stderr, "kestrava: --window-keys types into the window: it needs --window\n");
        return 2;
    }
    std::string text, why;
    if (!app::ReadBoundedFile(o.windowKeys, app::kSwitchFileLimit, text, why)) {
        std::fprintf(stderr, "kestrava: --window-keys %s: cannot be read: %s\n", o.windowKeys.c_str(), why.c_str());
        return 1;
    }
    int line = 0;
    if (backend::ParseKeyScript(text, keys, line, why)) return 0;
    std::fprintf(stderr, "kestrava: key script %s, line %d: %s\n", o.windowKeys.c_str(), line, why.c_str());
    return 2;
}

CSystem::TICKHOOK g_previousHook = nullptr;

// The program's own work at the end of each tick, the stop last: the window's and the sound's
// hooks run first, so that a window closed in this tick is a stop asked for in it.
void OnTick(CSystem* pSystem) {
    if (g_previousHook) g_previousHook(pSystem);
    ++g_ticks;
    app::GrabTick(g_ticks);
    app::MissionTick(g_ticks);
    app::TrailerTick(g_ticks);
    app::StateLogTick(g_ticks);
    app::SoundPacketsTick(g_ticks);
    if (g_options.frames > 0 && g_ticks >= g_options.frames) kestrava::AskStop(kestrava::StopWay::FramesReached);
    if (kestrava::StopDue(g_ticks, IsCardWritePending())) pSystem->Exit(ERR_OK);
}

// Everything the program writes beside the log, finished however the run ends.
bool FinishOutputs() {
    bool whole = app::FinishAudio();
    whole = app::FinishSoundPackets(g_ticks) && whole;
    whole = app::FinishCensus() && whole;
    app::FinishDisplay();
    std::fflush(stdout);
    return whole;
}

int Run(int argc, char** argv) {
    // A log sent to a file keeps every line written before the run was stopped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // The GS draws on the cores the game's thread leaves, at most 8, unless --gs-threads says otherwise.
    hw::gs::SetDrawingThreads(hw::gs::DefaultDrawingThreads());
    // A player's log: what happens in play is reported only under --log-debug.
    hw::trace::SetPlayReports(false);
    switch (kestrava::ParseOptions(argc, argv, g_options)) {
    case kestrava::ParseResult::Help: return 0;
    case kestrava::ParseResult::Bad: return 2;
    case kestrava::ParseResult::Run: break;
    }
    if (!g_options.gsSteady) hw::gs::SetDrawingAdaptation(hw::gs::DrawingAdaptation::Timed);
    if (!CheckDisc(g_options)) return 1;
    if (!g_options.input.empty())
        if (const int status = kvapp::LoadInputScript(g_options.input)) return status;
    // A person plays a window at the game's own pace.
    const bool realtime = g_options.realtime || (g_options.window && !g_options.noRealtime);
    app::DisplayOptions display{g_options.screenshots, g_options.screenshotEvery, g_options.window, realtime,
                                !g_options.input.empty(), g_options.paceReport, {}};
    if (!g_options.windowKeys.empty())
        if (const int status = LoadWindowKeys(g_options, display.windowKeys)) return status;
    if (!g_options.card.empty() && !AttachCardFolder(g_options.card)) return 1;
    if (g_options.noCard) RemoveCard();
    hw::gs::SetRasterising(!g_options.noDraw);

    fs::path disc = fs::absolute(g_options.disc).lexically_normal();
    if (!disc.has_filename()) disc = disc.parent_path();
    std::string out = g_options.out.empty() ? (disc.parent_path() / "out").string() : g_options.out;
    hw::disc::SetOutputRoot(out);
    // The game heap is ready before the game allocates anything, as the console's start-up code
    // leaves it.
    HeapInit();
    // A developer switch's own file is refused now, before anything starts.
    if (!app::CheckCameraListSwitch() || !app::CheckTrailerSwitch()) return 1;
    kestrava::InstallStopSignals();
    if (!app::StartDisplay(display)) return 1;
    if (!app::StartAudio(g_options.window)) return 1;
    if (!app::StartSoundPackets()) return 1;
    if (!app::StartCensus()) return 1;
    g_previousHook = CSystem::SetTickHook(&OnTick);
    std::printf("kestrava: the disc %s; memory card slot 1: %s\n", g_options.disc.c_str(),
                g_options.noCard ? "empty"
                : g_options.card.empty() ? "a blank card for this run only"
                                         : ("the folder " + g_options.card).c_str());

    if (g_options.input.empty() && !g_options.window && g_options.frames == 0)
        std::fprintf(stderr, "kestrava: no pad script and no window: the game plays headless with no pad until it "
                             "exits or Ctrl-C (--window plays it in a window, --help lists the switches)\n");

    // The game's own contract: 1 after a clean end, 0 when start-up failed.
    int completed = 0;
    try {
        completed = GameMain(argc, argv);
    } catch (const hw::WaitNeverEnds& e) {
        // The console would hang here for ever; the PC says where and stops.
        FinishOutputs();
        std::fprintf(stderr, "kestrava: stopped after %ld ticks: %s\n", g_ticks, e.what());
        return 1;
    }
    // A WAV, packet or census file that is not whole fails the run.
    const bool whole = FinishOutputs();
    if (completed == 1 && !whole) return 1;
    if (completed == 1) {
        if (int sig = kestrava::StopSignal()) {
            std::fprintf(stderr, "kestrava: stopped by %s after %ld ticks\n", sig == SIGINT ? "SIGINT" : "SIGTERM",
                         g_ticks);
            return 128 + sig;
        }
        if (kestrava::WindowClosed()) std::fprintf(stderr, "kestrava: the window was closed after %ld ticks\n", g_ticks);
        return 0;
    }
    // A file the game needs was missing or refused during the run: it will not come right by
    // itself, so the run stops and says which file and why.
    if (const char* fault = ContentFaultText(); *fault) {
        std::fprintf(stderr, "kestrava: stopped after %ld ticks: content fault: %s\n", g_ticks, fault);
        return 1;
    }
    ERROR error = GameLastError();
    const char* why = StartupFailureText();
    std::fprintf(stderr, "kestrava: start-up failed with %s (%d)%s%s\n", CSystem::GetErrorString(error),
                 static_cast<int>(error), *why ? ": " : "", why);
    return 1;
}

// What the PC's libraries throw (a folder that cannot be listed, memory that cannot be had) ends
// the run with exit 1 and the reason, never an abort.
int Stopped(const std::string& why) {
    try {
        FinishOutputs();
    } catch (...) {
        // The reason below is what the player needs; a second failure adds nothing to it.
    }
    std::fprintf(stderr, "kestrava: stopped after %ld ticks: %s\n", g_ticks, why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const fs::filesystem_error& e) {
        std::string paths = e.path1().string();
        if (!e.path2().empty()) paths += ", " + e.path2().string();
        return Stopped(paths + ": " + e.code().message());
    } catch (const std::exception& e) {
        return Stopped(e.what());
    } catch (...) {
        return Stopped("an unknown error");
    }
}
