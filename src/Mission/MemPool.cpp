/*
 * Sizes, fills and serves one mission's pools. A constructor settles eight counts, from a file
 * record, a given entry or the defaults, and Allocate then builds the arrays, one occupancy bitmap
 * per kind, and the shadow models. Taking an object claims the lowest clear bit, and giving it
 * back finds the slot from the pointer and clears that bit. A count forced to 0 switches its pool
 * off, because every take then fails over to the heap. The file scan works on bytes in memory and
 * touches no pool state.
 */
#include "Mission/MemPool.h"

#include <cstdio>
#include <cstring>

#include "Renderer/Shadow.h"
#include "System/ContentFault.h"
#include "System/File.h"
#include "System/Heap/Heap.h"

CMemPool* g_pMemPool = nullptr;

namespace {

const char kPoolFile[] = "Media\\MemPool.mpf";
// Five bytes with the closing NUL included, so the array serves both as a C string for strcmp and
// as a fixed block for memcmp.
const char kMagic[MEMPOOL_MAGIC_SIZE] = {'D', 'O', 'D', '!', 0};
const MemFileEntry kDefaultSizes = {40, 20, 2, 2, 2, 2, 2, 2};

CMemPool::CreateShadowFn s_pfnCreateShadow = &createShadowVolumeModel;
CMemPool::DeleteShadowFn s_pfnDeleteShadow = &deleteShadowVolumeModel;

// Copies the bytes because file offsets are unaligned: the date length sits at offset 5 and the
// records start at 9 plus that length. The value is taken in the machine's own byte order.
u32 Load32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// One bit per slot, 0 meaning free. nSlots / 32 + 1 always leaves at least one spare bit: 40 slots
// take 2 words, and 32 slots also take 2. TakeSlot repeats this formula, so the two must change
// together.
int* NewBitmap(int nSlots) {
    const unsigned nWords = static_cast<unsigned>(nSlots / 32 + 1);
    int* p = static_cast<int*>(HeapAllocate(nWords * 4, 16, __LINE__, "CMemPool"));
    if (p) std::memset(p, 0, nWords * 4);
    return p;
}

// The slot p would be in an array of n objects starting at pBase; -1 when it lies outside. A
// pointer inside the array but off a slot's start is foreign too, yet must never be freed: *pbInside
// tells the caller.
template <class T>
int SlotOf(const T* pBase, int n, const T* p, bool* pbInside) {
    *pbInside = false;
    if (!pBase || n <= 0) return -1;
    const auto a = reinterpret_cast<uintptr_t>(pBase), b = reinterpret_cast<uintptr_t>(p);
    if (b < a || b >= a + sizeof(T) * static_cast<size_t>(n)) return -1;
    *pbInside = true;
    // With objects of 100 bytes, an offset of 200 is slot 2, while 250 leaves a remainder of 50
    // and returns -1 with *pbInside still true.
    if ((b - a) % sizeof(T) != 0) return -1;
    return static_cast<int>((b - a) / sizeof(T));
}

} // namespace

const char* MemPoolScanText(EMemPoolScan e) {
    switch (e) {
    case MEMPOOL_FOUND: return "found";
    case MEMPOOL_NOT_LISTED: return "the mission has no record";
    case MEMPOOL_EMPTY: return "the file is empty";
    case MEMPOOL_BAD_MAGIC: return "the file does not start with \"DOD!\"";
    case MEMPOOL_BAD_HEADER: return "the header is cut short";
    case MEMPOOL_DATE_TOO_LONG: return "the date text is longer than 128 bytes";
    case MEMPOOL_PARTIAL_RECORD: return "the last record is cut short";
    case MEMPOOL_NEGATIVE_COUNT: return "the mission's record holds a negative count";
    }
    return "unknown";
}

