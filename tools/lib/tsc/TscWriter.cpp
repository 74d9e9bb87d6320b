/*
 * Turns pictures, substances and materials into one block of tables whose references are offsets
 * from a table's start, so it can be loaded anywhere. Each picture is checked and converted into
 * one to three texture records, which then get room in their partition's video memory. After that
 * the tables are written in a fixed order, partitions, textures, substances, materials and last
 * the texels, and the header is filled in once their places are known. The split into separate
 * table files builds the whole block first and cuts it at those places, so it depends on that
 * order.
 */
#include "TscWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "hw/gslayout.h"

namespace tsc {

namespace {

using namespace gslayout;

// A page is 32 blocks, so the 2752 blocks of a partition are 86 pages. Records are sized in pages
// and placed in blocks.
constexpr uint32_t kPartitionBlocks = 2752, kPageBlocks = 32;
constexpr uint32_t kPrim = 0x00, kTex0_1 = 0x06, kClamp_1 = 0x08, kTex1_1 = 0x14, kAlpha_1 = 0x42, kTest_1 = 0x47;
constexpr uint32_t kPacketQwords = 6; // GIF tag and five registers, one more with TEST_1

// Rounds up to the next power: 64 gives 6 and 65 gives 7. Build checks its sides first, so there
// the result is exact.
uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v) ++n;
    return n;
}
bool PowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }
uint32_t Ceil(uint32_t a, uint32_t b) { return (a + b - 1) / b; }
uint32_t Align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// CSM1 keeps the 256 entries of a table with bits 3 and 4 of the index swapped.
uint32_t Csm1Position(uint32_t i) { return (i & 0xE7) | (i & 0x08) << 1 | (i & 0x10) >> 1; }

// One record of the set's texture table.
struct Record {
    // Both base addresses stay 0 here. The place within the partition goes in vramOffset instead.
    uint64_t tex0 = 0;
    uint8_t transferFormat = 0;
    uint32_t partition = 0;
    uint32_t pages = 0;
    // Counted in blocks from the start of the partition. WriteTsc sets it once all records exist.
    uint32_t vramOffset = 0;
    std::vector<uint8_t> data;
};

// What a TextureDesc became: its records and the TEX0 the substance packets use.
struct Built {
    // Indices into the shared record list, which are also the positions in the written texture
    // table; -1 means there is none.
    int main = -1, palette = -1, expansion = -1;
    uint64_t drawTex0 = 0; // TBP0 and CBP left 0: patched at run time
};

// Copies the words in the host's byte order, so the host has to be little-endian for 0xAABBGGRR to
// land as R, G, B, A.
std::vector<uint8_t> Words(const std::vector<uint32_t>& w) {
    std::vector<uint8_t> b(w.size() * 4);
    std::memcpy(b.data(), w.data(), b.size());
    return b;
}

// The colours of an image as a palette of at most n entries and one index per texel.
bool Palettise(const Image& img, uint32_t n, std::vector<uint32_t>& palette, std::vector<uint8_t>& index,
               std::string& error) {
    std::map<uint32_t, uint8_t> seen;
    index.resize(img.pixels.size());
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        // The new index is the map's size before insertion, so colours are numbered as they first
        // appear. With n = 256 a 257th colour would wrap to index 0, but the size check that
        // follows rejects it before the index is stored.
        auto [it, fresh] = seen.try_emplace(img.pixels[i], static_cast<uint8_t>(seen.size()));
        if (fresh && seen.size() > n) {
            error = "the picture has more than " + std::to_string(n) + " colours";
            return false;
        }
        index[i] = it->second;
    }
    // Filled up to n entries with zeros, so the table always has its full size. Build also takes a
    // non-empty palette as the sign that a palette record is needed.
    palette.assign(n, 0);
    for (auto [colour, i] : seen) palette[i] = colour;
    return true;
}

