// Eight pixels at a time with AVX2 (the buffer words gathered by their addresses), four with
// SSE2, which every x86-64 has; the rest of a row, and other processors, pixel by pixel. The
// merge divides by 255 as (x x 0x8081) >> 23, exact for x up to 255 x 255, which sixteen-bit
// lanes hold.
#include "GsDisplayRows.h"

#include <cstring>

#include "GsSimd.h"
#include "hw/gslayout.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hw::gs::detail {
namespace {

// The size is a power of two (4 MiB), so one less serves as a mask, 0x3FFFFF, that wraps any
// address into the memory.
constexpr uint32_t kMask = gslayout::kLocalMemoryBytes - 1;

// The copy reads a word at any alignment. The caller wraps the address first, and that bounds only
// its first byte: near the end of memory the address must be a multiple of four.
inline uint32_t Word(const uint8_t* mem, uint32_t a) {
    uint32_t v;
    std::memcpy(&v, mem + a, 4);
    return v;
}

// The 32-bit sum may itself overflow without harm, since 4 MiB divides 2^32 and the mask gives the
// same address either way.
inline uint32_t WordAt(const uint8_t* mem, BufferRow r, int x) { return Word(mem, (r.row + r.columns[x]) & kMask); }

// The product peaks at 65025 x 32897, below 2^32. Near a step, 254 gives 8355838 >> 23 = 0 and 255
// gives 8388735 >> 23 = 1.
inline uint32_t Div255(uint32_t x) { return (x * 0x8081u) >> 23; }

// The word's top byte is dropped, so 32- and 24-bit buffers share this path: 0x12345678 becomes
// 0xFF345678, or 0xFF785634 with red and blue swapped.
inline uint32_t ShowOne(uint32_t v, bool bgra) {
    const uint32_t c = (v & 0xFFFFFF) | 0xFF000000u;
    return bgra ? SwapRedBlue(c) : c;
}

// The weights add up to 255, which keeps each sum within Div255's exact range. With a = 128,
// channels 200 and 100 give 38300 / 255 = 150.
inline uint32_t BlendOne(uint32_t t, uint32_t u, uint32_t a, bool bgra) {
    uint32_t c = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) c |= Div255(((t >> sh) & 255) * a + ((u >> sh) & 255) * (255 - a)) << sh;
    return bgra ? SwapRedBlue(c) : c;
}

#if defined(__x86_64__)

// The intrinsic takes its highest lane first, so pixel x ends in the lowest lane and a store
// writes the pixels in order.
inline __m128i Gather4(const uint8_t* mem, BufferRow r, int x) {
    return _mm_set_epi32(int(WordAt(mem, r, x + 3)), int(WordAt(mem, r, x + 2)), int(WordAt(mem, r, x + 1)),
                         int(WordAt(mem, r, x)));
}

// SSE2 has no byte shuffle, so red and blue are swapped with masks and 16-bit shifts while green
// and alpha stay in place.
inline __m128i Opaque4(__m128i c, bool bgra) {
    c = _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0xFFFFFF)), _mm_set1_epi32(int(0xFF000000u)));
    if (!bgra) return c;
    const __m128i rb = _mm_set1_epi32(0xFF);
    return _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(int(0xFF00FF00u))),
                        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(c, rb), 16), _mm_and_si128(_mm_srli_epi32(c, 16), rb)));
}

// Two channels per 32-bit lane, in 16-bit halves: (t x a + u x (255 - a)) / 255 in each.
inline __m128i Merge4(__m128i t, __m128i u, __m128i a, __m128i na) {
    // Only the low 16 bits of each product are kept, which is enough: the weights sum to 255, so
    // the total is at most 65025.
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(t, a), _mm_mullo_epi16(u, na));
    // The high half of the product is a shift by 16, and 7 more make 23. Multiply and shift must
    // both be unsigned, as the sums and 0x8081 can have their top bit set.
    return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(short(0x8081))), 7);
}

// Bytes 0 and 2 are merged in place, bytes 1 and 3 after a shift down by 8. The merged top byte
// means nothing and is replaced by Opaque4.
inline __m128i Blend4(__m128i t, __m128i u, __m128i a, __m128i na) {
    const __m128i m = _mm_set1_epi32(0x00FF00FF);
    const __m128i rb = Merge4(_mm_and_si128(t, m), _mm_and_si128(u, m), a, na);
    const __m128i g = Merge4(_mm_and_si128(_mm_srli_epi32(t, 8), m), _mm_and_si128(_mm_srli_epi32(u, 8), m), a, na);
    return _mm_or_si128(rb, _mm_slli_epi32(g, 8));
}