EMemPoolScan MemPoolScanFile(const u8* pBytes, u32 uSize, int iMissionID, int iType, MemFileEntry* pEntry,
                             char* pszDate, MemPoolRecordFn pfnRecord, void* pUser) {
    if (!pBytes || uSize == 0) return MEMPOOL_EMPTY;
    // The size test runs first so that five bytes exist to compare; strcmp cannot pass the fifth,
    // where kMagic ends.
    if (uSize < MEMPOOL_MAGIC_SIZE || std::strcmp(reinterpret_cast<const char*>(pBytes), kMagic) != 0) {
        // Compared as a NUL-terminated string: only the first NUL's prefix matters.
        if (uSize < MEMPOOL_MAGIC_SIZE || std::memcmp(pBytes, kMagic, 4) != 0 || pBytes[4] != 0)
            return MEMPOOL_BAD_MAGIC;
    }
    if (uSize < MEMPOOL_MAGIC_SIZE + 4) return MEMPOOL_BAD_HEADER;
    const u32 n = Load32(pBytes + MEMPOOL_MAGIC_SIZE);
    // The date text is kept in a 128-byte buffer: a longer one is not a file this game wrote.
    if (n > MEMPOOL_MAX_DATE) return MEMPOOL_DATE_TOO_LONG;
    // n is at most 128 here, so the sum cannot overflow. A 10-byte date puts the first record at
    // 19, and a 99-byte file then holds (99 - 19) / 40 = 2 records.
    const u32 uRecords = MEMPOOL_MAGIC_SIZE + 4 + n;
    if (uRecords > uSize) return MEMPOOL_BAD_HEADER;
    if (pszDate) {
        std::memcpy(pszDate, pBytes + MEMPOOL_MAGIC_SIZE + 4, n);
        // The buffer must hold MEMPOOL_MAX_DATE bytes. A full 128-byte text loses its last
        // character to the terminator. The date is delivered even when the records are then
        // refused.
        pszDate[n < MEMPOOL_MAX_DATE ? n : MEMPOOL_MAX_DATE - 1] = 0;
        if (n == 0) pszDate[0] = 0;
    }
    // A file cut inside a record has lost what followed: none of it is trusted.
    if ((uSize - uRecords) % MEMPOOL_RECORD_SIZE != 0) return MEMPOOL_PARTIAL_RECORD;
    EMemPoolScan result = MEMPOOL_NOT_LISTED;
    for (u32 at = uRecords; uSize - at >= MEMPOOL_RECORD_SIZE; at += MEMPOOL_RECORD_SIZE) {
        const u32 uID = Load32(pBytes + at), uType = Load32(pBytes + at + 4);
        MemFileEntry e;
        std::memcpy(&e, pBytes + at + 8, sizeof e);
        if (pfnRecord) pfnRecord(pUser, uID, uType, &e);
        // Testing result keeps the first match: a later duplicate of the pair changes nothing,
        // even if the first one held a negative count.
        if (result == MEMPOOL_NOT_LISTED && uID == static_cast<u32>(iMissionID) && uType == static_cast<u32>(iType)) {
            const s32* c = &e.m_npart;
            result = MEMPOOL_FOUND;
            for (int i = 0; i < 8; ++i)
                if (c[i] < 0) result = MEMPOOL_NEGATIVE_COUNT;
            // *pEntry is written for a good record alone, so on any other result the caller's
            // entry keeps its former contents.
            if (pEntry && result == MEMPOOL_FOUND) *pEntry = e;
            if (!pfnRecord) break;
        }
    }
    return result;
}

CMemPool::CMemPool() {
    SetCounts(kDefaultSizes);
    Allocate();
}

CMemPool::CMemPool(int iMissionID, int iType) {
    MemFileEntry e;
    // e is uninitialized until FindEntry succeeds, so it may be read only on the true branch.
    SetCounts(FindEntry(iMissionID, iType, &e) ? e : kDefaultSizes);
    Allocate();
}

CMemPool::CMemPool(const MemFileEntry& sizes) {
    SetCounts(sizes);
    Allocate();
}

void CMemPool::SetCounts(const MemFileEntry& e) {
    // A record with a negative count is not one this game wrote: the mission runs with the defaults.
    const s32* c = &e.m_npart;
    // The eight counts are walked as one array, which relies on MemFileEntry holding nothing but
    // s32 members. The recursion ends after one step because kDefaultSizes has no negative value.
    for (int i = 0; i < 8; ++i)
        if (c[i] < 0) return SetCounts(kDefaultSizes);
    m_npart = e.m_npart;
    m_nprop = e.m_nprop;
    m_nshad4 = e.m_nshad4;
    m_nshad8 = e.m_nshad8;
    m_nshad16 = e.m_nshad16;
    m_nshad32 = e.m_nshad32;
    m_nshad64 = e.m_nshad64;
    m_nshad96 = e.m_nshad96;
}

bool CMemPool::FindEntry(int iMissionID, int iType, MemFileEntry* pEntry) {
    return FindEntryIn(iMissionID, iType, pEntry, kPoolFile);
}

