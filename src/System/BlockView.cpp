/*
 * Turns stored offsets into pointers or guest addresses and back, testing each against the block's
 * bounds before a byte is read or a field is rewritten.
 */
#include "System/BlockView.h"

#include <cstring>

const char* BlockView::str(u32 uOff) const
{
    if (!m_pBase || uOff >= m_uSize)
        return nullptr;
    const void* pEnd = std::memchr(m_pBase + uOff, 0, m_uSize - uOff);
    return pEnd ? reinterpret_cast<const char*>(m_pBase + uOff) : nullptr;
}

bool BlockView::OffsetOf(const void* p, u32* pOff) const
{
    const u8* b = static_cast<const u8*>(p);
    // The end address itself is accepted, so a pointer just past the last byte gives an offset
    // equal to the size.
    if (!m_pBase || b < m_pBase || b > m_pBase + m_uSize)
        return false;
    *pOff = static_cast<u32>(b - m_pBase);
    return true;
}

bool BlockView::Relocate(u32* pField, u32 uRecordBytes, u32 uAlign, bool bAllowZero) const
{
    const u32 uOff = *pField;
    if (uOff == 0)
        return bAllowZero;
    if (!Contains(uOff, uRecordBytes) || (uAlign > 1 && uOff % uAlign != 0) || !hw::InMainMemory(m_pBase, m_uSize))
        return false;
    *pField = hw::ToGuest(m_pBase + uOff);
    return true;
}

bool BlockView::OffsetOfGuest(u32 uGuest, u32* pOff) const
{
    const void* p = hw::ToHostRaw(uGuest);
    return p && OffsetOf(p, pOff);
}