// Makes a one-page 32-bit record of a colour or expansion table: 16x16 for 256 entries in swapped
// order, or 8x2 for 16 entries in plain order. The swap must not be used on the small one, since
// entry 8 would go to position 16, past its end.
Record TableRecord(const std::vector<uint32_t>& entries, bool csm1) {
    Record r;
    uint32_t w = csm1 ? 16 : 8, h = csm1 ? 16 : 2;
    std::vector<uint32_t> linear(w * h, 0);
    for (uint32_t i = 0; i < entries.size(); ++i) linear[csm1 ? Csm1Position(i) : i] = entries[i];
    r.tex0 = Tex0(0, 1, PSMCT32, Log2(w), Log2(h), 1, 0);
    r.transferFormat = PSMCT32;
    r.pages = 1;
    r.data = Words(linear);
    return r;
}

// 8-bit indices laid out as the GS holds them, read back as the 32-bit picture of half width
// and height that uploads them.
std::vector<uint8_t> T8AsCT32(const std::vector<uint8_t>& index, uint32_t w, uint32_t h, uint32_t tbw) {
    uint32_t pages = Ceil(w, 128) * Ceil(h, 64);
    // Stands in for video memory: the indices are written through the 8-bit layout and read back
    // through the 32-bit one, so an upload of the result puts every index where an 8-bit read
    // expects it.
    std::vector<uint8_t> mem(pages * kPageBytes, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) mem[PixelAddress(PSMT8, x, y, 0, tbw)] = index[y * w + x];
    // Four 8-bit texels fill one 32-bit pixel, so both views cover the same pages. For 256x128,
    // the 8-bit view takes 2 x 2 pages with a buffer width of 4, and the 128x64 upload takes 2 x 2
    // pages with a width of 2.
    uint32_t rw = w / 2, rh = h / 2, dbw = Ceil(rw, 64);
    std::vector<uint8_t> out(rw * rh * 4);
    for (uint32_t y = 0; y < rh; ++y)
        for (uint32_t x = 0; x < rw; ++x)
            std::memcpy(&out[(y * rw + x) * 4], &mem[PixelAddress(PSMCT32, x, y, 0, dbw)], 4);
    return out;
}

