// Writer of stream files (".xav", layout in iop/xavstrm/XavFormat.h): pictures already encoded
// in the picture decoder's form, one block per picture, grouped into chunks; sound streams of
// 16-bit stereo at 48 kHz, cut into one block per picture period; subtitle clock corrections and
// picture-state events at given pictures. The stream ends at its length (by default the longer
// of its pictures and its sound).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvxav {

struct XavDesc {
    int width = 0, height = 0; // 0 and 0: sound only
    std::vector<std::vector<uint8_t>> pictures;
    int picturesPerChunk = 1;              // 1..15
    std::vector<std::vector<int16_t>> sound; // per stream, interleaved left/right
    struct ClockChange {
        uint32_t picture;
        int16_t change;
    };
    std::vector<ClockChange> clockChanges;
    struct PictureState {
        uint32_t picture;
        bool on;
    };
    std::vector<PictureState> pictureStates;
    uint32_t lengthFrames = 0; // sample frames; 0: the longer of the pictures and the sound
};

// The file, or empty with error set when the description cannot be written (a picture size the
// display cannot take, an empty or oversized chunk, more than 8 sound streams, sound that is not
// whole stereo frames, an event after the end).
std::vector<uint8_t> WriteXav(const XavDesc& desc, std::string* error = nullptr);

// Stereo sine tone (the same on both sides) of the given length in sample frames.
std::vector<int16_t> Tone(double hz, uint32_t frames, int amplitude);
// A short tune of notes (Hz, 0 = rest), each one beat long, as stereo frames.
std::vector<int16_t> Tune(const std::vector<double>& notes, uint32_t beatFrames, int amplitude);
// A block that stands where a picture would, for checks of the container alone: it is not a
// picture, and the game's decoder stalls on it (real pictures: XavPictures.h).
std::vector<uint8_t> PlaceholderPicture(uint32_t index);

} // namespace kvxav
