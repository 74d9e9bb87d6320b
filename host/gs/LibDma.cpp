// The DMA library over the controller's registers.
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/memory.h"
#include "hw/registers.h"
#include "sce/libdma.h"
#include "sce/libdev.h"
#include "hw/vu0.h"

namespace {

// Indexed by channel id. The second field holds CHCR bits that sceDmaSend adds: channel 1's 0x40
// makes the DMAC send the upper half of each chain tag too, where the VIF1 packet builder puts VIF
// codes.
sceDmaChan g_channels[3] = {{0, 0}, {1, 0x40}, {2, 0}};

uint32_t Base(int id) { return id == 0 ? hw::D0_BASE : id == 1 ? hw::D1_BASE : hw::D2_BASE; }

} // namespace

int sceDmaReset(int mode) {
    if (mode) hw::dmac::Reset();
    return 0;
}

sceDmaChan* sceDmaGetChan(int id) { return id >= 0 && id < 3 ? &g_channels[id] : nullptr; }

void sceDmaGetEnv(sceDmaEnv* env) {
    env->ctrl = hw::Read32(hw::D_CTRL);
    env->pcr = hw::Read32(hw::D_PCR);
    env->sqwc = hw::Read32(hw::D_SQWC);
    env->rbsr = hw::Read32(hw::D_RBSR);
    env->rbor = hw::Read32(hw::D_RBOR);
}

void sceDmaPutEnv(const sceDmaEnv* env) {
    hw::Write32(hw::D_CTRL, env->ctrl);
    hw::Write32(hw::D_PCR, env->pcr);
    hw::Write32(hw::D_SQWC, env->sqwc);
    hw::Write32(hw::D_RBSR, env->rbsr);
    hw::Write32(hw::D_RBOR, env->rbor);
}

// Starts a source chain. QWC is zeroed so that the channel begins by fetching the tag at TADR, and
// CHCR goes last because its start bit (0x100) sets the channel off with whatever the other
// registers hold.
int sceDmaSend(sceDmaChan* d, const void* tag) {
    if (!d || !hw::InMainMemory(tag, 16)) return -1;
    uint32_t base = Base(d->id);
    hw::Write32(base + hw::D_QWC, 0);
    hw::Write32(base + hw::D_TADR, hw::ToGuest(tag));
    hw::Write32(base + hw::D_CHCR, 0x105 | d->chcr);
    return 0;
}

// A plain transfer of qwc quadwords from MADR, no tags read. The sign is tested first, as a
// negative count would turn huge in the size_t cast.
int sceDmaSendN(sceDmaChan* d, const void* addr, int qwc) {
    if (!d || qwc < 0 || !hw::InMainMemory(addr, size_t(qwc) * 16)) return -1;
    uint32_t base = Base(d->id);
    hw::Write32(base + hw::D_QWC, uint32_t(qwc));
    hw::Write32(base + hw::D_MADR, hw::ToGuest(addr));
    hw::Write32(base + hw::D_CHCR, 0x101);
    return 0;
}

// A nonzero mode only polls (1 while running). Mode 0 waits, timeout counting vertical blanks;
// zero or less sets no limit.
int sceDmaSync(sceDmaChan* d, int mode, int timeout) {
    if (!d) return -1;
    if (mode) return hw::dmac::ChannelRunning(d->id) ? 1 : 0;
    uint64_t start = hw::VBlankCount();
    hw::RetryGuard guard("sceDmaSync");
    while (hw::dmac::ChannelRunning(d->id)) {
        if (timeout > 0 && hw::VBlankCount() - start >= uint64_t(timeout)) return -1;
        hw::Idle();
        guard.Failed();
    }
    return 0;
}

void sceDevVif0Reset() {}
void sceDevVu0Reset() { hw::vu0::Reset(); }
