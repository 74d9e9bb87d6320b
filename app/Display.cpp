#include "Display.h"

#include "StopSignals.h"

#include "System/System.h"
#include "backend/Png.h"
#include "backend/Window.h"
#include "hw/clock.h"
#include "hw/gs.h"
#include "hw/padfeed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

namespace app {
namespace {

struct DisplayState {
    DisplayOptions options;
    CSystem::TICKHOOK previous = nullptr;
    long tick = 0;
    long lastShot = -1;
    bool active = false;
    std::chrono::steady_clock::time_point wallStart;
    uint64_t virtualStart = 0;
    uint64_t presentedVersion = ~uint64_t(0);
    long presentedTick = 0;
    // The game time each whole second of wall time played (--pace-report), from the first tick.
    std::vector<uint64_t> paceNs;
    uint64_t paceMarkNs = 0;
    uint64_t paceWallNs = 0, pacePlayedNs = 0; // wall and game time at the last tick
    long presents = 0;
};

constexpr long kPresentAtLeastEvery = 25;

DisplayState& S() {
    static DisplayState s;
    return s;
}

void Shoot(long tick) {
    DisplayState& s = S();
    if (s.options.screenshots.empty() || s.lastShot == tick) return;
    s.lastShot = tick;
    WriteScreenshot(ScreenshotPath(s.options.screenshots, tick));
}

void ComposeForWindow(uint32_t* out, int pitch, hw::gs::PixelOrder order) {
    hw::gs::ComposeDisplayedPicture(out, pitch, order);
}

void NotePace(DisplayState& s);

void OnTick(CSystem* pSystem) {
    DisplayState& s = S();
    if (s.previous) s.previous(pSystem);
    ++s.tick;
    if (!s.options.screenshots.empty() && s.tick % s.options.every == 0) Shoot(s.tick);
    if (backend::WindowIsOpen()) {
        // A picture is composed only when it may have changed (the game draws a frame every
        // other tick), and at least twice a second in case drawing reported late.
        const uint64_t version = hw::gs::DisplaySourceVersion();
        if (version != s.presentedVersion || s.tick - s.presentedTick >= kPresentAtLeastEvery) {
            // A picture still on its way to the display is not waited for: this one goes later.
            if (backend::WindowPresent(&ComposeForWindow)) {
                ++s.presents;
                s.presentedVersion = hw::gs::DisplaySourceVersion();
                s.presentedTick = s.tick;
            }
        }
        // The port's next frame: keys typed now reach the game's next pad read. A closed window
        // ends the run as a stop signal does, keeping a save the game owes.
        if (!backend::WindowPump(hw::pad::PortFrame(0))) kestrava::AskStop(kestrava::StopWay::WindowClosed);
        if (!s.options.padScript) hw::pad::SetPortInput(0, backend::WindowPadInput());
    }
    if (s.options.realtime) {
        // The pace is taken from the first tick: the start-up's loading before it is not waited
        // out again on the wall clock, so its picture shows as soon as the window is open.
        if (s.tick == 1) {
            s.wallStart = std::chrono::steady_clock::now();
            s.virtualStart = hw::NowNs();
        }
        // Virtual time runs ahead of the wall clock only by as much as we sleep here.
        auto due = s.wallStart + std::chrono::nanoseconds(hw::NowNs() - s.virtualStart);
        if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
        if (s.options.paceReport) NotePace(s);
    }
}

// Each wall-clock second that ended since the last tick gets the game time played in it. A tick
// may span several seconds (a load's disc reads advance the game's time in one tick, and the pace
// then sleeps them out): its game time is shared along the wall time it took, so that the seconds
// after the first are not reported as playing nothing.
void NotePace(DisplayState& s) {
    const uint64_t wall = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - s.wallStart)
                                       .count());
    const uint64_t played = hw::NowNs() - s.virtualStart;
    while (wall >= (s.paceNs.size() + 1) * 1000000000ull) {
        const uint64_t end = (s.paceNs.size() + 1) * 1000000000ull;
        const double share = wall > s.paceWallNs ? double(end - s.paceWallNs) / double(wall - s.paceWallNs) : 1.0;
        const uint64_t at = s.pacePlayedNs + uint64_t(double(played - s.pacePlayedNs) * share);
        s.paceNs.push_back(at - s.paceMarkNs);
        s.paceMarkNs = at;
    }
    s.paceWallNs = wall;
    s.pacePlayedNs = played;
}

void ReportPace(const DisplayState& s) {
    if (!s.options.paceReport || s.paceNs.empty()) return;
    std::vector<uint64_t> sorted = s.paceNs;
    std::sort(sorted.begin(), sorted.end());
    const auto fields = [](uint64_t ns) { return double(ns) / 20e6; };
    std::fprintf(stderr, "kestrava: paced %zu s: fields a second: slowest %.1f, median %.1f; %ld pictures presented\n",
                 sorted.size(), fields(sorted.front()), fields(sorted[sorted.size() / 2]), s.presents);
}

} // namespace

bool StartDisplay(const DisplayOptions& o) {
    DisplayState& s = S();
    s.options = o;
    if (!o.screenshots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.screenshots, ec);
        if (!std::filesystem::is_directory(o.screenshots, ec)) {
            std::fprintf(stderr, "kestrava: cannot create the screenshot folder %s\n", o.screenshots.c_str());
            return false;
        }
    }
    if (o.window) {
        if (!backend::WindowAvailable()) {
            std::fprintf(stderr, "kestrava: this build has no window (built without SDL2)\n");
            return false;
        }
        if (!backend::WindowOpen("Kestrava", hw::gs::kPictureWidth, hw::gs::kPictureHeight)) return false;
        backend::WindowSetKeyScript(o.windowKeys);
        // Plugged before start-up, as a pad script's frame-0 plug, so the game finds it set up.
        if (!o.padScript) hw::pad::SetPortModel(0, hw::pad::Model::DualShock2);
    }
    if (o.screenshots.empty() && !o.window && !o.realtime) return true;
    s.wallStart = std::chrono::steady_clock::now();
    s.virtualStart = hw::NowNs();
    s.previous = CSystem::SetTickHook(&OnTick);
    s.active = true;
    return true;
}

void FinishDisplay() {
    DisplayState& s = S();
    if (!s.active) return;
    Shoot(s.tick);
    ReportPace(s);
    backend::WindowClose();
    CSystem::SetTickHook(s.previous);
    s.active = false;
}

std::string ScreenshotPath(const std::string& dir, long tick) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", tick);
    return (std::filesystem::path(dir) / name).string();
}

bool WriteScreenshot(const std::string& path) {
    hw::gs::Picture p = hw::gs::DisplayedPicture();
    return backend::WritePng(path, p.width, p.height, p.rgba);
}

} // namespace app