// Appends the records of one texture to the shared list and notes their indices in b. The main
// record comes first, then the expansion table if there is one, then the palette. On failure
// nothing has been appended for this texture.
bool Build(const TextureDesc& t, uint32_t partition, std::vector<Record>& records, Built& b, std::string& error) {
    const Image& img = t.image;
    uint32_t w = img.width, h = img.height;
    uint32_t minSide = t.format == Format::Compressed ? 128 : t.format == Format::T8 ? 16 : 8;
    // Everything below relies on these limits: the logarithms are exact, the divisions of the
    // sides leave no remainder, and the pixel loops stay inside the image.
    if (!PowerOfTwo(w) || !PowerOfTwo(h) || w < minSide || h < minSide || w > 1024 || h > 1024 ||
        img.pixels.size() != size_t(w) * h) {
        error = "a " + std::to_string(w) + "x" + std::to_string(h) + " picture does not make a texture of this format";
        return false;
    }
    uint32_t tw = Log2(w), th = Log2(h);
    Record main;
    main.partition = partition;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> index;
    switch (t.format) {
    case Format::CT32: {
        uint32_t tbw = Ceil(w, 64);
        main.tex0 = Tex0(0, tbw, PSMCT32, tw, th, 1, 0);
        main.transferFormat = PSMCT32;
        // A 32-bit page holds 64x32 texels, while a 16-bit one holds 64x64, hence the different
        // divisor for the height there.
        main.pages = Ceil(w, 64) * Ceil(h, 32);
        main.data = Words(img.pixels);
        b.drawTex0 = main.tex0;
        break;
    }
    case Format::CT16: {
        uint32_t tbw = Ceil(w, 64);
        main.tex0 = Tex0(0, tbw, PSMCT16, tw, th, 1, 0);
        main.transferFormat = PSMCT16;
        main.pages = Ceil(w, 64) * Ceil(h, 64);
        main.data.resize(w * h * 2);
        for (size_t i = 0; i < img.pixels.size(); ++i) {
            uint16_t c = ToCT16(img.pixels[i]);
            std::memcpy(&main.data[i * 2], &c, 2);
        }
        b.drawTex0 = main.tex0;
        break;
    }
    case Format::T8:
    case Format::T4: {
        bool eight = t.format == Format::T8;
        if (!Palettise(img, eight ? 256 : 16, palette, index, error)) return false;
        // Buffer width counts 64 texels, but 8-bit and 4-bit pages are 128 wide, so it has to be
        // even. A 64-wide picture still gets 2.
        uint32_t tbw = 2 * Ceil(w, 128);
        uint32_t psm = eight ? PSMT8 : PSMT4;
        main.tex0 = Tex0(0, tbw, psm, tw, th, 1, 0);
        if (eight) {
            // Sent as 32-bit data: the GS layout turns it into 8-bit texels where it lands.
            main.transferFormat = PSMCT32;
            main.pages = Ceil(w, 128) * Ceil(h, 64);
            main.data = T8AsCT32(index, w, h, tbw);
        } else {
            main.transferFormat = PSMT4;
            main.pages = Ceil(w, 128) * Ceil(h, 128);
            main.data.assign(w * h / 2, 0);
            // Two texels share a byte, the first in the low four bits: indices 3 and 10 make 0xA3.
            for (size_t i = 0; i < index.size(); ++i) main.data[i / 2] |= uint8_t(index[i] << (4 * (i & 1)));
        }
        // Unlike the record's own TEX0, the one for drawing has CLD set to 1, so writing the
        // register also loads the palette from the address patched into CBP.
        b.drawTex0 = Tex0(0, tbw, psm, tw, th, 1, 0, 0, PSMCT32, 0, 0, 1);
        break;
    }
    case Format::Compressed: {
        if (!Palettise(img, 256, palette, index, error)) return false;
        // Always even, since the width is a power of two from 128 up, as 8-bit pages require.
        uint32_t tbw = w / 64;
        // The 8-bit picture as memory holds it, seen as a 32-bit frame a quarter as tall: each
        // 32-bit word (four texels) becomes one entry of the expansion table.
        uint32_t pages = w * h / 8192;
        std::vector<uint8_t> mem(pages * kPageBytes, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) mem[PixelAddress(PSMT8, x, y, 0, tbw)] = index[y * w + x];
        std::map<uint32_t, uint8_t> codes;
        std::vector<uint8_t> quarter(w * h / 4);
        // The w x h/4 words cover exactly the bytes of the 8-bit picture. For 256x256 that is
        // 256x64 words, or 65,536 bytes in 8 pages, so no word is missed or read twice.
        for (uint32_t y = 0; y < h / 4; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t word;
                std::memcpy(&word, &mem[PixelAddress(PSMCT32, x, y, 0, tbw)], 4);
                auto [it, fresh] = codes.try_emplace(word, static_cast<uint8_t>(codes.size()));
                // The code has already wrapped to 0 when a 257th word arrives, so this must fail
                // before the code is used. Exactly 256 different words still fit.
                if (fresh && codes.size() > 256) {
                    error = "the picture has more than 256 different groups of four texels";
                    return false;
                }
                quarter[y * w + x] = it->second;
            }
        std::vector<uint32_t> table(256, 0);
        for (auto [word, i] : codes) table[i] = word;
        main.tex0 = Tex0(0, tbw, PSMT8, tw, th, 1, 0);
        main.transferFormat = PSMT8 | 0x40;
        // Reserves room for the full 8-bit picture and also for the quarter-height codes. For
        // 256x256 that is 8 + 2 = 10 pages.
        main.pages = pages + Ceil(w, 128) * Ceil(h / 4, 64);
        main.data = std::move(quarter);
        Record expansion = TableRecord(table, true);
        expansion.partition = partition;
        // Worked out before anything is appended: the main record will take the current size as
        // its index and the expansion table the one after. The pushes below must keep that order.
        b.expansion = static_cast<int>(records.size()) + 1;
        b.drawTex0 = Tex0(0, tbw, PSMT8, tw, th, 1, 0, 0, PSMCT32, 0, 0, 1);
        records.push_back(std::move(main));
        records.push_back(std::move(expansion));
        b.main = b.expansion - 1;
        Record pal = TableRecord(palette, true);
        pal.partition = partition;
        b.palette = static_cast<int>(records.size());
        records.push_back(std::move(pal));
        // Returns here because the shared ending below would append the main record and the
        // palette a second time.
        return true;
    }
    }
    b.main = static_cast<int>(records.size());
    records.push_back(std::move(main));
    // Only the 8-bit and 4-bit formats reach this with a palette, and only the 8-bit one uses the
    // swapped order.
    if (!palette.empty()) {
        Record pal = TableRecord(palette, t.format == Format::T8);
        pal.partition = partition;
        b.palette = static_cast<int>(records.size());
        records.push_back(std::move(pal));
    }
    return true;
}

