#include "Sound/ee/BankLoader.h"

#include <cstdio>
#include <cstring>

#include "System/ContentFault.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "hw/census.h"

CSoundLoader* CSoundLoader::me = nullptr;

namespace {

unsigned Round16(unsigned n) { return (n + 15u) & ~15u; }

// The census names a bank by its block file and its place in it.
void NoteBank(const char* pszBlock, int iOffset) {
    char szEntry[96];
    std::snprintf(szEntry, sizeof szEntry, "%s#%d", pszBlock, iOffset);
    hw::census::Keep("sound-bank", szEntry);
}

// A block file on the disc, read through the game's file layer.
class CDiscSource : public ISB2Source {
public:
    bool Open(const char* pName) { return m_File.Open(pName, CFILE_READ); }
    unsigned Length() override { return m_File.GetLength(); }
    bool ReadAt(unsigned at, void* pData, unsigned n) override {
        if (at > Length() || n > Length() - at) return false;
        m_File.MoveTo(at);
        return m_File.Read(pData, n) == n;
    }

private:
    CFile m_File;
};

} // namespace

CSoundLoader* CSoundLoader::get() {
    if (!me) me = new CSoundLoader;
    return me;
}

void CSoundLoader::release() {
    delete me;
    me = nullptr;
}

CSoundLoader::CSoundLoader() : pHeap(CRemoteHeap::get()), times{}, udatasize(0), udata(nullptr), bUsingCache(false) {
    std::memset(blocks, 0, sizeof blocks);
    std::memset(cache, 0, sizeof cache);
}

// The remote heap's client is shared with the memory card's settings, which keep a pointer to it:
// the loader leaves it in place.
CSoundLoader::~CSoundLoader() {
    flush_cache();
    for (SB2_Block& b : blocks) HeapFree(b.offsets);
}

// A block file that is missing or damaged is remembered by name with the reason: the game stops
// when it first asks the file for a bank, rather than play on in silence.
bool CSoundLoader::block_init(int block, const char* fname) {
    if (block < 0 || block >= MAX_BLOCKS || !fname || std::strlen(fname) >= sizeof blocks[0].fname) return false;
    SB2_Block& b = blocks[block];
    if (b.bInUse && std::strcmp(b.fname, fname) == 0) return true;
    HeapFree(b.offsets);
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.fname, fname);
    CDiscSource src;
    if (!src.Open(fname)) {
        std::snprintf(b.refusal, sizeof b.refusal, "%s", ContentFileOnDisc(fname) ? "the file does not open" : kContentNotOnDisc);
        return false;
    }
    const char* pszWhy = nullptr;
    if (!SB2ReadOffsetTable(src, b.nOffsets, b.offsets, &pszWhy)) {
        std::snprintf(b.refusal, sizeof b.refusal, "%s", pszWhy);
        return false;
    }
    // A bank at the file's very end is one the disc does not store; one past it was cut off.
    for (int i = 0; i < b.nOffsets; ++i) {
        if (static_cast<unsigned>(b.offsets[i]) <= src.Length()) continue;
        std::snprintf(b.refusal, sizeof b.refusal, "bank %d lies past the end of the file (%u bytes): the file is cut short", i,
                      src.Length());
        HeapFree(b.offsets);
        b.offsets = nullptr;
        b.nOffsets = 0;
        return false;
    }
    b.bInUse = true;
    return true;
}

bool CSoundLoader::extract(int block, int offset, SB2_EE_File& file, int& size, char*& data) {
    if (block < 0 || block >= MAX_BLOCKS) return false;
    const SB2_Block& b = blocks[block];
    if (!b.bInUse) {
        if (b.refusal[0]) ContentFault(b.fname, "%s", b.refusal);
        return false;
    }
    if (offset < 0 || offset >= b.nOffsets) {
        ContentFault(b.fname, "bank %d is asked for; the file's table holds %d", offset, b.nOffsets);
        return false;
    }
    CDiscSource src;
    if (!src.Open(b.fname)) {
        ContentFault(b.fname, "the file does not open");
        return false;
    }
    // The disc does not store this bank: nothing plays from it, as the sound layer expects of a
    // bank it has no samples for.
    if (static_cast<unsigned>(b.offsets[offset]) == src.Length()) return false;
    const char* pszWhy = nullptr;
    bool bUserDataCut = false;
    if (!SB2ExtractBank(src, static_cast<unsigned>(b.offsets[offset]), file, size, data, &pszWhy, &bUserDataCut)) {
        ContentFault(b.fname, "bank %d: %s", offset, pszWhy);
        return false;
    }
    // The samples play without their parameters, as the format allows; the log says what is lost.
    if (bUserDataCut) std::printf("Sound: %s bank %d: the user data is cut short; the bank plays without it\n", b.fname, offset);
    return true;
}

