// BlockView: a checked reader over one loaded block of main memory (a package read whole into
// the game heap). It is the one place where a stored 32-bit offset becomes an address: every
// read and every relocation is tested against the block's length first, and a failure returns
// null or false without touching memory.
#pragma once

#include "hw/memory.h"
#include "system/Types.h"

class BlockView {
public:
    BlockView() = default;
    BlockView(void* pBase, u32 uSize) : m_pBase(static_cast<u8*>(pBase)), m_uSize(pBase ? uSize : 0) {}

    u8* Base() const { return m_pBase; }
    u32 Size() const { return m_uSize; }

    // True when [uOff, uOff + uBytes) lies inside the block (64-bit sums: no wrap-around).
    bool Contains(u32 uOff, u64 uBytes) const { return m_pBase && static_cast<u64>(uOff) + uBytes <= m_uSize; }

    // uCount records of T at uOff; null when they do not fit in the block or uOff is not aligned
    // to T's natural alignment (at most 4: stored records are 4-byte aligned).
    template <class T> T* at(u32 uOff, u32 uCount = 1) const
    {
        constexpr u32 kAlign = alignof(T) < 4 ? alignof(T) : 4;
        if (!Contains(uOff, static_cast<u64>(uCount) * sizeof(T)) || uOff % kAlign != 0)
            return nullptr;
        return reinterpret_cast<T*>(m_pBase + uOff);
    }

    // The zero-terminated text at uOff; null unless its terminator lies inside the block.
    const char* str(u32 uOff) const;

    // Offset of a host pointer inside the block; false for a pointer outside it.
    bool OffsetOf(const void* p, u32* pOff) const;

    // Replaces a stored offset with the guest address of the record it names, after checking
    // that uRecordBytes from it fit in the block and that it is uAlign-aligned. *pField is left
    // unchanged on failure. A zero offset fails unless bAllowZero, when it stays 0 (absent).
    bool Relocate(u32* pField, u32 uRecordBytes, u32 uAlign = 4, bool bAllowZero = false) const;

    // The guest address of the record at uOff (0 when it is outside the block).
    u32 GuestOf(u32 uOff) const { return Contains(uOff, 0) ? hw::ToGuest(m_pBase + uOff) : 0; }

    // The block offset of a guest address (one that Relocate produced); false outside the block.
    bool OffsetOfGuest(u32 uGuest, u32* pOff) const;

private:
    u8* m_pBase = nullptr;
    u32 m_uSize = 0;
};
