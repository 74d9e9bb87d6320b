/*
 * Splits a block file into usable parts through an ISB2Source: first the table of bank offsets,
 * then one bank at a time. A bank is a 10-byte header, 12 bytes for each entry, the sample data
 * and, last, the user data. The sizes stored in the file are tested against each other and against
 * the file's length, and a bank's buffers are allocated only after those tests. Refusals pass
 * through Fail, which hands back a reason.
 */
#include "Sound/ee/BlockFile.h"

#include <cstring>

#include "System/Heap/Heap.h"

namespace {

// Copies the bytes because p may be unaligned, as header + 4 in a byte array can be.
u32 U32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// 1 becomes 16, 16 stays 16 and 17 becomes 32.
unsigned Round16(unsigned n) { return (n + 15u) & ~15u; }

// The reasons passed in are string literals, so the caller has nothing to free. A null pWhy means
// the caller does not want one.
bool Fail(const char** pWhy, const char* why) {
    if (pWhy) *pWhy = why;
    return false;
}

// A zero-padded, 16-aligned game-heap block of Round16(n) bytes.
char* AllocPadded(unsigned n, const char* owner) {
    char* p = static_cast<char*>(HeapAllocate(Round16(n), 16, __LINE__, owner));
    if (p) std::memset(p, 0, Round16(n));
    return p;
}

} // namespace

bool CSB2MemorySource::ReadAt(unsigned at, void* pData, unsigned n) {
    // The first test keeps m_uSize - at from wrapping. Testing at + n instead could wrap for a
    // large n and let a bad read through.
    if (at > m_uSize || n > m_uSize - at) return false;
    std::memcpy(pData, m_pData + at, n);
    return true;
}

bool SB2ReadOffsetTable(ISB2Source& src, int& nOffsets, int*& pOffsets, const char** pWhy) {
    nOffsets = 0;
    pOffsets = nullptr;
    u8 first[4];
    if (!src.ReadAt(0, first, 4)) return Fail(pWhy, "the file is shorter than its offset table's size word");
    const u32 table = U32(first);
    if (table < 4 || (table & 3)) return Fail(pWhy, "the offset table's size is not a positive multiple of 4");
    if (table > src.Length()) return Fail(pWhy, "the offset table runs past the end of the file");
    int* p = static_cast<int*>(HeapAllocate(table, 16, __LINE__, "sound block offsets"));
    if (!p) return Fail(pWhy, "no room for the offset table");
    // The size word is also the first offset and has been read already, so only the rest is
    // fetched. A table of 12 bytes gives three offsets, and one of 4 bytes needs no second read.
    p[0] = static_cast<int>(table);
    if (table > 4 && !src.ReadAt(4, p + 1, table - 4)) {
        HeapFree(p);
        return Fail(pWhy, "the offset table could not be read");
    }
    nOffsets = static_cast<int>(table / 4);
    pOffsets = p;
    return true;
}

bool SB2ExtractBank(ISB2Source& src, unsigned at, SB2_EE_File& file, int& udatasize, char*& udata, const char** pWhy,
                    bool* pUserDataCut) {
    std::memset(&file, 0, sizeof file);
    if (pUserDataCut) *pUserDataCut = false;
    udatasize = 0;
    udata = nullptr;
    u8 header[SB2_BANK_HEADER];
    if (!src.ReadAt(at, header, sizeof header)) return Fail(pWhy, "the bank's header lies outside the file");
    const u32 size = U32(header), offs = U32(header + 4);
    const unsigned cnt = header[8] | header[9] << 8;
    if (cnt == 0 || cnt > SB2_MAX_SAMPLES) return Fail(pWhy, "the bank has no samples or more than 24");
    const u32 tableEnd = SB2_BANK_HEADER + 12 * cnt;
    // Both limits keep the subtractions below from wrapping. With 3 entries the table ends at 10 +
    // 36 = 46; offs 1046 and size 1100 then give 1000 bytes of sample data and 54 of user data.
    if (offs < tableEnd || offs > size) return Fail(pWhy, "the bank's user-data offset lies outside the bank");
    const u32 dataSize = offs - tableEnd;
    if (dataSize == 0 || dataSize > SB2_MAX_DATA) return Fail(pWhy, "the bank's sample data is empty or over 819,200 bytes");
    // Added in 64 bits because at + offs could wrap in 32. The user data is left out of this test
    // on purpose, as a bank that lacks it is still accepted.
    if (static_cast<u64>(at) + offs > src.Length()) return Fail(pWhy, "the bank's sample data runs past the end of the file");

    SB2_EE_Entry entries[SB2_MAX_SAMPLES];
    // The entries go to the stack first, so a bad one is refused before the heap is touched.
    if (!src.ReadAt(at + SB2_BANK_HEADER, entries, 12 * cnt)) return Fail(pWhy, "the bank's entries could not be read");
    for (unsigned i = 0; i < cnt; ++i) {
        const SB2_EE_Entry& e = entries[i];
        if (static_cast<u64>(e.offs) + e.size > dataSize) return Fail(pWhy, "a sample lies outside the bank's sample data");
        if (!e.loop && e.freq == 0) return Fail(pWhy, "a one-shot sample has the rate 0");
    }

    file.head = reinterpret_cast<SB2_EE_Entry*>(AllocPadded(12 * cnt, "sound bank entries"));
    file.data = AllocPadded(dataSize, "sound bank data");
    if (!file.head || !file.data || !src.ReadAt(at + tableEnd, file.data, dataSize)) {
        // The reason is chosen before SB2FreeBank clears the pointers, which tell a failed read
        // from a failed allocation.
        const char* why = file.head && file.data ? "the bank's sample data could not be read" : "no room for the bank";
        SB2FreeBank(file);
        return Fail(pWhy, why);
    }
    std::memcpy(file.head, entries, 12 * cnt);
    file.size = static_cast<int>(dataSize);
    file.offs = static_cast<int>(offs);
    file.cnt = static_cast<u16>(cnt);

    // User data cut short or without room is only dropped: the samples still play.
    const u32 u = size - offs;
    if (u) {
        udata = static_cast<char*>(HeapAllocate(u, 16, __LINE__, "sound bank user data"));
        if (udata && src.ReadAt(at + offs, udata, u)) {
            udatasize = static_cast<int>(u);
        } else {
            // Set only when the buffer was there and the read failed, so that lack of memory is
            // not reported as a short file.
            if (pUserDataCut && udata) *pUserDataCut = true;
            HeapFree(udata);
            udata = nullptr;
        }
    }
    return true;
}

// Clearing the pointers keeps a second call from freeing the same buffers again.
void SB2FreeBank(SB2_EE_File& file) {
    HeapFree(file.head);
    HeapFree(file.data);
    file.head = nullptr;
    file.data = nullptr;
    file.size = 0;
    file.cnt = 0;
}
