// Writer of the won-toy gallery's toy archive ("Media\\Props.arc"): "ARCH" version 1, a count and
// one (offset, size) entry per toy, each toy block a prop table ("PROP" version 3) of the
// prop-table writer whose first prop is the toy. Blocks start on 128-byte boundaries of the file,
// as the game reads each into a block of its own at that alignment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prop/PropWriter.h"

namespace kvtoyarc {

constexpr uint32_t kIdent = 0x48435241; // "ARCH"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeader = 16, kEntry = 8;
// The gallery shows toy groups 9..33 as entries 0..24.
constexpr int kSampleEntries = 25;

struct ArchiveDesc {
    std::vector<kvprop::TableDesc> toys;
};

struct Layout {
    std::vector<uint32_t> offsets, sizes; // per entry, as stored
    std::vector<kvprop::Layout> tables;   // inside each block
};

// The archive of ready toy blocks (prop tables written for placedAt 0), in the order given.
std::vector<uint8_t> PackToyArchive(const std::vector<std::vector<uint8_t>>& blocks, Layout* layout = nullptr);
bool WriteToyArchive(const ArchiveDesc& desc, std::vector<uint8_t>& out, std::string& error, Layout* layout = nullptr);

// One toy: a table holding the prop alone.
kvprop::TableDesc Toy(kvprop::PropDesc prop);
// A crate of one colour (0xAABBGGRR) standing on its origin, the sample's plainest toy.
kvprop::PropDesc ColouredCrate(float size, uint32_t rgba);
// The sample disc's archive: a few small distinct toys, repeated over the 25 entries; entry 0 is a
// 1.2 crate in orange, entry 1 a 0.8 crate in blue, then a fence and a 1.6 green crate. No toy
// burns: the props' fire effects need the effects' files, which a gallery toy does not.
ArchiveDesc SampleArchive();

} // namespace kvtoyarc
