// The console's 32 MiB main memory, emulated as one arena addressed by 32-bit guest addresses.
// Every pointer that a stored record or a hardware word holds is a guest address (the offset from
// the arena's base); guest address 0 is never handed out, so it can stand for null everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hw {

constexpr uint32_t kMainMemorySize = 32u * 1024u * 1024u;
// Low region: static, never-freed data that hardware or stored records address (DMA buffers,
// static packets, the heap's small-block table). The game heap runs from kHeapBase to kHeapTop
// (the top of main memory less the 96 KiB stack reserve).
constexpr uint32_t kStaticBase = 0x00010000u;
constexpr uint32_t kHeapBase = 0x00600000u;
constexpr uint32_t kHeapTop = 0x01FE8000u;

namespace detail {
// The arena's base once it is mapped; MapMainMemory maps it.
extern uint8_t* g_mainMemoryBase;
uint8_t* MapMainMemory();
[[noreturn]] void PointerOutsideMainMemory();
} // namespace detail

// The translations below are inline: the renderer and the DMA controller translate every packet
// and tag they touch, millions of times a run.

// Host address of guest address 0. The arena is created on first use and lives for the process.
inline uint8_t* MainMemoryBase() {
    uint8_t* const base = detail::g_mainMemoryBase;
    return base ? base : detail::MapMainMemory();
}

// True when [p, p + n) lies inside the arena (n = 0 means just p).
bool InMainMemory(const void* p, size_t n = 0);
inline bool IsGuestRange(uint32_t addr, uint32_t n) {
    return addr != 0 && addr < kMainMemorySize && n <= kMainMemorySize - addr;
}

// Guest address of a host pointer into the arena; 0 for null. A pointer outside the arena is a
// programming error and aborts with a message.
inline uint32_t ToGuest(const void* p) {
    if (!p) return 0;
    const uint8_t* const base = MainMemoryBase();
    const uint8_t* const q = static_cast<const uint8_t*>(p);
    if (q < base || q >= base + kMainMemorySize) detail::PointerOutsideMainMemory();
    return static_cast<uint32_t>(q - base);
}

// Host pointer of a guest address; nullptr for 0 or for an address outside the arena.
inline void* ToHostRaw(uint32_t addr) {
    if (addr == 0 || addr >= kMainMemorySize) return nullptr;
    return MainMemoryBase() + addr;
}
template <class T> T* ToHost(uint32_t addr) { return static_cast<T*>(ToHostRaw(addr)); }

// Carves size bytes (aligned to align, a power of two) from the low static region and zeroes them.
// Never freed. Aborts when the region is exhausted: its size is a build-time decision.
void* StaticAlloc(uint32_t size, uint32_t align, const char* what);

// Tests only: zero the whole arena and forget every static allocation.
void ResetMainMemory();

// A typed 32-bit guest pointer, for fields of stored and hardware-visible records.
template <class T>
class GPtr {
public:
    GPtr() = default;
    GPtr(T* p) : m_uAddr(ToGuest(p)) {}
    static GPtr FromGuest(uint32_t addr) { GPtr g; g.m_uAddr = addr; return g; }

    T* get() const { return ToHost<T>(m_uAddr); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return m_uAddr != 0; }
    uint32_t guest() const { return m_uAddr; }
    GPtr& operator=(T* p) { m_uAddr = ToGuest(p); return *this; }
    bool operator==(const GPtr&) const = default;

private:
    uint32_t m_uAddr = 0;
};
static_assert(sizeof(GPtr<int>) == 4);

} // namespace hw
