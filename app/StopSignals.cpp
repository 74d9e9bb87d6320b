#include "StopSignals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "Game/PendingCardWrite.h"

namespace kestrava {

namespace {
volatile std::sig_atomic_t g_signal = 0;
const char* g_askedWay = nullptr; // a stop asked for by the program itself
constexpr const char* kWindowClosed = "the window was closed";
long g_stopTick = -1; // the tick that first saw the stop
long g_testSignalTick[2] = {-1, -1}; // SIGTERM, SIGINT

extern "C" void OnStopSignal(int sig) {
    g_signal = sig;
    std::signal(sig, SIG_DFL);
}

long TestTick(const char* name) {
    const char* at = std::getenv(name);
    return at && *at ? std::atol(at) : -1;
}

// The way the stop came, as the log names it; null while none did.
const char* WayName() {
    if (const int sig = g_signal) return sig == SIGINT ? "SIGINT" : "SIGTERM";
    return g_askedWay;
}
} // namespace

void InstallStopSignals() {
    std::signal(SIGINT, &OnStopSignal);
    std::signal(SIGTERM, &OnStopSignal);
    g_testSignalTick[0] = TestTick("KV_TEST_SIGTERM_AT_TICK");
    g_testSignalTick[1] = TestTick("KV_TEST_SIGINT_AT_TICK");
}

void AskStop(StopWay way) {
    if (!g_askedWay) g_askedWay = way == StopWay::WindowClosed ? kWindowClosed : "the end of --frames";
}

int StopSignal() { return g_signal; }

bool WindowClosed() { return g_askedWay == kWindowClosed; }

bool StopDue(long tick, bool cardWriteDue) {
    if (tick == g_testSignalTick[0]) std::raise(SIGTERM);
    if (tick == g_testSignalTick[1]) std::raise(SIGINT);
    const char* way = WayName();
    if (!way) return false;
    // A career stunt's result the score screen holds back is saved now, not lost.
    if (cardWriteDue) cardWriteDue = SaveOwedCareerForStop();
    if (g_stopTick < 0) {
        g_stopTick = tick;
        if (cardWriteDue) std::fprintf(stderr, "kestrava: %s: stopping once the card write now due has run\n", way);
    }
    if (!cardWriteDue) return true;
    if (tick - g_stopTick < kCardWriteTicks) return false;
    std::fprintf(stderr, "kestrava: %s: the card write was still due %ld ticks later; stopping without it\n", way,
                 kCardWriteTicks);
    return true;
}

} // namespace kestrava
