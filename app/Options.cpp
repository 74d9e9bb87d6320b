/*
 * Turns the command line into settings through one table, whose rows tie an option's name to its
 * help text, its setter and the checks its value must pass. The parser looks a word up there,
 * hands the next word to the setter if the row takes a value, then checks the path the row asks
 * for; the usage text walks the same rows. Some setters fill the Options object, others set state
 * elsewhere in the program at once, so a line refused at a later word may already have changed
 * both. Conflicts between options are judged after the last word.
 */
#include "Options.h"

#include "Audio.h"
#include "Census.h"
#include "Grab.h"
#include "MissionSwitch.h"
#include "SoundPackets.h"
#include "StateLog.h"
#include "SwitchFiles.h"
#include "TrailerSwitch.h"
#include "backend/KeyMap.h"
#include "hw/gs.h"
#include "hw/trace.h"
#include "Sfx/SfxLog.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace kestrava {

namespace {

// Returns an empty string when the value was taken, else what the option needs.
using Setter = const char* (*)(Options&, const char* value);

// A row that leaves out the last two fields gets their defaults: no pictures needed, no path to
// check. A row that names a path kind must also spell out needsPictures, as the initialisers go by
// position.
struct OptionRow {
    const char* name;
    const char* value; // nullptr for a switch without a value
    const char* help;
    // Must not return null: the parser reads the first character of the result to tell acceptance
    // from refusal.
    Setter set;
    bool needsPictures = false; // refused with --no-draw
    app::PathKind path = app::PathKind::None; // what must stand at the value's path, if anything
};

// Takes whatever it is given; what must stand at a path is left to the row's path kind, checked
// after the setter has run. The field is a template argument, so each use is a plain function
// whose address fits Setter. A repeated option overwrites the earlier value.
template <std::string Options::*Field>
const char* Text(Options& o, const char* v) {
    o.*Field = v;
    return "";
}

// Parses straight into the field, which keeps its former value on a refusal because ParseCount
// writes only what it accepts.
const char* Frames(Options& o, const char* v) { return ParseCount(v, o.frames) ? "" : "a whole number from 0 to 9223372036854775807"; }

// Parses into a local first, because 0 is a good count but not a good interval; the field changes
// once both tests are passed.
const char* Every(Options& o, const char* v) {
    long n = 0;
    if (!ParseCount(v, n) || n == 0) return "a whole number from 1 to 9223372036854775807";
    o.screenshotEvery = n;
    return "";
}

// The value goes unnamed because the parser passes null for a row without one. Giving a switch
// twice is the same as giving it once.
template <bool Options::*Field>
const char* Switch(Options& o, const char*) {
    o.*Field = true;
    return "";
}

// Hands the number to the GS during parsing instead of storing it in Options. The range is tested
// on the long before the cast to int, so 4294967297 is refused rather than cut down to 1.
const char* GsThreads(Options&, const char* v) {
    long n = 0;
    if (!ParseCount(v, n) || n < 1 || n > 8) return "a whole number from 1 to 8";
    hw::gs::SetDrawingThreads(int(n));
    return "";
}

// Row order is the order of the usage text. Names must be unique, since the lookup keeps the last
// match. --screenshot-every is not marked as needing pictures, so it does not clash with --no-draw
// by itself. The lambdas must stay without captures to convert to Setter.
const OptionRow kOptions[] = {
    {"--disc", "DIR", "the disc folder to play (default " KV_DEFAULT_DISC ")", &Text<&Options::disc>, false, app::PathKind::Folder},
    {"--frames", "N",
     "stop after N main-loop ticks; without it, or with 0, the game runs at full speed until it exits or is "
     "stopped (Ctrl-C)",
     &Frames},
    {"--card", "DIR", "the memory-card folder", &Text<&Options::card>, false, app::PathKind::Folder},
    {"--no-card", nullptr, "start with memory-card slot 1 empty", &Switch<&Options::noCard>},
    {"--input", "FILE", "a pad script that holds the pads (without it, and without --window, no pad is connected)", &Text<&Options::input>, false, app::PathKind::ReadFile},
    {"--out", "DIR", "where files the game writes land (default DISC/../out)", &Text<&Options::out>},
    {"--screenshots", "DIR", "write the displayed picture as DIR/frame-NNNNNN.png (by tick)",
     &Text<&Options::screenshots>, true, app::PathKind::Folder},
    {"--screenshot-every", "N", "every N ticks (default 50), and once at exit", &Every},
    {"--window", nullptr,
     "show the picture in a window, whose keyboard and first game controller play the pad in port 1 (the keys "
     "below; with --input the script holds the pads instead)",
     &Switch<&Options::window>, true},
    {"--window-keys", "FILE",
     "(developer switch) type a key script into the window: lines of TIME press|release|tap KEY..., TIME a pad "
     "frame as in --input scripts, KEY as below",
     &Text<&Options::windowKeys>, false, app::PathKind::ReadFile},
    {"--grab", "N",
     "from tick N save the displayed picture once, as OUT/SCREENS/SCRNNNNN.BMP (again for each --grab: the "
     "files are numbered in the order taken)",
     &app::SetGrabTick,
     true},
    {"--no-draw", nullptr,
     "(developer switch) draw no pixel: the GS takes every packet but rasterises nothing, the vector unit's "
     "drawing routines are skipped and movies decode no pixels, so the logic, the log, the saves and the virtual "
     "time are those of a drawing run; refused with --screenshots, --grab and --window",
     &Switch<&Options::noDraw>},
    {"--realtime", nullptr, "pace the virtual clock to the wall clock (a window always is, unless --no-realtime)",
     &Switch<&Options::realtime>},
    {"--no-realtime", nullptr, "(developer switch) let a window run as fast as the machine can",
     &Switch<&Options::noRealtime>},
    {"--gs-threads", "N", "draw on N threads (default: one fewer than the cores this process may run on, from 1 to 8; 1 draws on the game's thread); the game's thread draws alone until the workers prove faster, and again whenever it is (a busy machine)", &GsThreads},
    {"--pace-report", nullptr,
     "(developer switch) a paced run (--realtime, --window) prints at exit on stderr the game time its slowest "
     "second of wall time played, in fields of 20 ms (50 when it kept pace), and its median",
     &Switch<&Options::paceReport>},
    {"--gs-steady", nullptr, "(developer switch) the drawing threads draw however busy the machine is (for benchmarks)",
     &Switch<&Options::gsSteady>},
    {"--wav", "FILE", "write the run's whole sound as a 16-bit stereo 48 kHz WAV file (with --window it also plays)", &app::SetWav, false, app::PathKind::WriteFile},
    {"--sound-packets", "FILE",
     "(developer switch) write every command the game sends to the sound module, with its tick, as text lines "
     "TICK TIME_NS WORD ARG... (docs/PLAYING.md)",
     &app::SetSoundPackets, false, app::PathKind::WriteFile},
    {"--census", "FILE",
     "(developer switch) when the program ends, write what the run reached (classes made and updated, node types "
     "enabled and decided, actor types, effect kinds, hard-coded types, input streams, states, sound banks, "
     "streams, save kinds, vehicle kinds, toys, grounds, and behaviours: wheel sprays, points broken off, "
     "ejections, clock commands, culled zones, trailer snapshots, fly-bys, movies) as sorted KIND NAME lines",
     &app::SetCensus, false, app::PathKind::WriteFile},
    {"--log-states", nullptr, "print the stack of game states whenever it changes", &app::SetLogStates},
    {"--log-debug", nullptr,
     "(developer switch) print the game's reports of what happens in play: characters, nodes, cars, effects, the "
     "arena, the score screen's items, memory figures",
     [](Options&, const char*) -> const char* { hw::trace::SetPlayReports(true); return ""; }},
    {"--log-effects", nullptr, "(developer switch) print where and at which game frame each wheel, spark, debris and skidmark effect starts", [](Options&, const char*) -> const char* { g_bSfxLogEffects = true; return ""; }},
    {"--mission", "NAME[:LISTED]",
     "load stunts/NAME and its level and play it, logging each step; a stunt the level list does not name plays in "
     "the place of LISTED, or of its city's first stunt",
     &app::SetMission},
    {"--watch-play", nullptr, "log each play the game reaches as --mission does, starting none", &app::SetWatchPlay},
    {"--all-cameras", nullptr,
     "(developer switch) in play, select steps through all thirteen cameras in id order instead of the chase, "
     "driver's and bonnet views; the track camera circles the player's car",
     &app::SetAllCameras},
    {"--camera-list", "FILE",
     "(developer switch, with --mission) play looks through the cuts of the replay camera list FILE (as "
     "kvcamlist writes it) and draws its overlay",
     &app::SetCameraList, false, app::PathKind::ReadFile},
    {"--clip", "ID,FROM,TO",
     "(developer switch) in a live stunt, record trailer clip ID from game frame FROM to TO, as a clip node would",
     &app::SetClip},
    {"--trailer", "FILE",
     "(developer switch) load the career trailer file FILE (its film told by its size) and play each stored clip "
     "in that film's trailer mission, logging each",
     &app::SetTrailer, false, app::PathKind::ReadFile},
};

} // namespace

