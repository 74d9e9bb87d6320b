// A display list: everything one frame sends to the graphics hardware. A GIF chain of texture
// uploads and a VIF1 chain of per-frame data, instance blocks, geometry references and microcode
// calls, each sorted into 21 bins, the GIF split points and the per-frame VIF1 packet.
// Design choice: the GIF chain is cut into splits that the VIF1 interrupt sends one at a time,
// so textures reach VRAM just before the geometry that needs them.
#pragma once

#include "Renderer/DmaChain.h"
#include "Renderer/InstanceData.h"
#include "Renderer/Model.h"
#include "Renderer/TextureSet.h"
#include "system/Types.h"

constexpr int kNumBins = 21;
constexpr int kMaxGifSplits = 1000;
constexpr u16 startOfTextureSpace_g = 0x2A80, endOfTextureSpace_g = 0x4000;
inline int textureBufferSize() { return endOfTextureSpace_g - startOfTextureSpace_g; }

struct GifChainBin {
    hw::GPtr<DmaEntry> bin_m;
    u16 vram_m[3]; // start, current, end
    u16 pad_m;
    VramBlock seed_m;

    void initialise(DmaEntry* anchor);
    void getVram(VramBlock* block, unsigned blocks);
};

struct GifChain {
    GifChainBin bin[kNumBins];
    hw::GPtr<DmaChain> chain;
};

struct Vif1Chain {
    hw::GPtr<DmaEntry> bin[kNumBins];
    hw::GPtr<DmaChain> chain;
};

struct GifChainSplits {
    u32 numSplits;
    u32 nextSplit;
    hw::GPtr<DmaEntry> split[kMaxGifSplits];
};

struct alignas(16) PerFrameVifPacket {
    u32 stcycl;
    u32 nops[2];
    u32 unpack;
    u32 data[32][4];
    u32 restoreData[16][4];
    u32 mscal;
    u32 base;
    u32 offset;
    u32 nop;
};
static_assert(sizeof(PerFrameVifPacket) == 50 * 16);

struct alignas(16) DisplayList {
    GifChain gifChain;
    Vif1Chain vif1Chain;
    GifChainSplits gifChainSplits;
    PerFrameVifPacket vuFrameData;
};

// VIF codes.
constexpr u32 VIF_NOP = 0x00000000, VIF_STCYCL44 = 0x01000404, VIF_OFFSET = 0x02000180, VIF_BASE = 0x03000100,
              VIF_ITOP = 0x04000000, VIF_FLUSHE = 0x10000000, VIF_MSCAL = 0x14000000, VIF_MSCNT = 0x17000000,
              VIF_FLUSHA_IRQ = 0x93000000, VIF_UNPACK_V4_32 = 0x6C000000, VIF_DIRECT = 0x50000000;

// Display lists (the frame cycle is the front end's).
void initialiseDisplayList(DisplayList* list, DmaChain* vif1Chain, DmaChain* gifChain);
void startDisplayList(DisplayList* list);
void addInstance(DisplayList* list, RendererModel* model, InstanceData* data, unsigned frame);

// GIF chain: bins, VRAM ring, partitions, clumps and uploads.
void initialiseGifChain(GifChain* gifChain, DmaChain* chain);
void finalise(GifChain* gifChain);
void startGifChain(GifChain* gifChain, GifChainSplits* splits);
void setSplits(GifChain* gifChain, GifChainSplits* splits);
GifChainBin* getBin(GifChain* gifChain, BinId bin);
void addPartition(TexturePartition* partition, GifChain* gifChain, unsigned frame);
void addPartition(TexturePartition* partition, Vif1Chain* vif1Chain);
bool isUsedThisFrame(const TexturePartition* partition, unsigned frame);
void addTexture(TextureClump* clump, Texture* texture, GifChain* gifChain, int vramOffset, unsigned char* clut,
                int clutBlock);
void split(TextureClump* clump, DmaChain* gifChain);
DmaEntry* addTexture(DmaChain* chain, DmaEntry* behind, Texture* texture, int block, int clutBlock,
                     unsigned char* clut);
DmaEntry* addEop(DmaChain* chain, DmaEntry* behind);
DmaEntry* addTexFlush(DmaChain* chain, DmaEntry* behind);
void setUpGifChainInterrupts();
int _vif1InterruptHandler(int cause);
// The dummy partitions and dummy chain (one per bin), for tests.
TexturePartition* dummyPartition(int bin);
const DmaEntry* dummyChain();

// VIF1 chain and packets.
void initialiseVif1Chain(Vif1Chain* vif1Chain, DmaChain* chain);
void finalise(Vif1Chain* vif1Chain);
void start(Vif1Chain* vif1Chain);
bool isFinished(Vif1Chain* vif1Chain);
void uploadVU1Code(_sceDmaTag* code);
void addFrameData(DmaChain* vif1Chain, PerFrameVifPacket* packet);
void setPerFrameVifPacket(PerFrameVifPacket* packet, const MAm4* worldToCamera, const MAm4* cameraToScreen,
                          const MAv4* clipPlanes, MAv4 ambient, MAv4 colour, MAv4 direction, bool wireframe);
void addInstanceInfo(DmaChain* vif1Chain, GeometryBuffer* buffer, const InstanceData* data, unsigned frame,
                     DmaChain* gifChain);
void finaliseInstance(InstanceData* data, const VuInstanceGifPacket* gifPacket);
// The 2D items' VIF1 side: a DIRECT packet behind the clump's geometry destination.
u32* addDirectPacket(Vif1Chain* vif1Chain, TextureClump* clump, DmaChain* gifChain, u32 qwords);
