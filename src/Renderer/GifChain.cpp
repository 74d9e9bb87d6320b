// Texture bins, the VRAM ring, partitions, clumps, the upload packets and the VIF1 interrupt
// that sends the GIF chain split by split.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "hw/registers.h"
#include "hw/clock.h"
#include "sce/kernel.h"

namespace {

struct TextureUploadInterruptData {
    int handlerID;
    DmaChain* runningGIFChain;
};
TextureUploadInterruptData _textureUploadInterruptData = {0, nullptr};

TexturePartition* partitionOf(const TextureClump* clump) { return clump->partition.get(); }

} // namespace

TexturePartition* dummyPartition(int bin) { return &rendererStatics()->dummyPartition[bin]; }
const DmaEntry* dummyChain() { return reinterpret_cast<const DmaEntry*>(rendererStatics()->dummyChain); }

void GifChainBin::initialise(DmaEntry* anchor) {
    bin_m = anchor;
    vram_m[0] = vram_m[1] = startOfTextureSpace_g;
    vram_m[2] = endOfTextureSpace_g;
    seed_m.next_m = nullptr;
    seed_m.address_m = 0xFFFF;
}

void GifChainBin::getVram(VramBlock* block, unsigned blocks) {
    if (vram_m[1] + blocks > vram_m[2]) vram_m[1] = vram_m[0];
    block->address_m = vram_m[1];
    block->next_m = seed_m.next_m;
    seed_m.next_m = block;
    vram_m[1] = static_cast<u16>(vram_m[1] + blocks);
}

void initialiseGifChain(GifChain* gifChain, DmaChain* chain) {
    gifChain->chain = chain;
    for (int i = kNumBins - 1; i >= 0; --i) gifChain->bin[i].initialise(addBin(chain, nullptr));
}

GifChainBin* getBin(GifChain* gifChain, BinId bin) { return &gifChain->bin[bin.bin < kNumBins ? bin.bin : 0]; }

void finalise(GifChain* gifChain) {
    for (int i = 0; i < kNumBins; ++i) {
        TexturePartition* p = dummyPartition(i);
        std::memset(static_cast<void*>(p), 0, sizeof *p);
        p->bin = BinId{0, static_cast<u8>(i)};
        p->frame = 0;
        p->numClumps = 1;
        p->clump[0].firstEntry = const_cast<DmaEntry*>(dummyChain());
        p->clump[0].split = 1;
        p->clump[0].partition = p;
        gifChain->bin[i].getVram(p, kPartitionVramBlocks);
    }
}

bool isUsedThisFrame(const TexturePartition* partition, unsigned frame) {
    return partition->frame == frame && partition->address_m != 0;
}

void addPartition(TexturePartition* partition, GifChain* gifChain, unsigned frame) {
    partition->frame = frame;
    GifChainBin* bin = getBin(gifChain, partition->bin);
    bin->getVram(partition, kPartitionVramBlocks);
    DmaChain* chain = gifChain->chain.get();
    for (u32 i = 0; i < partition->numClumps; ++i) {
        TextureClump& c = partition->clump[i];
        c.split = 0;
        c.firstEntry = c.lastEntry = addDmaPacket(chain, bin->bin_m.get(), 0);
    }
    if (partition->numClumps)
        partition->clump[partition->numClumps - 1].firstEntry = addTexFlush(chain, bin->bin_m.get());
}

void addPartition(TexturePartition* partition, Vif1Chain* vif1Chain) {
    DmaChain* chain = vif1Chain->chain.get();
    DmaEntry* anchor = vif1Chain->bin[partition->bin.bin < kNumBins ? partition->bin.bin : 0].get();
    for (u32 i = partition->numClumps; i-- > 0;) partition->clump[i].geometry = addDmaPacket(chain, anchor, 0);
}

DmaEntry* addEop(DmaChain* chain, DmaEntry* behind) {
    DmaEntry* e = addDmaPacket(chain, behind, 1);
    if (!e) return nullptr;
    u64* q = static_cast<u64*>(dmaPacketData(e));
    q[0] = GIF_EOP;
    q[1] = 0;
    return e;
}

DmaEntry* addTexFlush(DmaChain* chain, DmaEntry* behind) {
    DmaEntry* e = addDmaPacket(chain, behind, 3);
    if (!e) return nullptr;
    u64* q = static_cast<u64*>(dmaPacketData(e));
    gifTagAD(q, 2, false);
    q[2] = 0; q[3] = GS_TEXFLUSH;
    q[4] = 0; q[5] = GS_FINISH;
    return e;
}

