// The program's command line: one table row per option (name, value, help, setter), so the
// usage text and the parser never disagree and a new option is one row.
#pragma once

#include <cstdio>
#include <string>

namespace kestrava {

struct Options {
    std::string disc = KV_DEFAULT_DISC;
    std::string out;
    std::string card;
    std::string input;
    long frames = 0; // 0: no limit
    std::string screenshots;  // folder for PNGs of the displayed picture; empty: none
    long screenshotEvery = 50; // ticks between screenshots
    bool window = false;
    std::string windowKeys; // a key script typed into the window
    bool realtime = false;
    bool noRealtime = false; // a window runs as fast as it can
    bool noCard = false; // slot 1 starts empty
    bool noDraw = false; // the GS rasterises nothing
    bool gsSteady = false; // the drawing threads draw whatever the machine's load
    bool paceReport = false; // a paced run reports its slowest second
};

enum class ParseResult { Run, Help, Bad };

// Reads argv into options. Help prints the usage to stdout; Bad prints the reason to err.
ParseResult ParseOptions(int argc, char** argv, Options& options, std::FILE* err = stderr);
void PrintUsage(std::FILE* to);

// A decimal count from 0 to the largest long; false for anything else (signs, spaces, overflow).
bool ParseCount(const char* text, long& out);

} // namespace kestrava
