// A long zero fill over memory the cache no longer holds (the usual case: first fit slides the
// live blocks through the whole heap) is streamed past the cache, which saves reading every line
// before it is overwritten.
#include "System/Heap/Fill.h"
#include "System/Heap/Heap.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace heapzero {
u32 gFrom = 0;
u32 gTo = 0;
} // namespace heapzero

void ZeroRangeReset(u32 uFrom, u32 uTo, bool bReadsZero) {
    heapzero::gFrom = bReadsZero ? uFrom : 0;
    heapzero::gTo = bReadsZero ? uTo : 0;
}

namespace {

// From this size on a zero fill streams (measured in bench/heap: below it the fill is as likely
// to hit memory still cached, which streaming would throw out).
constexpr u32 kStreamFrom = 2048;

void StreamZero(u8* p, u32 n) {
#if defined(__SSE2__)
    // Whole 64-byte lines only: a line streamed in part is written back in pieces.
    u8* const end = p + n;
    u8* line = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
    u8* const lastLine = reinterpret_cast<u8*>(reinterpret_cast<uintptr_t>(end) & ~uintptr_t(63));
    std::memset(p, 0, static_cast<size_t>(line - p));
    const __m128i zero = _mm_setzero_si128();
    for (; line < lastLine; line += 64) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(line), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(line + 16), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(line + 32), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(line + 48), zero);
    }
    std::memset(line, 0, static_cast<size_t>(end - line));
    // Streamed stores are ordered only by a fence: whatever reads the block next (a thread of
    // the graphics stand-in, say) must see the zeros.
    _mm_sfence();
#else
    std::memset(p, 0, n);
#endif
}

} // namespace

void FillZeroLong(void* p, u32 n) {
    if (n >= kStreamFrom) StreamZero(static_cast<u8*>(p), (n + 15) & ~15u);
    else std::memset(p, 0, n);
}
