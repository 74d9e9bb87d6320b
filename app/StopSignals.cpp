#include "StopSignals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "Game/PendingCardWrite.h"

namespace kestrava {

namespace {
volatile std::sig_atomic_t g_signal = 0;
long g_signalTick = -1; // the tick that first saw the signal
long g_testSignalTick = -1;

extern "C" void OnStopSignal(int sig) {
    g_signal = sig;
    std::signal(sig, SIG_DFL);
}

const char* SignalName(int sig) { return sig == SIGINT ? "SIGINT" : "SIGTERM"; }
} // namespace

void InstallStopSignals() {
    std::signal(SIGINT, &OnStopSignal);
    std::signal(SIGTERM, &OnStopSignal);
    if (const char* at = std::getenv("KV_TEST_SIGTERM_AT_TICK"); at && *at) g_testSignalTick = std::atol(at);
}

int StopSignal() { return g_signal; }

bool StopDue(long tick, bool cardWriteDue) {
    if (tick == g_testSignalTick) std::raise(SIGTERM);
    const int sig = g_signal;
    if (!sig) return false;
    // A career stunt's result the score screen holds back is saved now, not lost.
    if (cardWriteDue) cardWriteDue = SaveOwedCareerForStop();
    if (g_signalTick < 0) {
        g_signalTick = tick;
        if (cardWriteDue)
            std::fprintf(stderr, "kestrava: %s: stopping once the card write now due has run\n", SignalName(sig));
    }
    if (!cardWriteDue) return true;
    if (tick - g_signalTick < kCardWriteTicks) return false;
    std::fprintf(stderr, "kestrava: %s: the card write was still due %ld ticks later; stopping without it\n",
                 SignalName(sig), kCardWriteTicks);
    return true;
}

} // namespace kestrava
