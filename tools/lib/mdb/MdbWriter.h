// The motion-database writer: motions made in code (translations in figure units, rotations as
// quaternions) out as an "MDB4" file with the game's key encodings, plus the broken variants the
// tests and the fuzz corpus use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mdb {

struct Key {
    std::array<float, 3> translation{}; // stored as value x 32
    std::array<float, 4> rotation{0, 0, 0, 1}; // x, y, z, w; need not be unit
};

struct Motion {
    uint32_t frames = 0;
    uint32_t bones = 0;
    std::vector<float> distances; // frames values, in eightieths
    std::vector<Key> keys;        // frame-major: frames x bones
};

// The three stored words of a rotation: the largest-magnitude component scaled to +16383 and
// omitted, the other three in the top 15 bits, the omitted index in bit 0 of the first two words.
std::array<uint16_t, 3> EncodeRotation(const std::array<float, 4>& q);
int16_t EncodeTranslation(float v);

std::vector<uint8_t> WriteMdb(const std::vector<Motion>& motions);

enum class Break {
    BadId,          // "MDB3"
    Truncated,      // the last key's bytes cut off
    OffsetOutside,  // motion 0's offset points past the end
    TableOutside,   // the motion count claims more offsets than the file holds
    Bones17,        // motion 0 claims 17 bones (and its keys are there)
    NoFrames,       // motion 0 claims 0 key frames
};
std::vector<uint8_t> BreakMdb(std::vector<uint8_t> file, Break how);

} // namespace mdb
