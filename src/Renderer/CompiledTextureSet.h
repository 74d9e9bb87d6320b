// Compiled texture sets (".tsc"): one block of partitions, textures, substances and materials,
// loaded whole and relocated in place. The design choice: relocation checks every offset, index
// and count against the block and its tables before it changes a single word, so a damaged set
// is refused whole (null) and never half-relocated; a set relocated once is left as it is.
#pragma once

#include "Renderer/TextureSet.h"
#include "hw/memory.h"
#include "system/Types.h"

struct SCompiledTsdHeader {
    char idCode[16];
    s32 versionNumber;
    s32 _pad1;
    u32 startPartitions; // offsets from the header in the file, guest addresses after relocation
    s32 lengthPartitions;
    u32 startMaterials;
    s32 lengthMaterials;
    u32 startSubstances;
    s32 lengthSubstances;
    u32 startTextures;
    s32 lengthTextures;
    u8 _pad2[16];
};
static_assert(sizeof(SCompiledTsdHeader) == 72);

struct Tsp {
    u32 numClumps;
    hw::GPtr<TextureClump> clump[1];
};
struct Tst {
    u32 numTextures;
    u32 pad;
    Texture texture[1];
};
static_assert(sizeof(Tst) == 32);
struct Tss {
    u32 numSubstances;
    hw::GPtr<Substance> substance[1];
};
struct Tsm {
    u32 numMaterials;
    hw::GPtr<Material> material[1];
};

constexpr s32 kTscVersion = 3;
constexpr u32 kTscBlockAlignment = 128;
constexpr u32 kTexturePartitionBytes = 20, kTextureClumpBytes = 20, kTextureBytes = 24, kSubstanceBytes = 40,
              kTextureReferenceBytes = 24, kMaterialBytes = 4;
// Stored "no TEX1 word" markers besides -1.
constexpr u32 kTex1None1 = 0xFFFFFFFFu, kTex1None2 = 0x99999999u, kTex1None3 = 0xCDCDCDCDu;

// Relocates the set of uLength bytes at h in place; null (and the reason in tscLastError) when
// any offset, index or count does not fit. A set relocated already is returned unchanged.
SCompiledTsdHeader* resolvePointers(SCompiledTsdHeader* h, unsigned int uLength);
// Why the last relocation refused its set ("" after a success).
const char* tscLastError();

// Bytes of texel data that the upload of a texture reads (its TEX0 size and transfer format).
u32 textureDataBytes(u64 tex0, u8 transferFormat);

// Reads a whole file into the game heap at the given alignment; null when it does not open or fit.
void* loadAligned(const char* pszPath, unsigned int uAlignment, unsigned int* pLength = nullptr);
SCompiledTsdHeader* loadTsc(const char* pszPath);
void releaseTsc(SCompiledTsdHeader* h);
// Unlinks every partition of a relocated set from the 21 bins of a GIF chain, so that nothing
// walks the chain's bin lists into the set's block once it is freed.
struct GifChain;
void releaseTscFromGifChain(SCompiledTsdHeader* h, GifChain* gifChain);
// What a game state calls before it frees a set it drew with: the frame the renderer closed last
// is sent, the transfer under way finished, and the set unlinked from both display lists, so no
// transfer reads the freed block and no bin list leads into it.
void releaseTscFromRenderer(SCompiledTsdHeader* h);

// The tables of a set, each from a file of its own: the partitions (read at alignment 4), then
// the textures, substances and materials (alignment 128), each table's indices resolved against
// the table loaded before it. Null (the file named, with the reason) when the file does not
// open, does not fit the heap or is refused by the checks a set's table gets.
Tsp* loadTsp(const char* pszPath);
Tst* loadTst(const char* pszPath, const Tsp* pTsp);
Tss* loadTss(const char* pszPath, const Tst* pTst);
Tsm* loadTsm(const char* pszPath, const Tss* pTss);
// A material table whose materials are plain lists {u32 count, count substance indices} behind
// the offset table: each becomes a material of type 0 on the heap.
Tsm* _loadTsm(const char* pszPath, const Tss* pTss);
// The relocation the table loaders do on a block that holds one table from its start; null
// (the reason in tscLastError) when the table does not fit its block or names an entry past the
// table before it. Unlike a set's, a table keeps no mark of its relocation: a block is given to
// these once, fresh from its file.
Tsp* resolvePointers(Tsp* t, unsigned int uLength);
Tst* resolvePointers(Tst* t, unsigned int uLength, const Tsp* pTsp);
Tss* resolvePointers(Tss* t, unsigned int uLength, const Tst* pTst);
Tsm* resolvePointers(Tsm* t, unsigned int uLength, const Tss* pTss);
Tsm* resolveMaterialLists(Tsm* t, unsigned int uLength, const Tss* pTss);

Tsp* tsp(const SCompiledTsdHeader* h);
Tst* tst(const SCompiledTsdHeader* h);
Tss* tss(const SCompiledTsdHeader* h);
Tsm* tsm(const SCompiledTsdHeader* h);
// The material with that index, or null with "WARNING: missing material\n " past the table.
Material* material(const Tsm* t, unsigned int uIndex);
Material* materialFromTsc(const SCompiledTsdHeader* h, unsigned int uIndex);
// The clump of the texture of the first reference of the material's first substance; null when
// the material has no substance or that substance no texture.
TextureClump* textureClump(const Material* m);
