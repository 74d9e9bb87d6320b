#include "System/StringTable.h"

#include <cstdio>
#include <cstring>

#include "hw/memory.h"

namespace {

u32 Load32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(u8* p, u32 v)
{
    std::memcpy(p, &v, 4);
}

// Walks every slot of the table. With base = 0 the slots are read as offsets from the table's
// start; otherwise as guest addresses, base being the table's own. Each slot must land inside
// the block, and each text must end inside it.
bool Check(const u8* pTable, u32 uSize, u32 uBase)
{
    if (uSize < 4)
        return false;
    s32 nStrings;
    std::memcpy(&nStrings, pTable, 4);
    if (nStrings < 0 || 4 + 4 * static_cast<u64>(nStrings) > uSize)
        return false;
    auto toOffset = [&](u32 slot, u64* pOffset) {
        if (slot < uBase)
            return false;
        *pOffset = static_cast<u64>(slot) - uBase;
        return *pOffset < uSize;
    };
    for (s32 i = 0; i < nStrings; ++i) {
        u64 entry;
        if (!toOffset(Load32(pTable + 4 + 4 * static_cast<u64>(i)), &entry) || entry + 4 > uSize)
            return false;
        u32 n = pTable[entry];
        if (entry + 4 + 4 * static_cast<u64>(n) > uSize)
            return false;
        for (u32 j = 0; j < n; ++j) {
            u64 text;
            if (!toOffset(Load32(pTable + entry + 4 + 4 * j), &text))
                return false;
            if (std::memchr(pTable + text, 0, uSize - text) == nullptr)
                return false;
        }
    }
    return true;
}

// Turns every offset into a guest address. Entries may be shared by several strings, so a slot
// that already holds an address (at or above the table's own, which lies above every offset) is
// left as it is.
void Relocate(u8* pTable, u32 uSize, u32 uBase)
{
    s32 nStrings;
    std::memcpy(&nStrings, pTable, 4);
    for (s32 i = 0; i < nStrings; ++i) {
        u8* pSlot = pTable + 4 + 4 * static_cast<u64>(i);
        u32 entry = Load32(pSlot);
        if (entry >= uBase)
            entry -= uBase;
        else
            Store32(pSlot, uBase + entry);
        // Overlapping entries can change one another while relocating; never step outside the
        // block (the check that follows refuses such a table).
        if (entry + 4ull > uSize)
            continue;
        u32 n = pTable[entry];
        if (entry + 4 + 4ull * n > uSize)
            continue;
        for (u32 j = 0; j < n; ++j) {
            u8* pText = pTable + entry + 4 + 4 * j;
            u32 text = Load32(pText);
            if (text < uBase)
                Store32(pText, uBase + text);
        }
    }
}

} // namespace

namespace {
char gs_szRefusal[96] = "";

BOOL Refuse(const char* pszFormat, unsigned uValue)
{
    std::snprintf(gs_szRefusal, sizeof gs_szRefusal, pszFormat, uValue);
    std::fprintf(stderr, "CStringTable: %s\n", gs_szRefusal);
    return 0;
}
} // namespace

const char* CStringTable::GetLastRefusal()
{
    return gs_szRefusal;
}

BOOL CStringTable::Initialize(_tagSTRINGTABLE* pTable, unsigned uSize)
{
    gs_szRefusal[0] = 0;
    if (pTable == nullptr) {
        Shutdown();
        return 1;
    }
    if (pTable == m_pStringTable)
        return 1;
    Shutdown();
    if (!hw::InMainMemory(pTable, uSize))
        return Refuse("the table of %u bytes is not in main memory", uSize);
    u8* p = reinterpret_cast<u8*>(pTable);
    u32 uBase = hw::ToGuest(pTable);
    // Offsets lie below uSize and addresses at or above uBase: telling them apart needs uBase >= uSize.
    if (uBase < uSize)
        return Refuse("the table lies too low in memory for its size %u", uSize);
    if (!Check(p, uSize, uBase)) {
        if (!Check(p, uSize, 0))
            return Refuse("an offset of the table lies outside its %u bytes", uSize);
        Relocate(p, uSize, uBase);
        // Overlapping entries could have rewritten one another's counts: check the result too.
        if (!Check(p, uSize, uBase))
            return Refuse("the entries of the table's %u bytes overlap", uSize);
    }
    m_pStringTable = pTable;
    m_uSize = uSize;
    return 1;
}

int CStringTable::GetStringCount() const
{
    return m_pStringTable != nullptr ? m_pStringTable->nStrings : 0;
}

const char* CStringTable::GetSubString(int i, int j) const
{
    if (m_pStringTable == nullptr || i < 0 || i >= m_pStringTable->nStrings || j < 0)
        return nullptr;
    const u8* p = reinterpret_cast<const u8*>(m_pStringTable);
    u32 uBase = hw::ToGuest(m_pStringTable);
    u32 entry = Load32(p + 4 + 4 * static_cast<u64>(i)) - uBase;
    if (entry + 4ull > m_uSize || j >= p[entry])
        return nullptr;
    u32 text = Load32(p + entry + 4 + 4 * static_cast<u64>(j)) - uBase;
    if (text >= m_uSize)
        return nullptr;
    return reinterpret_cast<const char*>(p + text);
}

void CStringTable::Shutdown()
{
    m_pStringTable = nullptr;
    m_uSize = 0;
}