DmaEntry* addTexture(DmaChain* chain, DmaEntry* behind, Texture* texture, int block, int clutBlock,
                     unsigned char* clut) {
    u64 tex0 = texture->TEX0;
    u32 psm = (tex0 >> 20) & 0x3F, tw = (tex0 >> 26) & 0xF, th = (tex0 >> 30) & 0xF;
    u32 width = 1u << tw, height = 1u << th;
    u32 f = (psm & 7) < 4 ? 8 - 2 * (psm & 7) : 1;
    u32 bytes = width * height * f / 2;
    u32 format = texture->transferFormat & 0x3F;
    bool quarter = (texture->transferFormat & 0x40) != 0;
    u32 rw = width, rh = height, dest = static_cast<u32>(block);
    if (quarter) {
        bytes /= 4;
        rh = height / 4;
        dest = block + width * height / 256;
    } else if (psm != format) {
        rw = width / 2;
        rh = height / 2;
    }
    // The buffer width follows the transfer rectangle, so a texture sent as half-size 32-bit data
    // lands on the same pages as the texture it aliases: an 8-bit page is 128 x 64 texels and a
    // 32-bit page 64 x 32 pixels, so a row of the texture's pages is as many pages wide as a row
    // of the rectangle's only at the rectangle's width. The texture's width would send every
    // second row of pages past the texture.
    u32 dbw = (format == 0x13 || format == 0x14) ? 2 * ((rw + 127) / 128) : (rw + 63) / 64;

    DmaEntry* upload = addDmaPacket(chain, behind, 6);
    if (!upload) return nullptr;
    u64* q = static_cast<u64*>(dmaPacketData(upload));
    gifTagAD(q, 4, false);
    q[2] = static_cast<u64>(dest) << 32 | static_cast<u64>(dbw) << 48 | static_cast<u64>(format) << 56;
    q[3] = GS_BITBLTBUF;
    q[4] = 0; q[5] = GS_TRXPOS;
    q[6] = rw | static_cast<u64>(rh) << 32; q[7] = GS_TRXREG;
    q[8] = 0; q[9] = GS_TRXDIR;
    // A caller's blend table stands in for a marked table only as far as it reaches: a marked
    // texture bigger than a table goes from its own texels, never from past the caller's.
    const bool fromTable = texture->mipFlags == 128 && clut && bytes <= kBlendingClutBytes;
    const unsigned char* pixels = fromTable ? clut : texture->rawTexture.get();
    // A GIF tag carries at most kMaxImageQwords of image data (NLOOP is 15 bits): a bigger
    // texture goes as several IMAGE tags, each followed by its slice of the texels.
    const u32 total = bytes / 16;
    u32 sent = std::min(total, kMaxImageQwords);
    q[10] = sent | GIF_FLG_IMAGE;
    q[11] = 0;
    DmaEntry* ref = addDmaDataByRef(chain, upload, pixels, static_cast<int>(sent));
    if (!ref) return nullptr;
    while (sent < total) {
        const u32 n = std::min(total - sent, kMaxImageQwords);
        DmaEntry* tag = addDmaPacket(chain, ref, 1);
        if (!tag) return nullptr;
        q = static_cast<u64*>(dmaPacketData(tag));
        q[0] = n | GIF_FLG_IMAGE;
        q[1] = 0;
        ref = addDmaDataByRef(chain, tag, pixels + static_cast<size_t>(sent) * 16, static_cast<int>(n));
        if (!ref) return nullptr;
        sent += n;
    }
    if (!quarter) return ref;

    DmaEntry* expand = addDmaPacket(chain, ref, 16);
    if (!expand) return nullptr;
    u32 w1 = width == 1024 ? 1023 : width;
    q = static_cast<u64*>(dmaPacketData(expand));
    gifTagAD(q, 15, false);
    u64 regs[15][2] = {
        {dest | static_cast<u64>(width / 64) << 14 | 0x13ull << 20 | static_cast<u64>(tw) << 26 |
             static_cast<u64>(th - 2) << 30 | 1ull << 34 | 1ull << 35 | static_cast<u64>(clutBlock) << 37 | 1ull << 61,
         GS_TEX0_2},
        {1, GS_TEX1_2},
        {static_cast<u64>(block / 32) | static_cast<u64>(width / 64) << 16, GS_FRAME_2},
        {0xD0 | 1ull << 24 | 1ull << 32, GS_ZBUF_2},
        {0x30002, GS_TEST_2},
        {static_cast<u64>(width - 1) << 16 | static_cast<u64>(height / 4 - 1) << 48, GS_SCISSOR_2},
        {0, GS_XYOFFSET_2},
        {0, GS_CLAMP_2},
        {0, GS_TEXFLUSH},
        {0x316, GS_PRIM},
        {0, GS_UV},
        {1ull << 32, GS_XYZ2},
        {static_cast<u64>(w1 << 4) | static_cast<u64>((height / 4) << 4) << 16, GS_UV},
        {static_cast<u64>(w1 << 4) | static_cast<u64>((height / 4) << 4) << 16 | 1ull << 32, GS_XYZ2},
        {0x3360D, GS_TEST_2},
    };
    for (int i = 0; i < 15; ++i) { q[2 + 2 * i] = regs[i][0]; q[3 + 2 * i] = regs[i][1]; }
    return expand;
}

