#include "System/Heap/Relocated.h"

#include "hw/memory.h"

namespace {

constexpr int kMaxListed = 64;
u32 gs_uListed[kMaxListed]; // guest addresses; 0 = free
int gs_iNextSlot;

u32 Guest(const void* p) { return hw::InMainMemory(p) ? hw::ToGuest(p) : 0; }

} // namespace

void RelocatedList(const void* p) {
    const u32 uAddress = Guest(p);
    if (uAddress == 0 || RelocatedIsListed(p)) return;
    for (u32& u : gs_uListed)
        if (u == 0) {
            u = uAddress;
            return;
        }
    gs_uListed[gs_iNextSlot] = uAddress;
    gs_iNextSlot = (gs_iNextSlot + 1) % kMaxListed;
}

BOOL RelocatedIsListed(const void* p) {
    const u32 uAddress = Guest(p);
    if (uAddress == 0) return 0;
    for (u32 u : gs_uListed)
        if (u == uAddress) return 1;
    return 0;
}

void RelocatedForget(const void* p, unsigned n) {
    const u32 uStart = Guest(p);
    if (uStart == 0) return;
    for (u32& u : gs_uListed)
        if (u >= uStart && u - uStart < n) u = 0;
}
