/*
 * Builds DMA source chains in a fixed buffer and drives the channel registers that send them.
 * Space is taken in a straight line, while sending order comes from the links, so an entry can be
 * inserted behind an older one. Ending a split leaves its successor's address in the last entry,
 * and isDmaFinished reads the address back from the tag the channel stopped on. The order of calls
 * is initialise, add and split, startDma, then isDmaFinished before each restartDma.
 */
#include "Renderer/DmaChain.h"

#include <cstdio>

#include "hw/registers.h"
#include "hw/clock.h"
#include "sce/kernel.h"

namespace {

// Indexed by channel: 1 is VIF1, 2 is the GIF. CHCR is at offset 0, QWC at 0x20 and TADR at 0x30.
const u32 _dmaBaseAddr[10] = {0x10008000, 0x10009000, 0x1000A000, 0x1000B000, 0x1000B400,
                              0x1000C000, 0x1000C400, 0x1000C800, 0x1000D000, 0x1000D400};

// The qwc is not masked, so it must fit in 16 bits or it would spill into the fields above.
u64 makeTag(u32 qwc, u8 id, u32 addr) { return qwc | static_cast<u64>(id) << 24 | static_cast<u64>(addr) << 32; }

// The tag whose ADDR carries the entry's link.
_sceDmaTag* linkTag(DmaEntry* e) {
    u8 id = dmaEntryId(e);
    return (id == DMA_ID_NEXT || id == DMA_ID_END) ? &e->tag[0] : &e->tag[1];
}

void setLink(DmaEntry* e, u32 addr) {
    _sceDmaTag* t = linkTag(e);
    t->tag = (t->tag & 0x00000000FFFFFFFFull) | static_cast<u64>(addr & 0x7FFFFFFF) << 32;
}

u32 getLink(DmaEntry* e) { return static_cast<u32>(linkTag(e)->tag >> 32) & 0x7FFFFFFF; }

void setId(_sceDmaTag* t, u8 id) { t->tag = (t->tag & ~0xFF000000ull) | static_cast<u64>(id) << 24; }

// Takes n quadwords at the first empty slot; null (and the overflow flag) when they do not fit.
DmaEntry* take(DmaChain* chain, int n) {
    // A refused add takes no space, but the overflow flag stays set until the chain is initialised
    // again.
    if (n < 0 || chain->used + n > chain->maxQWords) {
        chain->overflow = 1;
        return nullptr;
    }
    DmaEntry* e = chain->currentSplit.firstEmptySlot.get();
    chain->currentSplit.firstEmptySlot = e + n;
    chain->used += n;
    return e;
}

void link(DmaChain* chain, DmaEntry* e, DmaEntry* behind) {
    if (behind) {
        // The old successor must be copied before behind's link is overwritten, or the rest of the
        // list is lost.
        setLink(e, getLink(behind));
        setLink(behind, hw::ToGuest(e));
    } else {
        setLink(e, chain->currentSplit.firstEntry.guest());
        chain->currentSplit.firstEntry = e;
    }
    // A zero link means nothing follows, so the new entry is the split's tail.
    if (getLink(e) == 0) chain->currentSplit.lastEntry = e;
}

// Terminates an entry, keeping its successor where only software reads it.
void terminate(DmaEntry* e, u32 successor) {
    switch (dmaEntryId(e)) {
    case DMA_ID_NEXT:
    case DMA_ID_END: setId(&e->tag[0], DMA_ID_END); break;
    case DMA_ID_REF:
    case DMA_ID_REFE: setId(&e->tag[0], DMA_ID_REFE); break;
    // The call itself stays; the chain ends at the second tag, once the callee has returned.
    case DMA_ID_CALL: setId(&e->tag[1], DMA_ID_END); break;
    default: return;
    }
    setLink(e, successor);
}

void terminateCurrentSplit(DmaChain* chain, u32 next) {
    if (!chain->firstSplit) chain->firstSplit = chain->nextSplitToSend = chain->currentSplit.firstEntry;
    if (DmaEntry* last = chain->currentSplit.lastEntry.get()) terminate(last, next);
}

} // namespace

DmaEntry* dmaEntryLink(const DmaEntry* e) { return hw::ToHost<DmaEntry>(getLink(const_cast<DmaEntry*>(e))); }

void initialiseDmaChain(DmaChain* chain, int channel, int bufferQWords) {
    chain->currentSplit.firstEntry = nullptr;
    chain->currentSplit.firstEmptySlot = chain->entries();
    chain->currentSplit.lastEntry = nullptr;
    chain->nextSplitToSend = nullptr;
    chain->firstSplit = nullptr;
    chain->channel = channel;
    // With the 48-byte header, a buffer of 1024 quadwords leaves 1021.
    chain->maxQWords = bufferQWords - kDmaChainHeaderQWords;
    chain->used = 0;
    chain->running = 0;
    chain->overflow = 0;
    chain->pad[0] = chain->pad[1] = 0;
}