void addTexture(TextureClump* clump, Texture* texture, GifChain* gifChain, int vramOffset, unsigned char* clut,
                int clutBlock) {
    TexturePartition* p = partitionOf(clump);
    int block = p->address_m + vramOffset;
    DmaEntry* last = addTexture(gifChain->chain.get(), clump->firstEntry.get(), texture, block, clutBlock, clut);
    if (!clump->lastEntry && last) clump->lastEntry = last;
}

void split(TextureClump* clump, DmaChain* gifChain) {
    clump->split = 1;
    DmaEntry* eop = addEop(gifChain, clump->lastEntry.get());
    if (!eop) return;
    clump->lastEntry = eop;
    splitDmaChainAt(gifChain, eop);
}

void setSplits(GifChain* gifChain, GifChainSplits* splits) {
    splits->numSplits = 0;
    splits->nextSplit = 1;
    bool previousSplit = true; // the very first clump starts a split
    bool full = false;
    for (int b = 0; b < kNumBins; ++b) {
        for (VramBlock* v = gifChain->bin[b].seed_m.next_m.get(); v; v = v->next_m.get()) {
            TexturePartition* p = static_cast<TexturePartition*>(v);
            for (u32 i = 0; i < p->numClumps; ++i) {
                TextureClump& c = p->clump[i];
                if (previousSplit) {
                    if (splits->numSplits < kMaxGifSplits) splits->split[splits->numSplits++] = c.firstEntry;
                    else full = true;
                }
                previousSplit = c.split != 0;
            }
        }
    }
    // More splits than the list holds: the later partitions' textures are not sent this frame
    // (they draw with whatever VRAM holds) rather than writing past the list.
    if (full) std::printf("GIF split list full: textures after split %d not sent\n", kMaxGifSplits);
}

void startGifChain(GifChain* gifChain, GifChainSplits* splits) {
    if (splits->numSplits == 0) return;
    _textureUploadInterruptData.runningGIFChain = gifChain->chain.get();
    startDmaAt(gifChain->chain.get(), splits->split[0].get(), false);
}

int _vif1InterruptHandler(int) {
    rendererWatchdog_g = 6;
    GifChainSplits* splits = &renderer_m().sending->gifChainSplits;
    DmaChain* chain = _textureUploadInterruptData.runningGIFChain;
    if (chain && splits->nextSplit < splits->numSplits) {
        hw::Write64(hw::GS_CSR, 2);
        startDmaAt(chain, splits->split[splits->nextSplit].get(), true);
        while (!(hw::Read64(hw::GS_CSR) & 2)) hw::Idle();
        splits->nextSplit += 1;
    }
    hw::Write32(hw::VIF1_FBRST, 8);
    return 0;
}

void setUpGifChainInterrupts() {
    static int handler = 0;
    if (handler > 0) RemoveIntcHandler(INTC_VIF1, handler);
    handler = AddIntcHandler(INTC_VIF1, _vif1InterruptHandler, 0);
    _textureUploadInterruptData.handlerID = handler;
    EnableIntc(INTC_VIF1);
    u64* d = reinterpret_cast<u64*>(rendererStatics()->dummyChain);
    d[0] = 2 | static_cast<u64>(DMA_ID_END) << 24;
    d[1] = 0;
    gifTagAD(d + 2, 1, true);
    d[4] = 1;
    d[5] = GS_FINISH;
}
