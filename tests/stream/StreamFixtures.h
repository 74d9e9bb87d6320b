// Stream files for tests, made by the project's writer (put them on a kvtest::TempDisc), and the
// wait for one vertical blank that a frame of the main loop makes.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "hw/clock.h"
#include "iop/xavstrm/XavFormat.h"
#include "xav/XavPictures.h"
#include "xav/XavWriter.h"

namespace kvtest {

inline std::vector<uint8_t> Written(const kvxav::XavDesc& desc) {
    std::string error;
    auto bytes = kvxav::WriteXav(desc, &error);
    if (bytes.empty()) throw std::runtime_error("stream fixture: " + error);
    return bytes;
}

// Sound only: `pictures` picture periods (1/25 s each) of a tone on each of `streams` streams.
inline std::vector<uint8_t> MusicStream(uint32_t pictures, int streams = 1) {
    kvxav::XavDesc d;
    for (int s = 0; s < streams; ++s) d.sound.push_back(kvxav::Tone(220.0 * (s + 1), pictures * hw::xav::kFramesPerPicture, 8000));
    return Written(d);
}

// A movie of `pictures` drawn pictures of 32 x 32, one a chunk, with one sound stream.
inline std::vector<uint8_t> MovieStream(uint32_t pictures) {
    kvxav::XavDesc d;
    d.width = d.height = 32;
    d.pictures = kvxav::DrawnPictures(32, 32, pictures);
    d.sound.push_back(kvxav::Tone(440.0, pictures * hw::xav::kFramesPerPicture, 8000));
    return Written(d);
}

// What a frame of the main loop waits: the next vertical blank.
inline void WaitVBlank() {
    const uint64_t start = hw::VBlankCount();
    while (hw::VBlankCount() == start) hw::Idle();
}

} // namespace kvtest
