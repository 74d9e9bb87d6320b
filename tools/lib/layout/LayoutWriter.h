// Arena layout images ("JRAL"): the placed toy groups of the stunt arena, as the arena's layout
// pack stores them, written from a description. Readable description, one group a line:
//   GROUP X Y Z HEADING [w=W]
// GROUP is a toy group type's number (0 to 39) or name (Podium, Ramp_Low, ... Car_Vertical_3);
// X, Y, Z the group's place in world units, HEADING its heading as a fraction of a full turn.
// '#' starts a comment. The image: "JRAL", u32 n, n 48-byte records {u32 type, 12 zero bytes,
// f32 x, y, z, w, f32 heading, 12 zero bytes}, u32 checksum 0x49269701 + the byte sum of the
// first 8 bytes and of every record; 48n + 12 bytes. Little-endian throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvlayout {

struct Group {
    uint32_t type = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    float orientY = 0.0f;
};

struct LayoutDesc {
    std::vector<Group> groups;
};

constexpr size_t kHeaderSize = 8;
constexpr size_t kRecordSize = 48;
constexpr size_t kMaxSize = 1932;
constexpr uint32_t kChecksumSeed = 0x49269701u;

// The image of the groups in order (any count, so that tools can write the refused ones too).
std::vector<uint8_t> Write(const LayoutDesc& desc);
// Parses the readable description; throws std::runtime_error naming the line.
LayoutDesc ParseText(const std::string& text);
// The name of a group type (its number as text beyond the names), and back (-1: no such name).
std::string GroupName(uint32_t type);
int GroupType(const std::string& name);

// Corruptors for fixtures: the checksum recomputed after an edit, a byte changed with the checksum
// left as it was, and the offsets of a record's fields.
void Reseal(std::vector<uint8_t>& image);
void FlipByte(std::vector<uint8_t>& image, size_t at);
size_t RecordOffset(size_t i);
enum : size_t { kTypeAt = 0, kXAt = 16, kYAt = 20, kZAt = 24, kWAt = 28, kOrientAt = 32 };
// Writes a float into the image (then Reseal to keep the checksum right).
void PutFloat(std::vector<uint8_t>& image, size_t at, float value);
void PutU32(std::vector<uint8_t>& image, size_t at, uint32_t value);

} // namespace kvlayout
