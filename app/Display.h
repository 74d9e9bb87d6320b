// What the player sees of a run: PNG screenshots of the displayed picture every N ticks and at
// exit (--screenshots DIR, --screenshot-every N), and the SDL2 window (--window) with optional
// wall-clock pacing (--realtime). Screenshots need no wall time, so headless runs stay
// deterministic.
#pragma once

#include <cstdio>
#include <string>

namespace app {

struct DisplayOptions {
    std::string screenshots; // folder; empty: no screenshots
    long every = 50;         // ticks between screenshots
    bool window = false;
    bool realtime = false;
};

// Takes argv[i] when it is a display option, moving i over its value: 1 when taken, 0 when it
// is not a display option, -1 for a bad value (a message is printed).
int ParseDisplayOption(int argc, char** argv, int& i, DisplayOptions& o);
void PrintDisplayUsage(std::FILE* to);

// Installs the tick hook (chained after any hook already set) and opens the window. False, with
// a message, when the window cannot be opened or the screenshot folder cannot be created.
bool StartDisplay(const DisplayOptions& o);
// Writes the exit screenshot and closes the window.
void FinishDisplay();

// The screenshot file of a tick: DIR/frame-NNNNNN.png.
std::string ScreenshotPath(const std::string& dir, long tick);
bool WriteScreenshot(const std::string& path);

} // namespace app
