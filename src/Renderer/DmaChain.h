// DMA source chains built in fixed buffers as linked lists of tags, so packets can be inserted
// anywhere in the order and a chain can be cut into splits that are sent one at a time.
// Design choice: the chain header lives at the start of its buffer and every add is bounded by
// the buffer, so an overfull frame loses entries and is refused at start, never overruns.
#pragma once

#include "hw/memory.h"
#include "system/Types.h"

// One DMA tag: bits 0-15 QWC, 28-30 ID, 32-62 ADDR (guest), then two VIF codes.
struct alignas(16) _sceDmaTag {
    u64 tag;
    u32 vif[2];
};
static_assert(sizeof(_sceDmaTag) == 16);

// An entry is one tag (a NEXT packet, its data following) or two (REF or CALL, then NEXT).
struct alignas(16) DmaEntry {
    _sceDmaTag tag[1];
};

constexpr u8 DMA_ID_REFE = 0x00, DMA_ID_CNT = 0x10, DMA_ID_NEXT = 0x20, DMA_ID_REF = 0x30, DMA_ID_CALL = 0x50,
             DMA_ID_RET = 0x60, DMA_ID_END = 0x70;

struct DmaSplit {
    hw::GPtr<DmaEntry> firstEntry;
    hw::GPtr<DmaEntry> firstEmptySlot;
    hw::GPtr<DmaEntry> lastEntry;
};

struct alignas(16) DmaChain {
    DmaSplit currentSplit;
    hw::GPtr<DmaEntry> nextSplitToSend;
    hw::GPtr<DmaEntry> firstSplit;
    s32 channel;
    s32 maxQWords; // capacity after the header
    s32 used;
    s32 running;
    s32 overflow; // an add was refused this frame
    s32 pad[2];
    // entries follow
    DmaEntry* entries() { return reinterpret_cast<DmaEntry*>(this + 1); }
};
static_assert(sizeof(DmaChain) == 48);
constexpr int kDmaChainHeaderQWords = sizeof(DmaChain) / 16;

// bufferQWords is the whole buffer, header included.
void initialiseDmaChain(DmaChain* chain, int channel, int bufferQWords);
DmaEntry* addDmaPacket(DmaChain* chain, DmaEntry* behind, int qwords);
DmaEntry* addDmaDataByRef(DmaChain* chain, DmaEntry* behind, const unsigned char* data, int qwords);
DmaEntry* addDmaDataByCall(DmaChain* chain, DmaEntry* behind, _sceDmaTag* callee);
DmaEntry* addBin(DmaChain* chain, DmaEntry* behind);
void splitDmaChain(DmaChain* chain);
void splitDmaChainAt(DmaChain* chain, DmaEntry* entry);
void startDma(DmaChain* chain);
bool restartDma(DmaChain* chain, bool inInterrupt);
void startDmaAt(DmaChain* chain, const DmaEntry* entry, bool inInterrupt);
bool isDmaFinished(DmaChain* chain);

// Entry helpers shared by the chain users.
inline u8 dmaEntryId(const DmaEntry* e) { return static_cast<u8>(e->tag[0].tag >> 24) & 0xF0; }
inline u32 dmaEntryQwc(const DmaEntry* e) { return static_cast<u32>(e->tag[0].tag & 0xFFFF); }
inline void* dmaPacketData(DmaEntry* e) { return e + 1; }
DmaEntry* dmaEntryLink(const DmaEntry* e);
// The entry's VIF codes (NEXT packets: the tag's own; others: the first tag's).
inline u32* dmaEntryVif(DmaEntry* e) { return e->tag[0].vif; }

constexpr u32 DMA_CHCR_STR = 0x100;

// A busy-wait step for a transfer the game waits on at once (a few quadwords, microseconds on
// the console): runs the pending device work without letting a vertical blank pass, unless
// the work has not moved for a while, when time goes on as in any wait.
void dmaWaitStep(int& spins);