// The whole text must be digits: from_chars takes no leading space or plus sign, and stopping
// short of the end, as at the x of 12x, is a refusal. Too large a number comes back as an error in
// ec. out is written on success only, so a caller can pass a field that holds a default.
bool ParseCount(const char* text, long& out) {
    if (!text || !*text) return false;
    const char* end = text + std::strlen(text);
    long n = 0;
    auto [at, ec] = std::from_chars(text, end, n);
    // The test for a leading minus is there for -0, which parses to 0 and would get past n < 0.
    if (ec != std::errc{} || at != end || n < 0 || *text == '-') return false;
    out = n;
    return true;
}

namespace {

// One switch's line: its name and value in a column, its help wrapped under 100 columns.
void PrintRow(std::FILE* to, const std::string& head, std::string_view help) {
    // Two spaces and a name padded to 21 fill 23 columns, and the space printed before each word
    // is the 24th; hence kIndent - 1 here and after each wrap.
    constexpr size_t kIndent = 24, kWidth = 100;
    std::fprintf(to, "  %-21s", head.c_str());
    // The padding does not cut, so a longer head pushes its first line to the right: the 23
    // characters of --mission NAME[:LISTED] start column at 25.
    size_t column = head.size() > 21 ? 2 + head.size() : kIndent - 1;
    bool first = true;
    while (!help.empty()) {
        const size_t space = help.find(' ');
        const std::string_view word = help.substr(0, space);
        // With no space left the rest becomes empty, which ends the loop after this last word.
        help = space == std::string_view::npos ? std::string_view{} : help.substr(space + 1);
        // column counts the characters already on the line and the 1 is the space before the word:
        // at column 95 a word of 4 letters still fits, making 100, and one of 5 wraps. The test of
        // first keeps a long opening word beside its head instead of leaving that line bare.
        if (!first && column + 1 + word.size() > kWidth) {
            std::fprintf(to, "\n%*s", static_cast<int>(kIndent - 1), "");
            column = kIndent - 1;
        }
        std::fprintf(to, " %.*s", static_cast<int>(word.size()), word.data());
        column += 1 + word.size();
        first = false;
    }
    std::fprintf(to, "\n");
}

} // namespace

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "kestrava: a stunt driver's career in six cities' films, a stunt arena, replays and trailers.\n"
                     "It plays the disc headless; --window plays it in a window with the keyboard or a game\n"
                     "controller, --input drives the pads from a script.\n\n"
                     "usage: kestrava [SWITCH]...\n");
    for (const OptionRow& r : kOptions)
        PrintRow(to, std::string(r.name) + (r.value ? std::string(" ") + r.value : ""), r.help);
    // Has no table row because the parser handles it before the lookup; -h is taken too but not
    // listed.
    PrintRow(to, "--help", "this text");
    std::fprintf(to, "the window's keys and game controller:\n");
    backend::PrintKeyMap(to);
    std::fprintf(to, "exit status: 0 after a clean run, 1 when start-up fails, a file cannot be read or no window\n"
                     "could be opened, 2 for a bad command line (a folder or device where a file belongs, a file\n"
                     "where a folder belongs, a script over 16 MiB), 128 + the signal's number when stopped by\n"
                     "SIGINT or SIGTERM; every way out (a signal, Escape, closing the window, the end of --frames)\n"
                     "first finishes the tick and writes a save the game owes (a won stunt, a save under way)\n");
}

