// The I/O processor's reboot: accepted when the replacement image is on the disc, then
// reported as finished only after a few polls, so the game's poll loop really runs.
#include "sce/sif.h"

#include "SifInternal.h"
#include "hw/clock.h"
#include "hw/disc.h"

#include <string>

namespace {

constexpr int kDefaultSyncPolls = 2;

int g_refusals = 0;
int g_syncPolls = kDefaultSyncPolls;
int g_pollsLeft = 0;
int g_reboots = 0;

} // namespace

int sceSifRebootIop(const char* image) {
    if (g_refusals > 0) {
        --g_refusals;
        return 0;
    }
    std::string hostPath;
    if (!image || !hw::disc::Find(image, hostPath)) return 0;
    ++g_reboots;
    g_pollsLeft = g_syncPolls;
    return 1;
}

int sceSifSyncIop() {
    hw::Idle();
    if (g_pollsLeft > 0) {
        --g_pollsLeft;
        return 0;
    }
    return 1;
}


namespace hw::sif {

void RefuseReboots(int n) { g_refusals = n > 0 ? n : 0; }
void SyncAfterPolls(int n) { g_syncPolls = n > 0 ? n : 0; }
int RebootCount() { return g_reboots; }

namespace detail {
void ResetReboot() {
    g_refusals = 0;
    g_syncPolls = kDefaultSyncPolls;
    g_pollsLeft = 0;
    g_reboots = 0;
}
} // namespace detail

} // namespace hw::sif
