// The listing is kept sorted by address, so the heap's free, which asks about every block it
// takes back, finds the first listing at or after the block's start by a binary search and
// stops at the first one past its end, instead of looking at every entry.
#include "System/Heap/Relocated.h"

#include "hw/memory.h"

namespace {

constexpr int kMaxListed = 64;

struct Listing {
    u32 uAddress;  // guest address
    u64 uSerial;   // order of listing: the smallest is the oldest
};

Listing gs_Listed[kMaxListed]; // the first gRelocatedCount entries, in address order
u64 gs_uNextSerial;

u32 Guest(const void* p) { return hw::InMainMemory(p) ? hw::ToGuest(p) : 0; }

// The first entry whose address is at or after uAddress (gRelocatedCount when there is none).
int FirstAtOrAfter(u32 uAddress) {
    int lo = 0, hi = gRelocatedCount;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (gs_Listed[mid].uAddress < uAddress) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

void Erase(int iFirst, int iEnd) {
    const int n = iEnd - iFirst;
    if (n <= 0) return;
    for (int i = iFirst; i + n < gRelocatedCount; ++i) gs_Listed[i] = gs_Listed[i + n];
    gRelocatedCount -= n;
}

} // namespace

int gRelocatedCount = 0;

void RelocatedList(const void* p) {
    const u32 uAddress = Guest(p);
    if (uAddress == 0) return;
    int at = FirstAtOrAfter(uAddress);
    if (at < gRelocatedCount && gs_Listed[at].uAddress == uAddress) return;
    if (gRelocatedCount == kMaxListed) {
        int oldest = 0;
        for (int i = 1; i < gRelocatedCount; ++i)
            if (gs_Listed[i].uSerial < gs_Listed[oldest].uSerial) oldest = i;
        Erase(oldest, oldest + 1);
        if (oldest < at) --at;
    }
    for (int i = gRelocatedCount; i > at; --i) gs_Listed[i] = gs_Listed[i - 1];
    gs_Listed[at] = {uAddress, gs_uNextSerial++};
    ++gRelocatedCount;
}

BOOL RelocatedIsListed(const void* p) {
    const u32 uAddress = Guest(p);
    if (uAddress == 0) return 0;
    const int at = FirstAtOrAfter(uAddress);
    return at < gRelocatedCount && gs_Listed[at].uAddress == uAddress;
}

void RelocatedForgetListed(const void* p, unsigned n) {
    if (gRelocatedCount == 0 || n == 0) return;
    const u32 uStart = Guest(p);
    if (uStart == 0) return;
    const int first = FirstAtOrAfter(uStart);
    int end = first;
    while (end < gRelocatedCount && gs_Listed[end].uAddress - uStart < n) ++end;
    Erase(first, end);
}