// A growing byte buffer addressed by offset. Callers keep offsets rather than pointers because any
// Reserve or AlignTo may move the storage. New space is zeroed, so fields that are never written
// read as 0.
class Out {
public:
    std::vector<uint8_t> bytes;
    uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
    void AlignTo(uint32_t a) { bytes.resize(Align(Here(), a), 0); }
    uint32_t Reserve(uint32_t n) {
        uint32_t at = Here();
        bytes.resize(at + n, 0);
        return at;
    }
    // Does not grow the buffer: the whole value has to lie in space already reserved. Copying
    // bytes lets it write at offsets that are not aligned for the type.
    template <class T> void Put(uint32_t at, T v) { std::memcpy(&bytes[at], &v, sizeof v); }
};

} // namespace

// Drops the low three bits of each colour: 0x80FF8040 becomes 0xFE08.
uint16_t ToCT16(uint32_t c) {
    uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
    return static_cast<uint16_t>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10 | (a >= 0x80 ? 0x8000 : 0));
}

// The dropped bits come back as zeros, so 0xFE08 gives 0x80F88040 rather than the colour it came
// from. Converting that again gives 0xFE08.
uint32_t FromCT16(uint16_t c) {
    uint32_t r = (c & 31u) << 3, g = ((c >> 5) & 31u) << 3, b = ((c >> 10) & 31u) << 3;
    return r | g << 8 | b << 16 | (c & 0x8000 ? 0x80u : 0u) << 24;
}

