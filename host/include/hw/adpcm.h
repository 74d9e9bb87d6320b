// The sound module's sample encoding: 4-bit adaptive differential PCM of the IMA kind, two
// samples a byte (the first in the low nibble), one predictor and step index carried from the
// first sample to the last with no block headers. A sample of n bytes therefore holds 2n samples,
// which is what the game's play-time rule (size x 1600 / rate time units) assumes. The decoder
// starts from a zero predictor and step index 0; the writer's encoder starts from the same state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hw::adpcm {

struct State {
    int predictor = 0;
    int index = 0;
};

int16_t Decode(State& s, uint8_t nibble);
uint8_t Encode(State& s, int16_t sample);

// Whole buffers: an odd count is padded with one zero sample.
std::vector<uint8_t> EncodeAll(const int16_t* pcm, size_t count);
std::vector<int16_t> DecodeAll(const uint8_t* data, size_t bytes);

} // namespace hw::adpcm