// The target attribute allows AVX2 instructions in this function alone, so it and its AVX2 callers
// may run only once ActiveSimd has reported Avx2.
__attribute__((target("avx2"))) inline __m256i Opaque8(__m256i c, bool bgra) {
    c = _mm256_or_si256(_mm256_and_si256(c, _mm256_set1_epi32(0xFFFFFF)), _mm256_set1_epi32(int(0xFF000000u)));
    if (!bgra) return c;
    // The shuffle works within each 128-bit half, so the same sixteen indices are given twice.
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                          10, 9, 8, 11, 14, 13, 12, 15);
    return _mm256_shuffle_epi8(c, swap);
}

__attribute__((target("avx2"))) inline __m256i Merge8(__m256i t, __m256i u, __m256i a, __m256i na) {
    const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(t, a), _mm256_mullo_epi16(u, na));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(short(0x8081))), 7);
}

// Eight column entries are loaded at once, so x + 8 must not pass the row's end. Addresses are in
// bytes, hence the scale of 1, and masking keeps the signed indices positive.
__attribute__((target("avx2"))) inline __m256i Gather8(const uint8_t* mem, BufferRow r, int x) {
    const __m256i column = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.columns + x));
    const __m256i at = _mm256_and_si256(_mm256_add_epi32(column, _mm256_set1_epi32(int(r.row))), _mm256_set1_epi32(int(kMask)));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(mem), at, 1);
}

// Returns how many pixels were written, a multiple of eight, and the caller goes on from there: n
// = 20 returns 16, n = 7 returns 0.
__attribute__((target("avx2"))) int ShowRowAvx2(const uint8_t* mem, BufferRow r, uint32_t* out, int n, bool bgra) {
    int x = 0;
    for (; x + 8 <= n; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Opaque8(Gather8(mem, r, x), bgra));
    return x;
}

__attribute__((target("avx2"))) int BlendRowAvx2(const uint8_t* mem, BufferRow top, BufferRow under, uint32_t alpha,
                                                 uint32_t* out, int n, bool bgra) {
    // Each weight fills every 16-bit lane, so alpha must be at most 255 or the second weight would
    // wrap.
    const __m256i a = _mm256_set1_epi16(short(alpha)), na = _mm256_set1_epi16(short(255 - alpha));
    const __m256i m = _mm256_set1_epi32(0x00FF00FF);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i t = Gather8(mem, top, x), u = Gather8(mem, under, x);
        const __m256i rb = Merge8(_mm256_and_si256(t, m), _mm256_and_si256(u, m), a, na);
        const __m256i g = Merge8(_mm256_and_si256(_mm256_srli_epi32(t, 8), m), _mm256_and_si256(_mm256_srli_epi32(u, 8), m),
                                 a, na);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Opaque8(_mm256_or_si256(rb, _mm256_slli_epi32(g, 8)), bgra));
    }
    return x;
}

int ShowRowSse2(const uint8_t* mem, BufferRow r, uint32_t* out, int n, bool bgra) {
    int x = 0;
    for (; x + 4 <= n; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Opaque4(Gather4(mem, r, x), bgra));
    return x;
}

int BlendRowSse2(const uint8_t* mem, BufferRow top, BufferRow under, uint32_t alpha, uint32_t* out, int n, bool bgra) {
    const __m128i a = _mm_set1_epi16(short(alpha)), na = _mm_set1_epi16(short(255 - alpha));
    int x = 0;
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         Opaque4(Blend4(Gather4(mem, top, x), Gather4(mem, under, x), a, na), bgra));
    return x;
}

#endif

} // namespace

void ShowRow32(const uint8_t* mem, uint32_t row, const uint32_t* columns, uint32_t* out, int n, bool bgra) {
    const BufferRow r{row, columns};
    int x = 0;
#if defined(__x86_64__)
    // The vector loops stop at their last full group, leaving at most seven pixels after AVX2 and
    // three after SSE2 to the loop below.
    x = ActiveSimd() == Simd::Avx2 ? ShowRowAvx2(mem, r, out, n, bgra) : ShowRowSse2(mem, r, out, n, bgra);
#endif
    for (; x < n; ++x) out[x] = ShowOne(WordAt(mem, r, x), bgra);
}

void BlendRow32(const uint8_t* mem, BufferRow top, BufferRow under, uint32_t a, uint32_t* out, int n, bool bgra) {
    int x = 0;
#if defined(__x86_64__)
    x = ActiveSimd() == Simd::Avx2 ? BlendRowAvx2(mem, top, under, a, out, n, bgra)
                                   : BlendRowSse2(mem, top, under, a, out, n, bgra);
#endif
    for (; x < n; ++x) out[x] = BlendOne(WordAt(mem, top, x), WordAt(mem, under, x), a, bgra);
}

} // namespace hw::gs::detail