// Everything that can fail is checked before the first byte is written, and result is assigned
// only at the end, so a failure leaves it as it was. A layout passed in is cleared at the start,
// even when the call then fails.
bool WriteTsc(const SetDesc& desc, std::vector<uint8_t>& result, std::string& error, Layout* layout) {
    Layout local;
    Layout& L = layout ? *layout : local;
    L = Layout{};
    // A count of 0 is taken as 1, which keeps the divisions below defined. With 8 per partition,
    // 10 textures make 2 partitions and texture 9 goes to partition 1.
    uint32_t per = desc.texturesPerPartition ? desc.texturesPerPartition : 1;
    uint32_t numPartitions = desc.textures.empty() ? 0 : Ceil(static_cast<uint32_t>(desc.textures.size()), per);

    std::vector<Record> records;
    std::vector<Built> built(desc.textures.size());
    for (size_t i = 0; i < desc.textures.size(); ++i)
        if (!Build(desc.textures[i], static_cast<uint32_t>(i / per), records, built[i], error)) {
            error = "texture " + std::to_string(i) + ": " + error;
            return false;
        }
    // Records are packed in list order within their partition, palettes and expansion tables
    // included. A 64x64 8-bit texture puts its texels at block 0 and its palette at 32, and the
    // next texture starts at 64.
    std::vector<uint32_t> used(numPartitions, 0);
    for (Record& r : records) {
        r.vramOffset = used[r.partition];
        used[r.partition] += r.pages * kPageBlocks;
        if (used[r.partition] > kPartitionBlocks) {
            error = "the textures of partition " + std::to_string(r.partition) + " need more than 2752 blocks";
            return false;
        }
    }
    // Has to come before the substances are written, since they use the number to index the built
    // textures. Any negative number counts as untextured.
    for (const SubstanceDesc& s : desc.substances)
        if (s.texture >= static_cast<int>(desc.textures.size())) {
            error = "a substance names texture " + std::to_string(s.texture) + ", past the set";
            return false;
        }

    Out o;
    // The header's space is taken first, but its offsets and sizes are filled in at the end, when
    // the tables have been placed.
    o.Reserve(72);
    o.Put<int32_t>(16, desc.version);
    std::memcpy(o.bytes.data(), "KESTRAVA TSC", 12);

    // Partitions: the clump table, then each partition with its clumps (the textures in the
    // first of them).
    const uint32_t clumps = desc.clumpsPerPartition ? desc.clumpsPerPartition : 1;
    o.AlignTo(16);
    L.tsp = o.Reserve(4 + 4 * numPartitions * clumps);
    o.Put<uint32_t>(L.tsp, numPartitions * clumps);
    for (uint32_t p = 0; p < numPartitions; ++p) {
        o.AlignTo(4);
        // 20 bytes for the partition, then 20 for each clump. The clump holds the offset back to
        // its partition, and the table at the front lists clumps rather than partitions. With 2
        // clumps each, clump 1 of partition 1 is entry 3.
        uint32_t at = o.Reserve(20 + 20 * clumps);
        L.partitions.push_back(at);
        o.bytes[at + 9] = desc.bin;
        o.Put<uint32_t>(at + 16, clumps);
        for (uint32_t c = 0; c < clumps; ++c) {
            o.Put<uint32_t>(at + 20 + 20 * c + 12, at - L.tsp);
            o.Put<uint32_t>(L.tsp + 4 + 4 * (p * clumps + c), at + 20 + 20 * c - L.tsp);
        }
    }

    o.AlignTo(16);
    L.tst = o.Reserve(8 + 24 * static_cast<uint32_t>(records.size()));
    o.Put<uint32_t>(L.tst, static_cast<uint32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        uint32_t at = L.tst + 8 + 24 * static_cast<uint32_t>(i);
        L.textureRecords.push_back(at);
        o.Put<uint64_t>(at, records[i].tex0);
        // Records name a clump, not a partition, so this is the partition's first clump: with 3
        // clumps each, partition 2 gives 6.
        o.Put<uint32_t>(at + 12, records[i].partition * clumps);
        o.Put<int16_t>(at + 20, static_cast<int16_t>(records[i].vramOffset));
        o.bytes[at + 22] = records[i].transferFormat;
    }

    o.AlignTo(16);
    uint32_t ns = static_cast<uint32_t>(desc.substances.size());
    L.tss = o.Reserve(4 + 4 * ns);
    o.Put<uint32_t>(L.tss, ns);
    for (uint32_t i = 0; i < ns; ++i) {
        const SubstanceDesc& s = desc.substances[i];
        const Built* b = s.texture >= 0 ? &built[s.texture] : nullptr;
        uint32_t refs = b ? (b->palette >= 0 ? 2 : 1) : 0;
        o.AlignTo(8);
        // 16 bytes of fields, then 24 for each reference. The expansion slot is always there, at
        // 16, followed by the texture at 40 and the palette at 64 when they are used.
        uint32_t at = o.Reserve(40 + 24 * refs);
        L.substances.push_back(at);
        o.Put<uint32_t>(L.tss + 4 + 4 * i, at - L.tss);
        o.AlignTo(16);
        const uint32_t packetQwords = kPacketQwords + (s.test ? 1 : 0);
        uint32_t packet = o.Reserve(16 * packetQwords);
        L.packets.push_back(packet);
        // GIF tag: the loop count is the number of registers that follow, bit 15 ends the packet,
        // and there is one register descriptor, 0xE for address plus data. With five registers the
        // low half is 0x8005.
        o.Put<uint64_t>(packet, uint64_t(packetQwords - 1) | 1ull << 15 | 1ull << 60);
        o.Put<uint64_t>(packet + 8, 0xE);
        // 3D substances draw Gouraud-shaded triangle strips; 2D ones sprites with UV texel
        // coordinates (FST).
        uint64_t prim = s.sprite ? (6 | (b ? 1 << 4 : 0) | (s.blend ? 1 << 6 : 0) | 1 << 8)
                                 : (4 | 1 << 3 | (b ? 1 << 4 : 0) | (s.blend ? 1 << 6 : 0));
        // The prepared TEX0 has 0 as its texture function, so the substance's own can simply be
        // merged in.
        uint64_t tex0 = b ? (b->drawTex0 | uint64_t(s.tfx & 3) << 35) : 0;
        // The order matters: the offsets below expect TEX0 at index 1 and TEX1 at index 2. TEST_1
        // goes after all five so that it shifts neither.
        const uint64_t regs[5][2] = {{prim, kPrim}, {tex0, kTex0_1}, {0, kTex1_1}, {0, kClamp_1}, {0x44, kAlpha_1}};
        for (int r = 0; r < 5; ++r) {
            o.Put<uint64_t>(packet + 16 + 16 * r, regs[r][0]);
            o.Put<uint64_t>(packet + 24 + 16 * r, regs[r][1]);
        }
        if (s.test) {
            o.Put<uint64_t>(packet + 16 + 16 * 5, *s.test);
            o.Put<uint64_t>(packet + 24 + 16 * 5, kTest_1);
        }
        o.Put<uint32_t>(at, packetQwords);
        o.Put<uint32_t>(at + 4, packet - L.tss);
        o.bytes[at + 8] = static_cast<uint8_t>(refs);
        o.Put<uint32_t>(at + 12, s.tex1 ? packet + 16 + 16 * 2 - L.tss : s.noTex1Marker);
        // Tells which word to patch with a texture's address: the field's mask, the word's offset
        // from the substance table, the shift into place and the texture record's index.
        auto reference = [&](uint32_t ref, int texture, uint64_t mask, uint8_t shift, uint32_t word) {
            o.Put<uint64_t>(ref, mask);
            o.Put<uint32_t>(ref + 8, word - L.tss);
            o.bytes[ref + 12] = shift;
            o.Put<int32_t>(ref + 16, texture);
        };
        uint32_t tex0Word = packet + 16 + 16 * 1;
        // Written even without an expansion table, as record -1 with an empty mask, so the slots
        // after it keep their places.
        reference(at + 16, b ? b->expansion : -1, 0, 0, L.tss);
        // The texture's address is the lowest 14 bits of TEX0 and the palette's is the 14 bits
        // from bit 37. Both references patch the same word, and their masks do not overlap.
        if (b) reference(at + 40, b->main, 0x3FFF, 0, tex0Word);
        if (refs == 2) reference(at + 64, b->palette, 0x3FFFull << 37, 37, tex0Word);
    }

    o.AlignTo(16);
    uint32_t nm = static_cast<uint32_t>(desc.materials.size());
    L.tsm = o.Reserve(4 + 4 * nm);
    o.Put<uint32_t>(L.tsm, nm);
    for (uint32_t i = 0; i < nm; ++i) {
        const MaterialDesc& m = desc.materials[i];
        uint32_t at = o.Reserve(4 + 4 * static_cast<uint32_t>(m.substances.size()));
        L.materials.push_back(at);
        o.Put<uint32_t>(L.tsm + 4 + 4 * i, at - L.tsm);
        o.Put<uint16_t>(at, static_cast<uint16_t>(m.substances.size()));
        o.bytes[at + 2] = m.type;
        o.bytes[at + 3] = m.framesPerSubstance;
        for (size_t k = 0; k < m.substances.size(); ++k) o.Put<uint32_t>(at + 4 + 4 * static_cast<uint32_t>(k), m.substances[k]);
    }

    // Texels come last, each record's on a 16-byte boundary, with offsets counted from the texture
    // table. WriteTables needs them to be the end of the block.
    for (size_t i = 0; i < records.size(); ++i) {
        o.AlignTo(16);
        uint32_t at = o.Reserve(static_cast<uint32_t>(records[i].data.size()));
        std::memcpy(&o.bytes[at], records[i].data.data(), records[i].data.size());
        o.Put<uint32_t>(L.textureRecords[i] + 8, at - L.tst);
    }
    o.AlignTo(16);

    // Pairs of offset and size. Each size is the distance to the next table, so it includes the
    // padding between them, and the material table's size also covers the texels.
    o.Put<uint32_t>(24, L.tsp);
    o.Put<uint32_t>(28, L.tst - L.tsp);
    o.Put<uint32_t>(32, L.tsm);
    o.Put<uint32_t>(36, o.Here() - L.tsm);
    o.Put<uint32_t>(40, L.tss);
    o.Put<uint32_t>(44, L.tsm - L.tss);
    o.Put<uint32_t>(48, L.tst);
    o.Put<uint32_t>(52, L.tss - L.tst);
    for (const Built& b : built) {
        L.textureOf.push_back(b.main);
        L.paletteOf.push_back(b.palette);
        L.expansionOf.push_back(b.expansion);
    }
    result = std::move(o.bytes);
    return true;
}

