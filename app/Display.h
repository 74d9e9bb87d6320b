// What the player sees of a run: PNG screenshots of the displayed picture every N ticks and at
// exit (--screenshots DIR, --screenshot-every N), and the SDL2 window (--window) with optional
// wall-clock pacing (--realtime), whose keyboard and game controller play the pad in port 1.
// Screenshots need no wall time, so headless runs stay deterministic.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "backend/KeyScript.h"

namespace app {

struct DisplayOptions {
    std::string screenshots; // folder; empty: no screenshots
    long every = 50;         // ticks between screenshots
    bool window = false;
    bool realtime = false;
    bool padScript = false;  // an input script holds the pads: the window only shows the picture
    bool paceReport = false; // a paced run prints its slowest wall-clock second at exit
    std::vector<backend::KeyEvent> windowKeys; // typed into the window by a key script (developer switch)
};

// Installs the tick hook (chained after any hook already set), opens the window and plugs its pad
// into port 1. False, with a message, when the window cannot be opened or the screenshot folder
// cannot be created.
bool StartDisplay(const DisplayOptions& o);
// Writes the exit screenshot and closes the window.
void FinishDisplay();

// The screenshot file of a tick: DIR/frame-NNNNNN.png.
std::string ScreenshotPath(const std::string& dir, long tick);
bool WriteScreenshot(const std::string& path);

} // namespace app