bool CMemPool::FindEntryIn(int iMissionID, int iType, MemFileEntry* pEntry, const char* pszFile) {
    CFile file;
    if (!file.Open(pszFile, CFILE_READ)) {
        // A file absent from the disc is a normal case and stays silent; one that is on the disc
        // but will not open is reported.
        if (ContentFileOnDisc(pszFile)) ContentFault(pszFile, "the file does not open");
        return false;
    }
    const unsigned uLength = file.GetLength();
    u8* pBytes = uLength ? static_cast<u8*>(HeapAllocate(uLength, 16, __LINE__, "CMemPool::FindEntryIn")) : nullptr;
    // A heap too full to read the file into gives the defaults, as a full pool gives the heap.
    if (uLength && !pBytes) return false;
    // The scan gets the number of bytes really read, not the file's length, so a short read is
    // judged as a cut file. A zero-length file reaches it as a null pointer and comes back as
    // MEMPOOL_EMPTY.
    const unsigned uRead = uLength ? file.Read(pBytes, uLength) : 0;
    const EMemPoolScan e = MemPoolScanFile(pBytes, uRead, iMissionID, iType, pEntry);
    HeapFree(pBytes);
    if (e != MEMPOOL_FOUND && e != MEMPOOL_NOT_LISTED) {
        std::printf("CMemPool: %s refused: %s\n", pszFile, MemPoolScanText(e));
        ContentFault(pszFile, "%s", MemPoolScanText(e));
    }
    return e == MEMPOOL_FOUND;
}

// Reads from the current position and, on success, leaves the file just past the date text, at the
// first record. With a 10-byte date it returns 19.
int CMemPool::CheckHeader(CFile* pFile) {
    u8 header[MEMPOOL_MAGIC_SIZE + 4];
    if (!pFile || pFile->Read(header, sizeof header) != sizeof header) return 0;
    if (std::memcmp(header, kMagic, MEMPOOL_MAGIC_SIZE) != 0) return 0;
    const u32 n = Load32(header + MEMPOOL_MAGIC_SIZE);
    if (n > MEMPOOL_MAX_DATE) return 0;
    char date[MEMPOOL_MAX_DATE];
    if (pFile->Read(date, n) != n) return 0;
    return static_cast<int>(n + MEMPOOL_MAGIC_SIZE + 4);
}

// A null argument restores the renderer's function. The pair is shared by every pool, and a model
// is deleted by whichever function is set at that moment, so swap them while no pool is alive.
void CMemPool::SetShadowModelFunctions(CreateShadowFn pfnCreate, DeleteShadowFn pfnDelete) {
    s_pfnCreateShadow = pfnCreate ? pfnCreate : &createShadowVolumeModel;
    s_pfnDeleteShadow = pfnDelete ? pfnDelete : &deleteShadowVolumeModel;
}

// These three index from the first shadow member, so the header must keep the counts, flags and
// model arrays each declared in kShadowClasses order. c runs from 0 to 5. They return references
// because Allocate writes through them.
int& CMemPool::ClassCount(int c) { return (&m_nshad4)[c]; }
int*& CMemPool::ClassFlags(int c) { return (&Shad4Flags)[c]; }
ModifiableModel**& CMemPool::ClassModels(int c) { return (&ShadowModels4)[c]; }

void CMemPool::Allocate() {
    // What the heap cannot give is not pooled: that kind then always comes from the heap.
    PartFlags = NewBitmap(m_npart);
    PropFlags = NewBitmap(m_nprop);
    parts = m_npart > 0 ? new CPart[static_cast<size_t>(m_npart)] : nullptr;
    props = m_nprop > 0 ? new CProp[static_cast<size_t>(m_nprop)] : nullptr;
    // An array without its bitmap, or the reverse, is useless, so the count drops to 0 and NewPart
    // goes to the heap. The destructor still frees whichever half was obtained.
    if (!parts || !PartFlags) m_npart = 0;
    if (!props || !PropFlags) m_nprop = 0;
    for (int c = 0; c < 6; ++c) {
        int& n = ClassCount(c);
        ClassFlags(c) = NewBitmap(n);
        ModifiableModel** pModels =
            n > 0 ? static_cast<ModifiableModel**>(HeapAllocate(static_cast<unsigned>(n) * sizeof(void*), 16, __LINE__,
                                                                 "CMemPool"))
                  : nullptr;
        ClassModels(c) = pModels;
        if (!pModels || !ClassFlags(c)) {
            n = 0;
            continue;
        }
        // Models are created up front at the full class capacity, so taking one later costs only a
        // bitmap search.
        for (int i = 0; i < n; ++i) pModels[i] = s_pfnCreateShadow(static_cast<unsigned>(kShadowClasses[c]));
    }
}

CMemPool::~CMemPool() {
    // Unlinked first, so that destroying the array gives nothing back through the pool.
    for (int i = 0; parts && i < m_npart; ++i) {
        parts[i].m_pPartData = nullptr;
        parts[i].m_pChild = nullptr;
        parts[i].m_pSibling = nullptr;
        parts[i].m_pPhysicsObject = nullptr;
        parts[i].shadowVolumes[0] = parts[i].shadowVolumes[1] = nullptr;
    }
    for (int i = 0; props && i < m_nprop; ++i) {
        props[i].m_pRoot = nullptr;
        props[i].m_pPhysicsObject = nullptr;
        props[i].shadowVolumes[0] = props[i].shadowVolumes[1] = nullptr;
    }
    delete[] parts;
    delete[] props;
    for (int c = 0; c < 6; ++c) {
        ModifiableModel** pModels = ClassModels(c);
        // Deletes every pooled model whether or not its slot is taken, so no pooled model may be
        // used after the pool is gone.
        for (int i = 0; pModels && i < ClassCount(c); ++i) s_pfnDeleteShadow(pModels[i]);
        HeapFree(pModels);
        HeapFree(ClassFlags(c));
    }
    HeapFree(PartFlags);
    HeapFree(PropFlags);
}

