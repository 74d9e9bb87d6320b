// TEMPORARY: see ServicePackets.h.
#include "Renderer/ServicePackets.h"

#include "hw/memory.h"

namespace {

// The three pad words fill the first quadword, so each packet starts on a 16-byte boundary.
struct alignas(16) Packets {
    u32 magic;
    u32 pad[3];
    u64 pre[kPreShadowQwords][2];
    u64 post[kPostShadowQwords][2];
    u64 lighting[kLightingQwords][2];
};

void fill(u64 (*q)[2], u32 qwords) {
    // The tag itself takes one quadword: for 85, NLOOP is 84 and the total is 85.
    q[0][0] = (qwords - 1) | 1ull << 15 | 1ull << 60; // NLOOP, EOP, NREG 1
    q[0][1] = 0xF;                                    // NOP
}

Packets* P() {
    static Packets* p = nullptr;
    // The magic word tests whether the memory still holds the packets; if not, they are allocated
    // and filled again.
    if (!p || p->magic != 0x50435653) {
        p = static_cast<Packets*>(hw::StaticAlloc(sizeof(Packets), 16, "service packets"));
        p->magic = 0x50435653;
        fill(p->pre, kPreShadowQwords);
        fill(p->post, kPostShadowQwords);
        fill(p->lighting, kLightingQwords);
    }
    return p;
}

} // namespace

const void* preShadowPacket() { return P()->pre; }
const void* postShadowPacket() { return P()->post; }
const void* lightingPacket() { return P()->lighting; }
