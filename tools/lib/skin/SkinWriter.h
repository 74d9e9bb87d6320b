// Writer of skin banks: skinned meshes (each vertex in the space of its joint) written through
// the geometry writer, the bank's one texture set through the texture-set writer, and the bank
// header naming them. Entries may share a skin record. A small figure (an arm of two joints) is
// here too, for tests and the sample disc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gps/GpsWriter.h"
#include "tsc/TscWriter.h"

namespace skin {

struct EntryDesc {
    uint32_t originalIndex = 0;
    uint32_t skin = 0; // index into BankDesc::skins
    uint32_t tscIndex = 0;
};

struct BankDesc {
    tsc::SetDesc textures;
    std::vector<gps::ModelDesc> skins; // written as skinned geometry
    std::vector<EntryDesc> entries;
};

// Where things landed (offsets from the start of the file).
struct Layout {
    uint32_t textureOffset = 0;
    std::vector<uint32_t> records; // one per BankDesc::skins
};

constexpr uint32_t kHeaderBytes = 8, kEntryBytes = 12, kRecordHeader = 16;

// The bank's bytes; false with a reason when the texture set cannot be written. Any number of
// entries is written (tests of refused banks write 25).
bool WriteSkinBank(const BankDesc& desc, std::vector<uint8_t>& out, std::string& error, Layout* layout = nullptr);

// An arm of two joints along +x: joint 0's box from 0 to `length` and joint 1's box from 0 to
// `length` in its own space (the joint's matrix puts it at the elbow), each `thickness` thick.
gps::ModelDesc Arm(float length, float thickness);

// A texture set of `count` materials, material i a flat picture of colours[i % size].
tsc::SetDesc FlatMaterials(const std::vector<uint32_t>& colours, uint32_t count);

} // namespace skin