int CMemPool::TakeSlot(int* pFlags, int nSlots) {
    if (!pFlags || nSlots <= 0) return -1;
    const int nWords = nSlots / 32 + 1;
    for (int w = 0; w < nWords; ++w) {
        const u32 word = static_cast<u32>(pFlags[w]);
        if (word == 0xFFFFFFFFu) continue;
        // __builtin_ctz is undefined for 0, which is why full words are skipped above. With word
        // 0x7, ~word has its lowest set bit at 3, so slot 3 of that word is taken.
        const int b = __builtin_ctz(~word);
        const int i = w * 32 + b;
        // Bits past the last slot are never set, so they look free. With 40 slots all taken, word
        // 1 is 0xFF, b is 8 and i is 40, which means the pool is full.
        if (i >= nSlots) return -1;
        pFlags[w] = static_cast<int>(word | (1u << b));
        return i;
    }
    return -1;
}

// A pooled prop is constructed once, in Allocate, so what its previous user left in these fields
// must be reset by hand on each reuse.
CProp* CMemPool::NewProp() {
    const int i = TakeSlot(PropFlags, m_nprop);
    if (i < 0) return new CProp;
    CProp* p = &props[i];
    p->m_pPropData = nullptr;
    p->m_nFlags = 0;
    p->m_pRoot = nullptr;
    p->m_hParent = nullptr;
    p->m_pPhysicsObject = nullptr;
    p->FramesToMakeShadowsFor = 3;
    p->frames_until_crash = 0;
    p->m_isGeo = 0;
    return p;
}

void CMemPool::DeleteProp(CProp* p) {
    if (!p) return;
    bool bInside;
    const int i = SlotOf(props, m_nprop, p, &bInside);
    if (i >= 0) {
        GiveSlot(PropFlags, i);
        // The storage belongs to the props array, so the prop is torn down in place; delete is
        // only for props that came from the heap.
        p->Destroy();
    } else if (bInside) {
        std::printf("CMemPool::DeleteProp: %p lies inside the prop pool but not at a slot; ignored\n",
                    static_cast<void*>(p));
    } else {
        delete p;
    }
}

CPart* CMemPool::NewPart() {
    const int i = TakeSlot(PartFlags, m_npart);
    if (i < 0) return new CPart;
    CPart* p = &parts[i];
    p->m_pPartData = nullptr;
    p->m_pChild = nullptr;
    p->m_pSibling = nullptr;
    p->m_pPhysicsObject = nullptr;
    p->FramesToMakeShadowsFor = 3;
    return p;
}

void CMemPool::DeletePart(CPart* p) {
    if (!p) return;
    bool bInside;
    const int i = SlotOf(parts, m_npart, p, &bInside);
    if (i >= 0) {
        GiveSlot(PartFlags, i);
        // The slot's storage stays; the destructor gives the part's own links back.
        p->Release();
    } else if (bInside) {
        std::printf("CMemPool::DeletePart: %p lies inside the part pool but not at a slot; ignored\n",
                    static_cast<void*>(p));
    } else {
        delete p;
    }
}

// A request for 10 skips classes 4 and 8, then tries 16, 32, 64 and 96 in turn. If all are taken,
// or the request exceeds 96, a model of exactly the requested capacity is created.
ModifiableModel* CMemPool::NewShadow(int nCapacity) {
    for (int c = 0; c < 6; ++c) {
        if (nCapacity > kShadowClasses[c]) continue;
        const int i = TakeSlot(ClassFlags(c), ClassCount(c));
        if (i >= 0) return ClassModels(c)[i];
    }
    return s_pfnCreateShadow(static_cast<unsigned>(nCapacity));
}

// Each model is its own allocation, so the slot cannot be computed from the address as for parts
// and props; the pointer is searched for in every class instead.
void CMemPool::DeleteShadow(ModifiableModel* m) {
    if (!m) return;
    for (int c = 0; c < 6; ++c) {
        ModifiableModel** pModels = ClassModels(c);
        for (int i = 0; pModels && i < ClassCount(c); ++i) {
            if (pModels[i] != m) continue;
            GiveSlot(ClassFlags(c), i);
            return;
        }
    }
    s_pfnDeleteShadow(m);
}
