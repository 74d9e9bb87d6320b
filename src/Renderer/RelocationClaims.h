// The words of a block that a relocation rewrites, one bit per 32-bit word, so that a record
// shared by two owners or overlapping another (which would be relocated twice, or rewritten
// after it was checked) is found before anything changes. The map lives in the game heap for
// the length of one check. It is kept in 64-bit words and a claim marks a record's words a map
// word at a time: a level body claims a hundred thousand records in one load.
#pragma once

#include <cstring>

#include "System/Heap/Heap.h"
#include "system/Types.h"

class CRelocationClaims {
public:
    // One bit for every word a claim of [0, uLength) can touch, and one word of the map spare so
    // that a scan never needs a bound inside a map word.
    explicit CRelocationClaims(u32 uLength) : m_uWords(((static_cast<u64>(uLength) + 3) / 4 + 63) / 64 + 1) {
        m_pWords = static_cast<u64*>(HeapAllocate(static_cast<unsigned>(m_uWords * 8), 16));
        if (m_pWords) std::memset(m_pWords, 0, m_uWords * 8);
    }
    ~CRelocationClaims() { HeapFree(m_pWords); }
    CRelocationClaims(const CRelocationClaims&) = delete;
    CRelocationClaims& operator=(const CRelocationClaims&) = delete;

    bool Ready() const { return m_pWords != nullptr; }
    // Marks the words of [uOffset, uOffset + uSize), which must lie in the block; false when a
    // word of it was claimed already (the whole range is marked either way).
    bool Claim(u64 uOffset, u64 uSize) {
        const u64 w = uOffset / 4;
        const u64 end = (uOffset + uSize + 3) / 4;
        if (end <= w || end - w > 64) return ClaimLong(w, end);
        // A record of up to 64 words lies in two map words at most (the spare word makes the
        // second one safe to touch when the record ends in the first).
        const u64 n = end - w;
        const unsigned bit = static_cast<unsigned>(w & 63);
        const u64 ones = n == 64 ? ~0ull : (1ull << n) - 1;
        const u64 lo = ones << bit, hi = bit != 0 ? ones >> (64 - bit) : 0;
        u64* p = m_pWords + (w >> 6);
        const u64 taken = (p[0] & lo) | (p[1] & hi);
        p[0] |= lo;
        p[1] |= hi;
        return taken == 0;
    }

    // Claim for a record of a fixed number of words at a word-aligned offset. The map is read as
    // bytes (its bit i is bit i % 8 of byte i / 8 on this little-endian host), so a record of up
    // to 57 words is one unaligned 64-bit word of it from the byte holding its first bit: one
    // load, one test, one store, where a tree walk claims two records a node. The spare map word
    // keeps the last such read inside the map.
    template <unsigned kWords>
    bool ClaimWords(u64 uOffset) {
        static_assert(kWords >= 1 && kWords <= 57);
        const u64 w = uOffset / 4;
        unsigned char* p = reinterpret_cast<unsigned char*>(m_pWords) + (w >> 3);
        u64 bits;
        std::memcpy(&bits, p, 8);
        const u64 mask = ((1ull << kWords) - 1) << (w & 7);
        const u64 taken = bits & mask;
        bits |= mask;
        std::memcpy(p, &bits, 8);
        return taken == 0;
    }

    bool IsClaimed(u64 uOffset) const {
        const u64 w = uOffset / 4;
        return (m_pWords[w >> 6] >> (w & 63)) & 1;
    }
    // The offset of the first claimed word at or after uFrom, or uEnd when none lies before it.
    // A loader that claims every record and the start of every sub-block before relocating any
    // gives each sub-block only the bytes up to the next of them, so that relocating one can
    // never rewrite another.
    u64 NextClaimed(u64 uFrom, u64 uEnd) const {
        const u64 wEnd = (uEnd + 3) / 4; // the words that start before uEnd
        for (u64 w = (uFrom + 3) / 4; w < wEnd; w = (w | 63) + 1) {
            const u64 bits = m_pWords[w >> 6] >> (w & 63);
            if (bits != 0) {
                const u64 hit = w + static_cast<u64>(__builtin_ctzll(bits));
                return hit < wEnd ? hit * 4 : uEnd;
            }
        }
        return uEnd;
    }

private:
    bool ClaimLong(u64 w, u64 end) {
        u64 taken = 0;
        while (w < end) {
            const unsigned bit = static_cast<unsigned>(w & 63);
            const u64 n = end - w < 64 - bit ? end - w : 64 - bit;
            const u64 mask = (n == 64 ? ~0ull : (1ull << n) - 1) << bit;
            taken |= m_pWords[w >> 6] & mask;
            m_pWords[w >> 6] |= mask;
            w += n;
        }
        return taken == 0;
    }

    u64 m_uWords;
    u64* m_pWords = nullptr;
};
