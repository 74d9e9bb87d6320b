// Writer of compiled texture sets (".tsc"): pictures in, one relocatable block out, with
// partitions (one clump each unless asked for more), textures in 32-, 16-, 8- and 4-bit form
// with their colour tables
// and in the quarter-size compressed form, substances (an A+D GIF packet plus the words to patch
// with texture addresses) and materials. Texel data is laid out with the GS layout library, so
// an upload in the texture's transfer format leaves the right texels for its TEX0 format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsc {

// Pixels 0xAABBGGRR, rows top to bottom. Alpha is the GS's: 0x80 is opaque.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

// Reads a PNG as an Image (8-bit alpha 255 becomes 0x80); false with a reason when it cannot.
bool ReadPng(const std::string& path, Image& image, std::string& error);

enum class Format { CT32, CT16, T8, T4, Compressed };

struct TextureDesc {
    Image image;        // power-of-two sides from 8 (16 for T8, 128 for Compressed) to 1024
    Format format = Format::CT32;
};

constexpr uint32_t kNoTex1 = 0xFFFFFFFFu; // stored TEX1 marker: none

// The stored bin of 2-D sets drawn straight into the displayed field: the game's bin order puts
// it at drawing bin 18, after the vertical shrink (17), where sprite y is halved. Items there show
// whole in a frame with 3-D instances (drawn over the halved picture) and in one without (which
// is not halved).
constexpr uint8_t kFieldBin = 10;

struct SubstanceDesc {
    int texture = -1;        // index into the set's textures, -1 for an untextured substance
    int tfx = 0;             // texture function in TEX0 (1 = DECAL: drawn always lit)
    bool blend = false;      // alpha blending on in PRIM
    bool sprite = false;     // a 2D substance: PRIM draws sprites with UV coordinates (0x156 blended)
    bool tex1 = true;        // carries the TEX1 word (else the marker below)
    uint32_t noTex1Marker = kNoTex1;
    // A TEST_1 register (alpha and depth test) in the packet, with this value, for a substance
    // whose test the game rewrites as it draws (setGSRegister); none by default.
    std::optional<uint64_t> test;
};

struct MaterialDesc {
    uint8_t type = 0;
    uint8_t framesPerSubstance = 0;
    std::vector<uint32_t> substances;
};

struct SetDesc {
    int version = 3;
    uint8_t bin = 0;                 // stored bin of every partition
    uint32_t texturesPerPartition = 8;
    uint32_t clumpsPerPartition = 1; // the textures go in each partition's first clump
    std::vector<TextureDesc> textures;
    std::vector<SubstanceDesc> substances;
    std::vector<MaterialDesc> materials;
};

// Where things landed, for tests that look inside the block.
struct Layout {
    uint32_t tsp = 0, tst = 0, tss = 0, tsm = 0;
    std::vector<uint32_t> partitions;     // offsets from the block start
    std::vector<uint32_t> substances;     // offsets from the block start
    std::vector<uint32_t> materials;      // offsets from the block start
    std::vector<uint32_t> packets;        // offsets from the block start
    std::vector<uint32_t> textureRecords; // offsets from the block start, set's own textures first
    std::vector<int> textureOf;           // record index of each TextureDesc
    std::vector<int> paletteOf;           // record index of each TextureDesc's colour table (-1)
    std::vector<int> expansionOf;         // record index of each compressed texture's table (-1)
};

// The set's bytes; false with a reason when a picture has a size or palette the format cannot
// hold, or the textures of a partition do not fit its 2,752 blocks.
bool WriteTsc(const SetDesc& desc, std::vector<uint8_t>& out, std::string& error, Layout* layout = nullptr);
// The tables of a set as files of their own, as the table loaders read them: each holds its
// table from byte 0 with the offsets the set's table holds (the texture table followed by its
// texels). materialLists is the material table in its other form: the count, the offsets, then
// each material as {u32 count, count substance indices}.
struct TableFiles {
    std::vector<uint8_t> tsp, tst, tss, tsm, materialLists;
};
bool WriteTables(const SetDesc& desc, TableFiles& out, std::string& error);

// The smallest set a model can draw with: materials of one untextured substance, so surfaces
// show their vertices' colours.
std::vector<uint8_t> UntexturedSet(unsigned materials = 1);

// TEX0 register fields.
constexpr uint64_t Tex0(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, uint32_t tcc,
                        uint32_t tfx, uint32_t cbp = 0, uint32_t cpsm = 0, uint32_t csm = 0, uint32_t csa = 0,
                        uint32_t cld = 0) {
    return uint64_t(tbp) | uint64_t(tbw) << 14 | uint64_t(psm) << 20 | uint64_t(tw) << 26 | uint64_t(th) << 30 |
           uint64_t(tcc) << 34 | uint64_t(tfx) << 35 | uint64_t(cbp) << 37 | uint64_t(cpsm) << 51 |
           uint64_t(csm) << 55 | uint64_t(csa) << 56 | uint64_t(cld) << 61;
}

// The 16-bit GS colour of a 32-bit one (5 bits each, alpha bit set from 0x80 and above).
uint16_t ToCT16(uint32_t rgba);
uint32_t FromCT16(uint16_t c);

} // namespace tsc