// Stops at the first bad word with one message on err, and options then keeps what the earlier
// words set. Words are handled from left to right, so for an option that stores one value the last
// one given wins.
ParseResult ParseOptions(int argc, char** argv, Options& options, std::FILE* err) {
    const OptionRow* picture = nullptr; // the last option given that needs the pictures drawn
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // The text is printed once the whole line is known to be good: a word it does not take
        // beside --help is still a bad command line.
        if (a == "--help" || a == "-h") {
            help = true;
            continue;
        }
        const OptionRow* row = nullptr;
        // Names are matched whole: --frames=10 is unknown, as the number has to be the next word.
        for (const OptionRow& r : kOptions)
            if (a == r.name) row = &r;
        if (!row) {
            std::fprintf(err, "kestrava: unknown option %s (see --help)\n", argv[i]);
            return ParseResult::Bad;
        }
        const char* value = nullptr;
        if (row->value) {
            if (i + 1 >= argc) {
                std::fprintf(err, "kestrava: %s needs a value (%s)\n", row->name, row->value);
                return ParseResult::Bad;
            }
            // The next word is the value whatever it looks like: --out --window names a folder
            // called --window and opens no window. Moving i on keeps the value from being read as
            // an option itself.
            value = argv[++i];
        }
        if (const char* need = row->set(options, value); *need) {
            std::fprintf(err, "kestrava: %s %s: needs %s\n", row->name, value ? value : "", need);
            return ParseResult::Bad;
        }
        // A switch has a null value here, so an empty text stands in for it.
        if (const std::string why = app::PathRefusal(row->path, value ? value : ""); !why.empty()) {
            std::fprintf(err, "kestrava: %s %s: %s\n", row->name, value, why.c_str());
            return ParseResult::Bad;
        }
        // Remembered rather than refused at once, because --no-draw may still follow: --window
        // --no-draw and --no-draw --window both end in the refusal below.
        if (row->needsPictures) picture = row;
    }
    // Comes before the --no-draw test, so --help --no-draw --window prints the usage and not the
    // refusal.
    if (help) {
        PrintUsage(stdout);
        return ParseResult::Help;
    }
    // The message names one option even when several clash: after --window --screenshots DIR it is
    // --screenshots, the later one.
    if (options.noDraw && picture) {
        std::fprintf(err, "kestrava: --no-draw draws no picture for %s (leave one of them out)\n", picture->name);
        return ParseResult::Bad;
    }
    return ParseResult::Run;
}

} // namespace kestrava
