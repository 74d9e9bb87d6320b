// kestrava: the command line, the disc and output folders, then the game's own entry point.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "Display.h"
#include "System/Heap/Heap.h"
#include "System/ImgFormat.h"
#include "System/Main.h"
#include "System/System.h"
#include "hw/disc.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string disc = KV_DEFAULT_DISC;
    std::string out;
    std::string card;
    std::string input;
    long frames = 0;
};

// Kept for the memory-card and input-script stand-ins.
Options g_options;
app::DisplayOptions g_display;
long g_ticks = 0;

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: kestrava [--disc DIR] [--frames N] [--card DIR] [--input FILE] [--out DIR] [--help]\n"
                 "  --disc DIR    the disc folder to play (default %s)\n"
                 "  --frames N    stop after N main-loop ticks (0: run until the game exits)\n"
                 "  --card DIR    the memory-card folder\n"
                 "  --input FILE  an input script for the pads\n"
                 "  --out DIR     where files the game writes land (default DISC/../out)\n",
                 KV_DEFAULT_DISC);
    app::PrintDisplayUsage(to);
}

// 0 on success, 1 to exit successfully at once (--help), -1 on a bad command line.
int ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            return 1;
        }
        bool ok = true;
        if (a == "--disc") ok = value(o.disc);
        else if (a == "--out") ok = value(o.out);
        else if (a == "--card") ok = value(o.card);
        else if (a == "--input") ok = value(o.input);
        else if (a == "--frames") {
            std::string n;
            char* end = nullptr;
            ok = value(n);
            if (ok) o.frames = std::strtol(n.c_str(), &end, 10);
            ok = ok && !n.empty() && *end == 0 && o.frames >= 0;
        } else if (int taken = app::ParseDisplayOption(argc, argv, i, g_display)) {
            if (taken < 0) return -1;
        } else {
            std::fprintf(stderr, "kestrava: unknown option %s\n", argv[i]);
            return -1;
        }
        if (!ok) {
            std::fprintf(stderr, "kestrava: %.*s needs a %s\n", static_cast<int>(a.size()), a.data(),
                         a == "--frames" ? "non-negative number" : "value");
            return -1;
        }
    }
    return 0;
}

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

void StopAfterFrames(CSystem* pSystem) {
    if (++g_ticks >= g_options.frames) pSystem->Exit(ERR_OK);
}

} // namespace

int main(int argc, char** argv) {
    int parsed = ParseArgs(argc, argv, g_options);
    if (parsed != 0) return parsed > 0 ? 0 : 2;
    if (!CheckDisc(g_options)) return 1;

    fs::path disc = fs::absolute(g_options.disc).lexically_normal();
    if (!disc.has_filename()) disc = disc.parent_path();
    std::string out = g_options.out.empty() ? (disc.parent_path() / "out").string() : g_options.out;
    hw::disc::SetOutputRoot(out);
    if (g_options.frames > 0) CSystem::SetTickHook(&StopAfterFrames);
    if (!app::StartDisplay(g_display)) return 1;

    // The game heap is ready before the game allocates anything, as the console's start-up code
    // leaves it.
    HeapInit();

    // The game's own contract: 1 after a clean end, 0 when start-up failed.
    int result = GameMain(argc, argv);
    app::FinishDisplay();
    if (result == 1) return 0;
    ERROR error = GameLastError();
    std::fprintf(stderr, "kestrava: the game stopped with %s (%d)\n", CSystem::GetErrorString(error),
                 static_cast<int>(error));
    return 1;
}