bool CSoundLoader::upload(int bank, const SB2_EE_File& file, SoundRPCClient* rpc) {
    std::memset(times, 0, sizeof times);
    const unsigned d = Round16(static_cast<unsigned>(file.size));
    const unsigned h = Round16(12u * file.cnt);
    const unsigned first = d < unsigned{SB2_PART_BYTES} ? d : unsigned{SB2_PART_BYTES};
    void* pTable = pHeap->Allocate(h);
    if (!pTable) return false;
    void* pData = pHeap->Allocate(first);
    if (!pData) {
        pHeap->Free(pTable);
        return false;
    }
    bool ok = pHeap->Send(file.head, pTable, h) && pHeap->Send(file.data, pData, first);
    SB2_EE_Upload record = {};
    record.sampleCount = file.cnt;
    record.headerAddr = IOPAddress(pTable);
    record.headerSize = h;
    record.dataAddr = IOPAddress(pData);
    record.dataSize = first;
    if (ok) {
        rpc->send(RPC_UPLOAD_SAMPLE + bank, &record);
        rpc->wait_for_res();
        ok = rpc->result() != 0;
    }
    if (ok && d > SB2_PART_BYTES) {
        record.dataSize = d - SB2_PART_BYTES;
        ok = pHeap->Send(file.data + SB2_PART_BYTES, pData, record.dataSize);
        if (ok) {
            rpc->send(RPC_UPLOAD_SAMPLE_EX + bank, &record);
            rpc->wait_for_res();
            ok = rpc->result() != 0;
        }
    }
    // Slots past the bank's last sample hold no sample: playing one is refused by the driver.
    if (ok)
        for (int i = 0; i < SB2_MAX_SAMPLES; ++i) {
            if (i >= file.cnt) {
                times[i] = -2;
                continue;
            }
            const SB2_EE_Entry& e = file.head[i];
            times[i] = e.loop ? -1 : static_cast<int>(e.size * 1600u / e.freq);
        }
    // The module has taken its own copy by the time it answers.
    pHeap->Free(pTable);
    pHeap->Free(pData);
    return ok;
}

bool CSoundLoader::load(int bank, int block, int offset, SoundRPCClient* rpc) {
    if (bank < 0 || bank >= MAX_BANKS || !rpc) return false;
    int c = bank_cached(block, offset);
    if (c >= 0) {
        udatasize = cache[c].udatasize;
        udata = cache[c].udata;
        bUsingCache = true;
        return upload(bank, cache[c].sb2, rpc);
    }
    SB2_EE_File file;
    if (!extract(block, offset, file, udatasize, udata)) return false;
    bool ok = upload(bank, file, rpc);
    SB2FreeBank(file);
    return ok;
}

int* CSoundLoader::bank_load(int bank, int block, int offset, SoundBankUserDataCback cb, void* prm, SoundRPCClient* rpc) {
    bUsingCache = false;
    udata = nullptr;
    udatasize = 0;
    const bool ok = load(bank, block, offset, rpc);
    if (ok && hw::census::g_bOn) [[unlikely]]
        NoteBank(blocks[block].fname, offset);
    // A failed load hands the callback nothing, as for a bank without user data.
    if (!ok && !bUsingCache) HeapFree(udata);
    if (!ok) {
        udata = nullptr;
        udatasize = 0;
    }
    if (cb) cb(udatasize, udata, prm);
    if (!bUsingCache) HeapFree(udata);
    udata = nullptr;
    udatasize = 0;
    return ok ? times : nullptr;
}

int CSoundLoader::bank_cached(int block, int offset) {
    for (int i = 0; i < MAX_CACHE; ++i)
        if (cache[i].bCached && cache[i].block == block && cache[i].offs == offset) return i;
    return -1;
}

bool CSoundLoader::bank_cache(int block, int offset) {
    if (bank_cached(block, offset) >= 0) return true;
    for (SB2_EE_Cache& c : cache) {
        if (c.bCached) continue;
        if (!extract(block, offset, c.sb2, c.udatasize, c.udata)) return false;
        c.bCached = true;
        c.block = block;
        c.offs = offset;
        return true;
    }
    return false;
}

void CSoundLoader::flush_cache() {
    for (SB2_EE_Cache& c : cache) {
        if (!c.bCached) continue;
        SB2FreeBank(c.sb2);
        HeapFree(c.udata);
        std::memset(&c, 0, sizeof c);
    }
}
