// The sound module's sample encoding: 4-bit adaptive differential PCM of the IMA kind, two
// samples a byte (the first in the low nibble), one predictor and step index carried from the
// first sample to the last with no block headers. A sample of n bytes therefore holds 2n samples,
// which is what the game's play-time rule (size x 1600 / rate time units) assumes. The decoder
// starts from a zero predictor and step index 0; the writer's encoder starts from the same state.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hw::adpcm {

struct State {
    int predictor = 0;
    int index = 0;
};

// What one nibble does to the decoder in each of its 89 step indices: the signed difference it
// adds to the predictor and the step index it leaves. Worked out once from the step table, so
// the mixer's decoding (every sounding voice, every sample) is a look-up and a clamp.
struct Transition {
    int32_t diff;
    int32_t index;
};
constexpr int kStepIndices = 89;
extern const std::array<std::array<Transition, 16>, kStepIndices> kTransitions;

// Only the nibble's low four bits count.
inline int16_t Decode(State& s, uint8_t nibble) {
    const Transition t = kTransitions[static_cast<size_t>(s.index)][nibble & 15];
    s.predictor = std::clamp(s.predictor + t.diff, -32768, 32767);
    s.index = t.index;
    return static_cast<int16_t>(s.predictor);
}
uint8_t Encode(State& s, int16_t sample);

// Whole buffers: an odd count is padded with one zero sample.
std::vector<uint8_t> EncodeAll(const int16_t* pcm, size_t count);
std::vector<int16_t> DecodeAll(const uint8_t* data, size_t bytes);

} // namespace hw::adpcm
