// The I/O processor's memory and the heap server that the "iopheap" module plays: remote calls to
// server 0x21166779 (waiting calls run at once on the game's thread), and sub-processor DMA copies main memory into
// a block of I/O-processor memory, checking that the copy stays inside the block.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "SifInternal.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "sce/sif.h"

namespace {

constexpr unsigned int kDefaultHeapBase = 0x100000u;
constexpr unsigned int kDefaultHeapSize = 0x100000u;

// The server's answer words, as the game's records lay them out.
struct Words {
    uint32_t w[4];
};
static_assert(sizeof(Words) == 16);

// The full memory, zeroed on first use. Heap addresses are plain offsets into it.
std::vector<uint8_t>& Memory() {
    static std::vector<uint8_t> m(kIopMemorySize);
    return m;
}

unsigned int g_heapBase = kDefaultHeapBase;
unsigned int g_heapSize = kDefaultHeapSize;
// Blocks never overlap and are sorted by address, which Allocate, FreeFigures and InsideOneBlock
// all rely on.
std::map<unsigned int, unsigned int> g_blocks; // address -> size
int g_dmaRefusals = 0, g_dmaPolls = 1;
std::map<unsigned int, int> g_dma; // id -> polls left
unsigned int g_nextDma = 1;

// First fit: takes the lowest gap that is large enough and returns 0 when there is none.
unsigned int Allocate(unsigned int size) {
    // Checked before rounding, so a size near the top of the range cannot wrap round to a tiny
    // one.
    if (size == 0 || size > g_heapSize) return 0;
    size = (size + 15u) & ~15u;
    unsigned int at = g_heapBase;
    // With blocks at 0x100000 (0x20 bytes) and 0x100040, a request for 0x18 rounds up to 0x20. The
    // first block leaves no gap and moves at to 0x100020; the gap there is exactly 0x20, so the
    // search stops.
    for (auto [addr, n] : g_blocks) {
        if (addr - at >= size) break;
        at = addr + n;
    }
    if (at + size > g_heapBase + g_heapSize) return 0;
    g_blocks[at] = size;
    std::memset(Memory().data() + at, 0, size);
    return at;
}

// Only the exact start of a live block counts; an address inside a block, or one freed before,
// returns false.
bool Free(unsigned int addr) { return g_blocks.erase(addr) == 1; }

// Adds up the gaps between blocks. With a single 0x20 block at 0x100020 in the default heap, the
// gaps are 0x20 and 0xFFFC0, so total is 0xFFFE0 and largest is 0xFFFC0.
void FreeFigures(unsigned int& total, unsigned int& largest) {
    total = largest = 0;
    unsigned int at = g_heapBase;
    auto gap = [&](unsigned int to) {
        total += to - at;
        largest = std::max(largest, to - at);
    };
    for (auto [addr, n] : g_blocks) {
        gap(addr);
        at = addr + n;
    }
    gap(g_heapBase + g_heapSize);
}

[[noreturn]] void Fault(const char* what, unsigned int a, unsigned int b, unsigned int n) {
    std::fprintf(stderr, "sub-processor DMA fault: %s (0x%x -> 0x%x, %u bytes)\n", what, a, b, n);
    std::abort();
}

// The only candidate is the last block starting at or before addr, found by stepping back from
// upper_bound. A range running on into a neighbouring block fails, and the sums are 64-bit so they
// cannot wrap.
bool InsideOneBlock(unsigned int addr, unsigned int size) {
    auto it = g_blocks.upper_bound(addr);
    if (it == g_blocks.begin()) return false;
    --it;
    return addr >= it->first && static_cast<uint64_t>(addr) + size <= static_cast<uint64_t>(it->first) + it->second;
}

// Copies no more than the caller's buffer holds, so a short buffer gets only the leading words.
void Answer(void* receive, int rsize, const Words& w) {
    if (receive && rsize > 0) std::memcpy(receive, &w, std::min<size_t>(sizeof w, static_cast<size_t>(rsize)));
}

} // namespace

