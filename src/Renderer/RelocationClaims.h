// The words of a block that a relocation rewrites, one bit per 32-bit word, so that a record
// shared by two owners or overlapping another (which would be relocated twice, or rewritten
// after it was checked) is found before anything changes. The map lives in the game heap for
// the length of one check.
#pragma once

#include <cstring>

#include "System/Heap/Heap.h"
#include "system/Types.h"

class CRelocationClaims {
public:
    explicit CRelocationClaims(u32 uLength) : m_uBytes(uLength / 32 + 1) {
        m_pBits = static_cast<u8*>(HeapAllocate(m_uBytes, 16));
        if (m_pBits) std::memset(m_pBits, 0, m_uBytes);
    }
    ~CRelocationClaims() { HeapFree(m_pBits); }
    CRelocationClaims(const CRelocationClaims&) = delete;
    CRelocationClaims& operator=(const CRelocationClaims&) = delete;

    bool Ready() const { return m_pBits != nullptr; }
    // Marks [uOffset, uOffset + uSize), which must lie in the block; false when a word of it was
    // claimed already.
    bool Claim(u64 uOffset, u64 uSize) {
        for (u64 w = uOffset / 4; w < (uOffset + uSize + 3) / 4; ++w) {
            u8 bit = static_cast<u8>(1u << (w & 7));
            if (m_pBits[w >> 3] & bit) return false;
            m_pBits[w >> 3] |= bit;
        }
        return true;
    }

    bool IsClaimed(u64 uOffset) const {
        const u64 w = uOffset / 4;
        return (m_pBits[w >> 3] >> (w & 7)) & 1;
    }
    // The offset of the first claimed word at or after uFrom, or uEnd when none lies before it.
    // A loader that claims every record and the start of every sub-block before relocating any
    // gives each sub-block only the bytes up to the next of them, so that relocating one can
    // never rewrite another.
    u64 NextClaimed(u64 uFrom, u64 uEnd) const {
        for (u64 w = (uFrom + 3) / 4; w * 4 < uEnd; ++w) {
            if (!(w & 7) && !m_pBits[w >> 3]) {
                w += 7; // a whole byte of the map is free
                continue;
            }
            if ((m_pBits[w >> 3] >> (w & 7)) & 1) return w * 4;
        }
        return uEnd;
    }

private:
    u32 m_uBytes;
    u8* m_pBits = nullptr;
};
