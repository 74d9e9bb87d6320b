// Writer of pad recordings ("CRDP"): a header with the car's start pose, then a cassette of seven
// run-length coded byte streams (one per quantised byte of a pad scan) in a library of 124-byte
// blocks. An implementation of its own, independent of the game's recorder, so that tests can
// hold the two against each other byte for byte; it codes and allocates blocks exactly as the
// recorder does, including stopping at the frame where the library runs out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvcrdp {

using Frame = std::array<uint8_t, 7>;

// A scan's seven bytes: sticks as signed bytes floor(v * 127 + 0.5), four pressures, and the
// bits 0x01 triangle, 0x02 circle, 0x04 L1, 0x08 R1 (each pressed from 33 on).
struct Scan {
    float leftX = 0, rightY = 0;
    uint8_t left = 0, right = 0, cross = 0, square = 0, triangle = 0, circle = 0, l1 = 0, r1 = 0;
};
Frame Quantise(const Scan& s);

struct Recording {
    uint32_t version = 3;
    uint32_t flags = 0;
    std::array<float, 16> orientation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 4> position{};
    std::vector<Frame> frames;
    int blocksPerStream = 32;
    int blockSize = 128; // 4 of which go to the block's links
};

// What the coding produced, for tests and the check.
struct Coded {
    uint16_t usedBlocks = 0;
    size_t framesRecorded = 0; // frames before the library ran out (that frame included, partly)
    std::array<uint32_t, 7> values{};
    std::array<uint16_t, 7> startBlock{};
};

std::vector<uint8_t> Write(const Recording& r, Coded* coded = nullptr);

// The phrases of one byte sequence, without block limits.
std::vector<uint8_t> CodeRuns(const std::vector<uint8_t>& values);

// Offsets in a written recording, for fixtures that damage one field.
constexpr size_t kLibraryOffset = 100; // the 'J' 'C' header
inline size_t StreamOffset(const Recording& r, uint16_t usedBlocks, int stream) {
    return kLibraryOffset + 16 + usedBlocks * 4u + usedBlocks * size_t(r.blockSize - 4) + 16u * stream;
}
// Recomputes the library checksum and every stream checksum after a fixture edited the bytes.
void FixChecksums(std::vector<uint8_t>& file, const Recording& r, uint16_t usedBlocks);

} // namespace kvcrdp
