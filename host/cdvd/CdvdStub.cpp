// Temporary: a game DVD that is always ready. Replaced by the disc-drive stand-in.
#include "sce/libcdvd.h"

int sceCdInit(int) { return 1; }
int sceCdMmode(int) { return 1; }
int sceCdDiskReady(int) { return SCECdComplete; }
int sceCdGetDiskType() { return SCECdPS2DVD; }
int sceCdTrayReq(int, uint32_t* traychk) { if (traychk) *traychk = 0; return 1; }
int sceCdReadClock(sceCdCLOCK* c) { if (c) *c = sceCdCLOCK{}; return 1; }
namespace hw::cdvd {
void OpenTray(int) {}
void SetClock(int, int, int, int, int, int) {}
void Reset() {}
} // namespace hw::cdvd
