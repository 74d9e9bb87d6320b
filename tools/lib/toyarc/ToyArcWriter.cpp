/*
 * Packs prop tables into one archive and builds the sample toys to put in it. Each toy's table is
 * first written to a block of its own, then the blocks are appended at aligned offsets and the
 * entry table, reserved at the front, is filled in as each one lands.
 */
#include "toyarc/ToyArcWriter.h"

namespace kvtoyarc {

namespace {
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace

std::vector<uint8_t> PackToyArchive(const std::vector<std::vector<uint8_t>>& blocks, Layout* layout) {
    const uint32_t count = static_cast<uint32_t>(blocks.size());
    std::vector<uint8_t> out(kHeader + kEntry * count, 0);
    Put32(out, 0, kIdent);
    Put32(out, 4, kVersion);
    Put32(out, 12, count);
    for (uint32_t i = 0; i < count; ++i) {
        // Rounds up to the next multiple of 128: with 25 entries the table ends at 216, so the
        // first block starts at 256. The last block gets no padding after it.
        out.resize((out.size() + 127) & ~size_t(127), 0);
        const uint32_t at = static_cast<uint32_t>(out.size());
        out.insert(out.end(), blocks[i].begin(), blocks[i].end());
        Put32(out, kHeader + kEntry * i, at);
        Put32(out, kHeader + kEntry * i + 4, static_cast<uint32_t>(blocks[i].size()));
        if (layout) {
            // Appends without clearing, so a caller that reuses a Layout must empty it first, as
            // WriteToyArchive does.
            layout->offsets.push_back(at);
            layout->sizes.push_back(static_cast<uint32_t>(blocks[i].size()));
        }
    }
    return out;
}

bool WriteToyArchive(const ArchiveDesc& desc, std::vector<uint8_t>& out, std::string& error, Layout* layout) {
    std::vector<std::vector<uint8_t>> blocks;
    if (layout) *layout = Layout{};
    for (size_t i = 0; i < desc.toys.size(); ++i) {
        kvprop::TableDesc table = desc.toys[i];
        // Set on a copy, so the caller's description keeps its own value.
        table.placedAt = 0;
        kvprop::Layout tableLayout;
        blocks.emplace_back();
        if (!kvprop::WritePropTable(table, blocks.back(), error, &tableLayout)) {
            error = "toy " + std::to_string(i) + ": " + error;
            return false;
        }
        if (layout) layout->tables.push_back(tableLayout);
    }
    // Reached only when every table was written; on failure out is unchanged, though layout may
    // already hold the earlier toys' tables.
    out = PackToyArchive(blocks, layout);
    return true;
}

kvprop::TableDesc Toy(kvprop::PropDesc prop) {
    kvprop::TableDesc t;
    t.props.push_back(std::move(prop));
    return t;
}

kvprop::PropDesc ColouredCrate(float size, uint32_t rgba) {
    kvprop::PropDesc p = kvprop::Crate(size);
    // Refills the picture at its existing pixel count, so its dimensions still fit.
    p.textures->textures[0].image.pixels.assign(p.textures->textures[0].image.pixels.size(), rgba);
    // Standing on its base: the gallery puts a toy's origin on the floor.
    p.sphere[1] = size / 2;
    p.parts[0].panel->transform = kvprop::Translation(0, size / 2, 0);
    p.parts[0].panel->sphere[1] = size / 2;
    return p;
}

ArchiveDesc SampleArchive() {
    const kvprop::TableDesc kinds[] = {
        Toy(ColouredCrate(1.2f, 0x802080F0u)), Toy(ColouredCrate(0.8f, 0x80F08020u)), Toy(kvprop::Fence(2.0f, 1.0f)),
        Toy(ColouredCrate(1.6f, 0x8040C040u)),
    };
    ArchiveDesc a;
    // Four kinds over 25 entries: entry 4 is the orange crate again, and so is entry 24.
    for (int i = 0; i < kSampleEntries; ++i) a.toys.push_back(kinds[i % 4]);
    return a;
}

} // namespace kvtoyarc
