#include "StopSignals.h"

#include <csignal>

namespace kestrava {

namespace {
volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnStopSignal(int sig) {
    g_signal = sig;
    std::signal(sig, SIG_DFL);
}
} // namespace

void InstallStopSignals() {
    std::signal(SIGINT, &OnStopSignal);
    std::signal(SIGTERM, &OnStopSignal);
}

int StopSignal() { return g_signal; }

} // namespace kestrava
