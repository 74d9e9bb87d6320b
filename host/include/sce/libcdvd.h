// The disc drive: initialisation, media mode, readiness and disc type, the tray, and the
// console's clock (read through the drive, in BCD). The drive is always a game DVD unless a test
// opens the tray; the clock runs on the virtual clock from a settable start.
#pragma once

#include <cstdint>

constexpr int SCECdINIT = 0x00;
constexpr int SCECdCD = 1;
constexpr int SCECdDVD = 2;
constexpr int SCECdComplete = 0x02;
constexpr int SCECdNotReady = 0x06;
constexpr int SCECdNODISC = 0x00;
constexpr int SCECdDETCT = 0x01; // disc type still being detected
constexpr int SCECdPS2DVD = 0x14;
constexpr int SCECdTrayCheck = 2;

int sceCdInit(int mode);
int sceCdMmode(int media);
// mode 1: do not block. SCECdComplete when a disc is ready, SCECdNotReady otherwise.
int sceCdDiskReady(int mode);
int sceCdGetDiskType();
// With SCECdTrayCheck, *traychk = 1 when the tray was opened since the last check.
int sceCdTrayReq(int param, uint32_t* traychk);

struct sceCdCLOCK {
    uint8_t stat;
    uint8_t second; // BCD
    uint8_t minute;
    uint8_t hour;
    uint8_t pad;
    uint8_t day;
    uint8_t month;
    uint8_t year;
};
int sceCdReadClock(sceCdCLOCK* clock);

namespace hw::cdvd {
// Tests: open the tray; the disc is not ready for the given number of readiness polls after.
void OpenTray(int notReadyPolls);
// Sets the clock the drive reports (plain numbers; year 0-99, month 1-12). It then runs on with
// virtual time.
void SetClock(int year, int month, int day, int hour, int minute, int second);
// Calls of sceCdInit and the last media mode set, for start-up tests.
int InitCount();
int MediaMode();
void Reset();
} // namespace hw::cdvd
