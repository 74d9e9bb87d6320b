// CStringTable: the mission's table of texts, stored with offsets from the table's start and
// relocated in place into 32-bit guest addresses. Every offset is checked against the block before
// anything is changed, a table already relocated is recognised and left alone, and lookups check
// their indices again, so a corrupt mission can fail to load but never reads outside its image.
#pragma once

#include "system/Types.h"

// Stored: nStrings, then nStrings u32 offsets (addresses once relocated) of string entries.
struct _tagSTRINGTABLE {
    s32 nStrings;
};
static_assert(sizeof(_tagSTRINGTABLE) == 4);

// Stored: the substring count, three filler bytes, then that many u32 text offsets.
struct _tagSTRINGENTRY {
    u8 n;
    u8 pad[3];
};
static_assert(sizeof(_tagSTRINGENTRY) == 4);

class CStringTable {
public:
    CStringTable() = default;
    virtual ~CStringTable() = default;

    // uSize: the bytes of the mission image from the table's start to its end. A null table is
    // accepted (no texts). Returns 0, with the table forgotten, when an offset does not fit.
    BOOL Initialize(_tagSTRINGTABLE* pTable, unsigned uSize);
    // Why the last Initialize refused its table ("" when it did not).
    static const char* GetLastRefusal();
    // The j-th text of entry i, or 0 when there is no table or either index is out of range.
    const char* GetSubString(int i, int j) const;
    int GetStringCount() const;
    void Shutdown();

private:
    _tagSTRINGTABLE* m_pStringTable = nullptr;
    unsigned m_uSize = 0;
};
