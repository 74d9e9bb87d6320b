// One arena for the whole process, so guest addresses stay stable while the game runs.
#include "hw/memory.h"
#include "hw/memory_clears.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hw {
namespace {

uint32_t g_staticNext = kStaticBase;
// The static region from here up has never been handed out since the arena was mapped or last
// cleared, so it still reads zero: a block there needs no clearing, and its pages are not touched
// until used (a fresh page costs a fault, more than clearing it).
uint32_t g_staticZeroFrom = kStaticBase;
uint64_t g_clears = 0;

[[noreturn]] void Fatal(const char* what) {
    std::fprintf(stderr, "main memory: %s\n", what);
    std::abort();
}

} // namespace

namespace detail {

uint8_t* g_mainMemoryBase = nullptr;

uint8_t* MapMainMemory() {
    if (!g_mainMemoryBase) {
        void* p = mmap(nullptr, kMainMemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) Fatal("cannot map the 32 MiB arena");
        g_mainMemoryBase = static_cast<uint8_t*>(p);
        g_clears = 1; // an anonymous mapping reads zero
    }
    return g_mainMemoryBase;
}

void PointerOutsideMainMemory() { Fatal("ToGuest: pointer outside main memory"); }

} // namespace detail

bool InMainMemory(const void* p, size_t n) {
    auto* b = MainMemoryBase();
    auto* q = static_cast<const uint8_t*>(p);
    if (q < b || q >= b + kMainMemorySize) return false;
    return n <= static_cast<size_t>(b + kMainMemorySize - q);
}

void* StaticAlloc(uint32_t size, uint32_t align, const char* what) {
    MainMemoryBase();
    if (align == 0 || (align & (align - 1)) != 0) Fatal("StaticAlloc: alignment is not a power of two");
    uint32_t start = (g_staticNext + align - 1) & ~(align - 1);
    if (start > kHeapBase || size > kHeapBase - start) {
        std::fprintf(stderr, "main memory: static region exhausted by %s (%u bytes)\n", what ? what : "?", size);
        std::abort();
    }
    g_staticNext = start + size;
    uint8_t* const base = MainMemoryBase();
    if (start < g_staticZeroFrom) std::memset(base + start, 0, std::min(size, g_staticZeroFrom - start));
    g_staticZeroFrom = std::max(g_staticZeroFrom, start + size);
    return base + start;
}

void ResetMainMemory() {
    std::memset(MainMemoryBase(), 0, kMainMemorySize);
    g_staticNext = kStaticBase;
    g_staticZeroFrom = kStaticBase;
    ++g_clears;
}

uint64_t ArenaClears() {
    MainMemoryBase();
    return g_clears;
}

} // namespace hw
