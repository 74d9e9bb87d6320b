#include "Grab.h"

#include "Renderer/ScreenGrab.h"

namespace app {

namespace {
long s_grabFrom = -1; // -1: no grab asked for
} // namespace

const char* SetGrabTick(kestrava::Options&, const char* value) {
    long n = 0;
    if (!kestrava::ParseCount(value, n)) return "a whole number from 0 to 9223372036854775807";
    s_grabFrom = n;
    return "";
}

void GrabTick(long tick) {
    if (s_grabFrom < 0 || tick < s_grabFrom) return;
    if (GrabScreen()) s_grabFrom = -1; // written: one grab per run
}

} // namespace app
