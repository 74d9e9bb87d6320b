// Writer of a replay's camera list: {u32 version, u32 count}, then per entry 100 bytes
// {u32 0x0FFEEFF0, u64 first frame (unaligned, at 4), i32 target, i32 type, f32[4] position,
// f32[16] orientation row by row}, little-endian; the broken variants the tests and the fuzz
// corpus use; and a readable description: one entry a line, "FRAME TYPE X Y Z LX LY LZ" (the camera
// at X Y Z looking at LX LY LZ; TYPE 0 static, 1 watch, 2 watch and zoom, 3 chase; "#" starts a
// comment).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace camlist {

struct Entry {
    uint64_t frame = 0;
    int32_t target = 0;
    int32_t type = 0;
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The rows (side, up, view) of a camera at `from` looking at `to`, as the game's cameras build
// them: side = norm(d.z, 0, -d.x), up = d x side, view = d.
std::array<float, 16> LookingAt(const std::array<float, 3>& from, const std::array<float, 3>& to);

// count: the stored count (negative: the number of entries given).
std::vector<uint8_t> Write(const std::vector<Entry>& entries, uint32_t version = 1, int64_t count = -1);

enum class Break {
    Version2,         // the header says version 2
    BadMagicInEntry2, // the third entry's magic is wrong
    TypeOutOfRange,   // the second entry's type is 4
    CutMidEntry,      // the last entry cut after 50 of its 100 bytes
};
std::vector<uint8_t> BreakList(std::vector<uint8_t> file, Break how);
const char* BreakName(Break how);
std::vector<Break> AllBreaks();

// Entries from a description; false with the line's fault.
bool ParseDescription(const std::string& text, std::vector<Entry>& entries, std::string& error);

// The sample: four cuts of the sample stunt, one of each type.
std::vector<Entry> SampleList();

} // namespace camlist
