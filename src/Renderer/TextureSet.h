// The records of a compiled texture set as the renderer uses them after relocation: partitions
// of clumps uploaded together, textures with their GS values, substances (a GIF packet and the
// words in it to patch with texture addresses) and materials. Pointers are 32-bit guest
// addresses, so the records keep their stored sizes.
#pragma once

#include "Renderer/DmaChain.h"
#include "hw/memory.h"
#include "system/Types.h"

struct VramBlock {
    hw::GPtr<VramBlock> next_m;
    u16 address_m;
    u16 pad_m;
};
static_assert(sizeof(VramBlock) == 8);

struct BinId {
    u8 branch;
    u8 bin;
};

struct TexturePartition;

struct TextureClump {
    hw::GPtr<DmaEntry> firstEntry;
    hw::GPtr<DmaEntry> lastEntry;
    hw::GPtr<DmaEntry> geometry;
    hw::GPtr<TexturePartition> partition;
    char split;
    u8 pad[3];
};
static_assert(sizeof(TextureClump) == 20);

struct TexturePartition : VramBlock {
    BinId bin;
    u16 pad;
    u32 frame;
    u32 numClumps;
    TextureClump clump[1];
};
static_assert(sizeof(TexturePartition) == 40);

struct Texture {
    u64 TEX0;
    hw::GPtr<unsigned char> rawTexture;
    hw::GPtr<TextureClump> clump;
    u32 previousInstance; // TextureInstance {frame}
    s16 vramOffset;
    u8 transferFormat;
    u8 mipFlags;
};
static_assert(sizeof(Texture) == 24);

struct BitFieldAddress {
    u64 destinationMask;
    hw::GPtr<u64> destination;
    u8 shift;
    u8 pad[3];
};
static_assert(sizeof(BitFieldAddress) == 16);

struct TextureReference {
    BitFieldAddress textureAddressDestination;
    hw::GPtr<Texture> texture;
    u32 pad;
};
static_assert(sizeof(TextureReference) == 24);

struct VuInstanceGifPacket {
    u32 sizeInQuadWords;
    hw::GPtr<unsigned char> packet;
};

struct Substance {
    VuInstanceGifPacket gifPacket;
    u8 numTextureReferences;
    u8 baseTextureIndex;
    u8 numCulledMipmaps;
    u8 alwaysLit;
    hw::GPtr<u64> gifPacketTEX1;
    TextureReference compressedClut;
    TextureReference texture[1];
};
static_assert(sizeof(Substance) == 64);

struct Material {
    u16 numSubstances;
    u8 materialType;
    u8 numFramesPerSubstance;
    hw::GPtr<Substance> substance[1];
};
static_assert(sizeof(Material) == 8);

constexpr u32 kPartitionVramBlocks = 2752;
