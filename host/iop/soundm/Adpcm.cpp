// The encoder runs the decoder on every nibble it chooses, so both sides always hold the same
// state and the writer's banks decode to exactly what the encoder heard.
#include "hw/adpcm.h"

#include <algorithm>

namespace hw::adpcm {
namespace {

// Each entry is roughly a tenth above the one before, so moving the index by one rescales the step
// by a ratio rather than a fixed amount.
constexpr int16_t kSteps[kStepIndices] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the nibble without its sign bit: magnitudes 0 to 3 shrink the step slowly, 4 to 7
// grow it faster the larger they are.
constexpr int kIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The decoder's arithmetic for one nibble in one state, as the format defines it.
constexpr Transition Step(int index, int nibble) {
    const int step = kSteps[index];
    // Index 0, nibble 7: the step is 7, so diff is 0 + 7 + 3 + 1 = 11 and the index becomes 8;
    // nibble 15 gives -11.
    int diff = step >> 3;
    if (nibble & 4) diff += step;
    if (nibble & 2) diff += step >> 1;
    if (nibble & 1) diff += step >> 2;
    return {(nibble & 8) ? -diff : diff, std::clamp(index + kIndexStep[nibble & 7], 0, kStepIndices - 1)};
}

constexpr std::array<std::array<Transition, 16>, kStepIndices> BuildTransitions() {
    std::array<std::array<Transition, 16>, kStepIndices> table{};
    for (int index = 0; index < kStepIndices; ++index)
        for (int nibble = 0; nibble < 16; ++nibble) table[size_t(index)][size_t(nibble)] = Step(index, nibble);
    return table;
}

} // namespace

// constinit forces the table to be built at compile time, so even code run during static
// initialisation finds it filled.
constinit const std::array<std::array<Transition, 16>, kStepIndices> kTransitions = BuildTransitions();

// Picks the nibble greedily, largest step fraction first. At index 0 a difference of 10 takes 7,
// then 3, giving nibble 6; a difference too large for the step ends at magnitude 7.
uint8_t Encode(State& s, int16_t sample) {
    int diff = sample - s.predictor;
    uint8_t nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    int step = kSteps[s.index];
    for (uint8_t bit = 4; bit; bit >>= 1) {
        if (diff >= step) {
            nibble |= bit;
            diff -= step;
        }
        step >>= 1;
    }
    Decode(s, nibble);
    return nibble;
}

std::vector<uint8_t> EncodeAll(const int16_t* pcm, size_t count) {
    // An odd count rounds up: 3 samples make 2 bytes, the spare nibble encoding a zero sample.
    std::vector<uint8_t> out((count + 1) / 2, 0);
    State s;
    for (size_t i = 0; i < out.size() * 2; ++i) {
        uint8_t nibble = Encode(s, i < count ? pcm[i] : int16_t{0});
        out[i / 2] |= static_cast<uint8_t>(i & 1 ? nibble << 4 : nibble);
    }
    return out;
}

// Gives two samples for every byte, so 3 encoded samples come back as 4; the caller must keep the
// true count.
std::vector<int16_t> DecodeAll(const uint8_t* data, size_t bytes) {
    std::vector<int16_t> out(bytes * 2);
    State s;
    for (size_t i = 0; i < out.size(); ++i) out[i] = Decode(s, static_cast<uint8_t>((data[i / 2] >> (i & 1 ? 4 : 0)) & 15));
    return out;
}

} // namespace hw::adpcm