namespace hw::sif::detail {
void RunHeapServer(unsigned int fno, const uint8_t* send, int ssize, uint8_t* receive, int rsize) {
    Words req{};
    if (send && ssize > 0) std::memcpy(&req, send, std::min<size_t>(sizeof req, static_cast<size_t>(ssize)));
    Words res{{kIopHeapServerId, 0, 0, 0}};
    switch (fno) {
    case 256:
        res.w[1] = 1;
        Answer(receive, rsize, res);
        break;
    case 257:
        // The request itself is sent back, with word 2 now holding the address, or 0 if the
        // allocation failed.
        req.w[2] = Allocate(req.w[3]);
        Answer(receive, rsize, req);
        break;
    case 258:
        res.w[1] = Free(req.w[2]) ? 1 : 0;
        Answer(receive, rsize, res);
        break;
    // Returns raw memory instead of answer words, cut to the receive size. A zero address or a
    // range past the end leaves the buffer untouched.
    case 259: {
        unsigned int from = req.w[2];
        size_t n = std::min<size_t>(req.w[3], rsize > 0 ? static_cast<size_t>(rsize) : 0);
        if (receive && n && from && static_cast<uint64_t>(from) + n <= kIopMemorySize)
            std::memcpy(receive, Memory().data() + from, n);
        break;
    }
    case 260:
        res.w[1] = 1;
        res.w[2] = hw::sif::kMachineIdWords[0];
        res.w[3] = hw::sif::kMachineIdWords[1];
        Answer(receive, rsize, res);
        break;
    case 261: {
        unsigned int total, largest;
        FreeFigures(total, largest);
        res.w[1] = 1;
        res.w[2] = total;
        res.w[3] = largest;
        Answer(receive, rsize, res);
        break;
    }
    default:
        Answer(receive, rsize, res);
        break;
    }
}

} // namespace hw::sif::detail

int sceSifInitIopHeap() { return 0; }

// The result is an I/O-processor address dressed as a pointer, not host memory; IopMemory turns
// such an address into host bytes.
void* sceSifAllocIopHeap(unsigned int size) { return reinterpret_cast<void*>(static_cast<uintptr_t>(Allocate(size))); }

int sceSifFreeIopHeap(void* addr) {
    return Free(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(addr))) ? 0 : -1;
}

// The data is copied before this returns; only the reported status lags behind.
unsigned int sceSifSetDma(sceSifDmaData* transfers, int count) {
    if (!transfers || count <= 0) return 0;
    if (g_dmaRefusals > 0) {
        --g_dmaRefusals;
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const sceSifDmaData& t = transfers[i];
        if (!hw::IsGuestRange(t.data, t.size)) Fault("source outside main memory", t.data, t.addr, t.size);
        if (!InsideOneBlock(t.addr, t.size)) Fault("destination not inside one I/O-processor block", t.data, t.addr, t.size);
        std::memcpy(Memory().data() + t.addr, hw::ToHostRaw(t.data), t.size);
    }
    unsigned int id = g_nextDma++;
    // Id 0 means the transfer was refused, so the counter skips it when it wraps.
    if (g_nextDma == 0) g_nextDma = 1;
    g_dma[id] = g_dmaPolls;
    return id;
}

// Returns 0 while polls remain and -1 once done. With the default of one poll, the first call
// gives 0 and the second gives -1 and forgets the id; unknown ids also give -1.
int sceSifDmaStat(unsigned int id) {
    auto it = g_dma.find(id);
    if (it == g_dma.end()) return -1;
    if (it->second > 0) {
        --it->second;
        return 0;
    }
    g_dma.erase(it);
    return -1;
}

namespace hw::sif {

// Rounds down to 16 bytes (0x1234 becomes 0x1230), stops at the end of memory and drops every
// block, so earlier addresses are no longer valid.
void SetIopHeapSize(unsigned int size) {
    g_heapSize = std::min(size & ~15u, kIopMemorySize - g_heapBase);
    g_blocks.clear();
}
void RefuseDma(int n) { g_dmaRefusals = n; }
void SetDmaPolls(int polls) { g_dmaPolls = std::max(polls, 0); }

uint8_t* IopMemory(unsigned int addr, unsigned int size) {
    if (static_cast<uint64_t>(addr) + size > kIopMemorySize) return nullptr;
    return Memory().data() + addr;
}

unsigned int IopHeapFree() {
    unsigned int total, largest;
    FreeFigures(total, largest);
    return total;
}
int IopHeapBlocks() { return static_cast<int>(g_blocks.size()); }

namespace detail {
void ResetIopHeap() {
    g_heapBase = kDefaultHeapBase;
    g_heapSize = kDefaultHeapSize;
    g_blocks.clear();
    g_dmaRefusals = 0;
    g_dmaPolls = 1;
    g_dma.clear();
    g_nextDma = 1;
    // Cleared in place, so pointers from IopMemory still point into the same storage.
    std::fill(Memory().begin(), Memory().end(), 0);
}
} // namespace detail

} // namespace hw::sif
