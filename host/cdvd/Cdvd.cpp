// The drive holds one game DVD. A test can open the tray: the next tray check reports it once,
// and the disc then takes a number of readiness polls to come back, as a real drive spins up.
#include "sce/libcdvd.h"

#include "hw/clock.h"

#include <chrono>

namespace {

namespace chr = std::chrono;

bool g_trayOpened = false;
int g_notReadyPolls = 0;
int g_initCount = 0;
int g_mediaMode = 0;

// The clock: a start date and the virtual time at which it was set.
chr::sys_seconds g_clockBase;
uint64_t g_clockSetAtNs = 0;

chr::sys_seconds DefaultClock() {
    return chr::sys_days{chr::year{2004} / chr::January / 1} + chr::hours{12};
}

uint8_t ToBcd(unsigned v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

struct ClockInit {
    ClockInit() { g_clockBase = DefaultClock(); }
} g_clockInit;

} // namespace

int sceCdInit(int) {
    ++g_initCount;
    return 1;
}

int sceCdMmode(int media) {
    g_mediaMode = media;
    return 1;
}

int sceCdDiskReady(int) {
    if (g_notReadyPolls > 0) {
        --g_notReadyPolls;
        return SCECdNotReady;
    }
    return SCECdComplete;
}

int sceCdGetDiskType() { return g_notReadyPolls > 0 ? SCECdDETCT : SCECdPS2DVD; }

int sceCdTrayReq(int param, uint32_t* traychk) {
    if (param == SCECdTrayCheck && traychk) {
        *traychk = g_trayOpened ? 1 : 0;
        g_trayOpened = false;
    }
    return 1;
}

int sceCdReadClock(sceCdCLOCK* c) {
    if (!c) return 0;
    auto now = g_clockBase + chr::seconds{(hw::NowNs() - g_clockSetAtNs) / 1000000000ull};
    auto day = chr::floor<chr::days>(now);
    chr::year_month_day ymd{day};
    chr::hh_mm_ss hms{now - day};
    *c = sceCdCLOCK{};
    c->second = ToBcd(static_cast<unsigned>(hms.seconds().count()));
    c->minute = ToBcd(static_cast<unsigned>(hms.minutes().count()));
    c->hour = ToBcd(static_cast<unsigned>(hms.hours().count()));
    c->day = ToBcd(static_cast<unsigned>(ymd.day()));
    c->month = ToBcd(static_cast<unsigned>(ymd.month()));
    c->year = ToBcd(static_cast<unsigned>(static_cast<int>(ymd.year()) % 100));
    return 1;
}

namespace hw::cdvd {

void OpenTray(int notReadyPolls) {
    g_trayOpened = true;
    g_notReadyPolls = notReadyPolls > 0 ? notReadyPolls : 0;
}

void SetClock(int year, int month, int day, int hour, int minute, int second) {
    g_clockBase = chr::sys_days{chr::year{2000 + year} / chr::month{static_cast<unsigned>(month)} /
                                chr::day{static_cast<unsigned>(day)}} +
                  chr::hours{hour} + chr::minutes{minute} + chr::seconds{second};
    g_clockSetAtNs = hw::NowNs();
}

int InitCount() { return g_initCount; }
int MediaMode() { return g_mediaMode; }

void Reset() {
    g_trayOpened = false;
    g_notReadyPolls = 0;
    g_initCount = 0;
    g_mediaMode = 0;
    g_clockBase = DefaultClock();
    g_clockSetAtNs = hw::NowNs();
}

} // namespace hw::cdvd
