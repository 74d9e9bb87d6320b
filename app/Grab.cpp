#include "Grab.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Renderer/ScreenGrab.h"
#include "hw/disc.h"

namespace app {

namespace {
// The ticks from which a grab is still to be taken, soonest first: a grab takes several ticks, so
// one asked for while another runs starts once that one is done.
std::vector<long> s_grabsFrom;

namespace fs = std::filesystem;

// The game's screen grab reports its file done whether or not it could be written: the program
// looks, and says so when the file is not there whole. The run goes on either way.
void CheckGrabWritten(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "SCREENS/SCRN%04d.BMP", number);
    const fs::path out = hw::disc::OutputRoot();
    const fs::path file = out / name;
    const std::uintmax_t expected = 54u + (GRAB_WIDTH * 3u + 2u) * GRAB_HEIGHT;
    std::error_code ec;
    if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == expected && !ec) return;
    std::string why = "the file could not be made there";
    if (out.empty()) {
        why = "there is no output folder";
    } else if (fs::exists(out, ec) && !fs::is_directory(out, ec)) {
        why = "the output folder " + out.string() + " is not a folder";
    } else if (fs::create_directories(file.parent_path(), ec); ec) {
        why = ec.message();
    } else if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        why = "something that is not a file stands at that name";
    } else if (fs::exists(file, ec)) {
        why = "the file was written short";
    }
    std::fprintf(stderr, "kestrava: --grab: could not write %s: %s\n", file.string().c_str(), why.c_str());
}
} // namespace

const char* SetGrabTick(kestrava::Options&, const char* value) {
    long n = 0;
    if (!kestrava::ParseCount(value, n)) return "a whole number from 0 to 9223372036854775807";
    s_grabsFrom.insert(std::upper_bound(s_grabsFrom.begin(), s_grabsFrom.end(), n), n);
    return "";
}

void GrabTick(long tick) {
    if (s_grabsFrom.empty() || tick < s_grabsFrom.front()) return;
    if (!GrabScreen()) return;
    s_grabsFrom.erase(s_grabsFrom.begin());
    // The game numbers its grabs itself, a grab that could not open its file too.
    CheckGrabWritten(iGrabCount - 1);
}

} // namespace app
