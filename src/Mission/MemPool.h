// CMemPool: the running mission's fixed pools of breakable props, prop parts and shadow-volume
// models in six capacity classes, sized per mission from "Media\\MemPool.mpf". The one design
// choice: exhaustion is never an error. A request the pool cannot meet comes from the game heap
// (or a larger shadow class), and the give-back operations tell pool members from heap objects by
// their address, so callers never need to know where an object came from.
#pragma once

#include "Mission/PropPart.h"
#include "Mission/Prop.h"
#include "system/Types.h"

class ModifiableModel;

// The eight counts of one mission: parts, props, then shadow models of capacity 4 .. 96.
struct MemFileEntry {
    s32 m_npart, m_nprop, m_nshad4, m_nshad8, m_nshad16, m_nshad32, m_nshad64, m_nshad96;
};
static_assert(sizeof(MemFileEntry) == 32);

// The pool file's layout: "DOD!\0", u32 date-text length (at most MEMPOOL_MAX_DATE), the text,
// then 40-byte records {u32 mission id, u32 mission type, MemFileEntry}.
enum {
    MEMPOOL_MAGIC_SIZE = 5,
    MEMPOOL_MAX_DATE = 128,
    MEMPOOL_RECORD_SIZE = 40,
};

// Why a pool file gave no sizes, or MEMPOOL_FOUND.
enum EMemPoolScan {
    MEMPOOL_FOUND = 0,
    MEMPOOL_NOT_LISTED,    // a sound file without a record for the pair
    MEMPOOL_EMPTY,         // no bytes (or no file)
    MEMPOOL_BAD_MAGIC,     // not "DOD!\0"
    MEMPOOL_BAD_HEADER,    // the header or its date text is cut short
    MEMPOOL_DATE_TOO_LONG, // the date text claims more than 128 bytes
    MEMPOOL_PARTIAL_RECORD, // the records do not end with the file: the last one is cut short
    MEMPOOL_NEGATIVE_COUNT, // the pair's record holds a negative count
};
const char* MemPoolScanText(EMemPoolScan e);

// Reads one pool file's bytes, the one reader the game, the check tool and the fuzz target share.
// Looks for the first record of (iMissionID, iType) and fills pEntry from it; pfnRecord, when
// given, sees every record in file order (and the scan then reads to the end). A file whose
// records do not end with it is refused before any record is read. pszDate, when given, receives
// the date text (at most 128 bytes, NUL-terminated).
typedef void (*MemPoolRecordFn)(void* pUser, u32 uMissionID, u32 uType, const MemFileEntry* pEntry);
EMemPoolScan MemPoolScanFile(const u8* pBytes, u32 uSize, int iMissionID, int iType, MemFileEntry* pEntry,
                             char* pszDate = nullptr, MemPoolRecordFn pfnRecord = nullptr, void* pUser = nullptr);

class CFile;

class CMemPool {
public:
    KV_HEAP_NEW

    CMemPool();
    CMemPool(int iMissionID, int iType);
    // A pool of the given sizes (a negative count gives the defaults).
    explicit CMemPool(const MemFileEntry& sizes);
    ~CMemPool();
    CMemPool(const CMemPool&) = delete;
    CMemPool& operator=(const CMemPool&) = delete;

    // A disc without the file gives every mission the default sizes; a file that is there but
    // refused is a content fault (the mission then gets the defaults while the run stops).
    static bool FindEntry(int iMissionID, int iType, MemFileEntry* pEntry);
    static bool FindEntryIn(int iMissionID, int iType, MemFileEntry* pEntry, const char* pszFile);
    // The header's length (9 + N) at the file's position, or 0 when it is not a pool file.
    static int CheckHeader(CFile* pFile);

    void Allocate();

    CProp* NewProp();
    void DeleteProp(CProp* p);
    CPart* NewPart();
    void DeletePart(CPart* p);
    ModifiableModel* NewShadow(int nCapacity);
    void DeleteShadow(ModifiableModel* m);

    int m_npart = 40;
    int m_nprop = 20;
    int m_nshad4 = 2;
    int m_nshad8 = 2;
    int m_nshad16 = 2;
    int m_nshad32 = 2;
    int m_nshad64 = 2;
    int m_nshad96 = 2;
    int* PartFlags = nullptr;
    int* PropFlags = nullptr;
    int* Shad4Flags = nullptr;
    int* Shad8Flags = nullptr;
    int* Shad16Flags = nullptr;
    int* Shad32Flags = nullptr;
    int* Shad64Flags = nullptr;
    int* Shad96Flags = nullptr;
    CPart* parts = nullptr;
    CProp* props = nullptr;
    ModifiableModel** ShadowModels4 = nullptr;
    ModifiableModel** ShadowModels8 = nullptr;
    ModifiableModel** ShadowModels16 = nullptr;
    ModifiableModel** ShadowModels32 = nullptr;
    ModifiableModel** ShadowModels64 = nullptr;
    ModifiableModel** ShadowModels96 = nullptr;

    // The six shadow classes' capacities, smallest first.
    static constexpr int kShadowClasses[6] = {4, 8, 16, 32, 64, 96};

    // Where shadow models come from and go: the renderer's createShadowVolumeModel and
    // deleteShadowVolumeModel unless a test replaces them.
    using CreateShadowFn = ModifiableModel* (*)(unsigned int);
    using DeleteShadowFn = void (*)(ModifiableModel*);
    static void SetShadowModelFunctions(CreateShadowFn pfnCreate, DeleteShadowFn pfnDelete);

private:
    void SetCounts(const MemFileEntry& e);
    int& ClassCount(int c);
    int*& ClassFlags(int c);
    ModifiableModel**& ClassModels(int c);
    // First fit in a bitmap of nSlots; the slot index, or -1 when none is free.
    static int TakeSlot(int* pFlags, int nSlots);
    static void GiveSlot(int* pFlags, int iSlot) { pFlags[iSlot >> 5] &= ~static_cast<int>(1u << (iSlot & 31)); }
};

extern CMemPool* g_pMemPool;
