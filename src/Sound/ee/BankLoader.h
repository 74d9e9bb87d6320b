// The bank loader: block files opened by slot, banks read from them (or from a cache in main
// memory), uploaded through I/O-processor memory to the sound module under a driver bank
// number, and the play time of every sample worked out for the driver. A bank's user data goes to
// the caller's callback.
#pragma once

#include "Sound/ee/BlockFile.h"
#include "Sound/ee/CmdPacket.h"
#include "Sound/ee/SoundTypes.h"
#include "System/Heap/HeapNew.h"

class CRemoteHeap;

// The record of an upload call (64 bytes).
struct SB2_EE_Upload {
    u32 sampleCount;
    u32 headerAddr;
    u32 headerSize;
    u32 dataAddr;
    u32 dataSize;
    u32 unused[11];
};
static_assert(sizeof(SB2_EE_Upload) == 64);

struct SB2_Block {
    bool bInUse;
    char fname[32];
    int nOffsets;
    int* offsets;
    // Why the file named in fname could not be used ("" when it is in use or was never named): said
    // as a content fault when a bank is first asked of it.
    char refusal[96];
};

struct SB2_EE_Cache {
    bool bCached;
    int block;
    int offs; // the bank's number in its block file
    SB2_EE_File sb2;
    int udatasize;
    char* udata;
};

class CSoundLoader {
    KV_HEAP_NEW
public:
    enum { MAX_BLOCKS = 8, MAX_CACHE = 16, MAX_BANKS = 32 };

    static CSoundLoader* get();
    static void release();

    bool block_init(int block, const char* fname);
    // The 24 play times of the bank, or null when the load failed. cb (when given) receives the
    // bank's user data, or (0, null) when there is none or the load failed.
    int* bank_load(int bank, int block, int offset, SoundBankUserDataCback cb, void* prm, SoundRPCClient* rpc);
    bool bank_cache(int block, int offset);
    int bank_cached(int block, int offset);
    void flush_cache();

    CRemoteHeap* pHeap;
    SB2_Block blocks[MAX_BLOCKS];
    SB2_EE_Cache cache[MAX_CACHE];
    int times[SB2_MAX_SAMPLES];
    int udatasize;
    char* udata;
    bool bUsingCache;

    static CSoundLoader* me;

private:
    CSoundLoader();
    ~CSoundLoader();
    bool load(int bank, int block, int offset, SoundRPCClient* rpc);
    bool extract(int block, int offset, SB2_EE_File& file, int& size, char*& data);
    bool upload(int bank, const SB2_EE_File& file, SoundRPCClient* rpc);
};