bool WriteTables(const SetDesc& desc, TableFiles& out, std::string& error) {
    std::vector<uint8_t> set;
    Layout L;
    if (!WriteTsc(desc, set, error, &L)) return false;
    auto u32At = [&](const std::vector<uint8_t>& b, uint32_t at) {
        uint32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    // The set's texels follow its materials; the texture file carries them right after its records.
    uint32_t texels = static_cast<uint32_t>(set.size());
    // The lowest texel offset marks where the material table ends. Without any records it stays at
    // the end of the set, and the texel part is empty.
    for (uint32_t r : L.textureRecords)
        if (uint32_t raw = u32At(set, r + 8)) texels = std::min(texels, L.tst + raw);
    auto slice = [&](uint32_t from, uint32_t to) { return std::vector<uint8_t>(set.begin() + from, set.begin() + to); };
    out.tsp = slice(L.tsp, L.tst);
    out.tss = slice(L.tss, L.tsm);
    out.tsm = slice(L.tsm, texels);
    out.tst = slice(L.tst, L.tss);
    // In the block the substance and material tables lie between the texture table and its texels;
    // in the file they do not, so offsets shrink by that gap. With the texture table at 0x100,
    // substances at 0x140 and texels at 0x200, the gap is 0xC0 and the first offset goes from
    // 0x100 to 0x40, the length of the table.
    const uint32_t shift = texels - L.tss;
    for (uint32_t r : L.textureRecords) {
        uint32_t at = r - L.tst, raw = u32At(out.tst, at + 8);
        if (raw) raw -= shift;
        std::memcpy(&out.tst[at + 8], &raw, 4);
    }
    out.tst.insert(out.tst.end(), set.begin() + texels, set.end());

    // Offsets here count from the start of this file. Two materials of one substance each land at
    // 12 and 20, after the count and two offsets.
    Out m;
    const uint32_t n = static_cast<uint32_t>(desc.materials.size());
    m.Reserve(4 + 4 * n);
    m.Put<uint32_t>(0, n);
    for (uint32_t i = 0; i < n; ++i) {
        const std::vector<uint32_t>& list = desc.materials[i].substances;
        uint32_t at = m.Reserve(4 + 4 * static_cast<uint32_t>(list.size()));
        m.Put<uint32_t>(4 + 4 * i, at);
        m.Put<uint32_t>(at, static_cast<uint32_t>(list.size()));
        for (size_t k = 0; k < list.size(); ++k) m.Put<uint32_t>(at + 4 + 4 * static_cast<uint32_t>(k), list[k]);
    }
    out.materialLists = std::move(m.bytes);
    return true;
}

// Every material points at the same default substance, number 0, which has no texture. With no
// textures there are no partitions or records either, so those tables hold only a count of zero.
std::vector<uint8_t> UntexturedSet(unsigned materials) {
    SetDesc desc;
    desc.substances.push_back({});
    for (unsigned i = 0; i < materials; ++i) desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> out;
    std::string error;
    WriteTsc(desc, out, error); // a set without textures always fits
    return out;
}

} // namespace tsc