DmaEntry* addDmaPacket(DmaChain* chain, DmaEntry* behind, int qwords) {
    // One extra quadword for the tag; the caller fills in the data behind it.
    DmaEntry* e = take(chain, qwords + 1);
    if (!e) return nullptr;
    e->tag[0].tag = makeTag(static_cast<u32>(qwords), DMA_ID_NEXT, 0);
    e->tag[0].vif[0] = e->tag[0].vif[1] = 0;
    link(chain, e, behind);
    return e;
}

DmaEntry* addDmaDataByRef(DmaChain* chain, DmaEntry* behind, const unsigned char* data, int qwords) {
    // The REF tag's ADDR is taken by the data, so a second, empty NEXT tag carries the link.
    DmaEntry* e = take(chain, 2);
    if (!e) return nullptr;
    e->tag[0].tag = makeTag(static_cast<u32>(qwords), DMA_ID_REF, data ? hw::ToGuest(data) : 0);
    e->tag[0].vif[0] = e->tag[0].vif[1] = 0;
    e->tag[1].tag = makeTag(0, DMA_ID_NEXT, 0);
    e->tag[1].vif[0] = e->tag[1].vif[1] = 0;
    link(chain, e, behind);
    return e;
}

DmaEntry* addDmaDataByCall(DmaChain* chain, DmaEntry* behind, _sceDmaTag* callee) {
    DmaEntry* e = take(chain, 2);
    if (!e) return nullptr;
    e->tag[0].tag = makeTag(0, DMA_ID_CALL, hw::ToGuest(callee));
    e->tag[0].vif[0] = e->tag[0].vif[1] = 0;
    e->tag[1].tag = makeTag(0, DMA_ID_NEXT, 0);
    e->tag[1].vif[0] = e->tag[1].vif[1] = 0;
    link(chain, e, behind);
    return e;
}

// An empty packet marks a place in the order: entries linked behind it land directly after it, the
// latest first.
DmaEntry* addBin(DmaChain* chain, DmaEntry* behind) { return addDmaPacket(chain, behind, 0); }

void splitDmaChain(DmaChain* chain) {
    // The successor recorded is the next free slot, so the following split has to begin with the
    // next entry added.
    terminateCurrentSplit(chain, chain->currentSplit.firstEmptySlot.guest());
    chain->currentSplit.firstEntry = nullptr;
    chain->currentSplit.lastEntry = nullptr;
}

void splitDmaChainAt(DmaChain*, DmaEntry* entry) { terminate(entry, getLink(entry)); }

void startDma(DmaChain* chain) {
    if (chain->used == 0) return;
    terminateCurrentSplit(chain, 0);
    restartDma(chain, false);
}

bool restartDma(DmaChain* chain, bool inInterrupt) {
    if (!chain->nextSplitToSend) return false;
    startDmaAt(chain, chain->nextSplitToSend.get(), inInterrupt);
    return true;
}

void startDmaAt(DmaChain* chain, const DmaEntry* entry, bool inInterrupt) {
    if (chain->overflow || chain->used > chain->maxQWords) {
        std::printf("\n\n\nDMA chain overflow!\n\n\n");
        return;
    }
    chain->running = 1;
    if (!inInterrupt) {
        // Written back so that the DMA controller reads the finished tags from memory and not
        // stale data.
        FlushCache(0);
        DIntr();
    }
    u32 base = _dmaBaseAddr[chain->channel];
    // With QWC at zero the channel begins by fetching the tag at TADR.
    hw::Write32(base + 0x20, 0);
    hw::Write32(hw::D_PCR, hw::Read32(hw::D_PCR) | (1u << chain->channel) | (1u << (chain->channel + 16)));
    // Status bits are cleared by writing 1.
    hw::Write32(hw::D_STAT, 1u << chain->channel);
    hw::Write32(base + 0x30, hw::ToGuest(entry) & 0x0FFFFFFF);
    // 0x105 is from memory, chain mode, start; VIF1 adds 0x40 so the tags' VIF codes are
    // transferred too.
    hw::Write32(base, chain->channel == 1 ? 0x145 : 0x105);
    if (!inInterrupt) EIntr();
}

bool isDmaFinished(DmaChain* chain) {
    if (!chain->running) return true;
    u32 base = _dmaBaseAddr[chain->channel];
    if (hw::Read32(base) & DMA_CHCR_STR) return false;
    hw::Write32(hw::D_STAT, 1u << chain->channel);
    chain->running = 0;
    u32 tadr = hw::Read32(base + 0x30);
    if (tadr & 0x80000000u) tadr |= 0x70000000u;
    if (tadr) {
        const _sceDmaTag* t = hw::ToHost<_sceDmaTag>(tadr & 0x0FFFFFFF);
        // For an END tag, ADDR holds the successor left by terminate; 0 leaves restartDma nothing
        // to send.
        chain->nextSplitToSend = hw::GPtr<DmaEntry>::FromGuest(t ? static_cast<u32>(t->tag >> 32) & 0x7FFFFFFF : 0);
    }
    return true;
}

void dmaWaitStep(int& spins) {
    if (++spins < 64) hw::ScheduleEvent(0, [] {});
    hw::Idle();
}
