// Arbitrary subtitle files through the subtitles' scan, then frame by frame as the subtitles
// step their lines (one ended record per line per frame), each record read whole from the
// input's exact-size buffer, so AddressSanitizer sees a step past the end of the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Subtitles/SubtitleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> exact(data, data + size);
    u32 lines[SUBTITLE_LINES];
    if (SubtitleScan(exact.data(), static_cast<u32>(size), lines)) return 0;
    volatile uint32_t sum = 0;
    // Time runs at 25 frames a second; a few hundred frames pass every record of a small input.
    for (int frame = 0; frame < 400; ++frame) {
        for (u32& at : lines) {
            if (!at) continue;
            at = SubtitleAdvance(exact.data(), static_cast<u32>(size), at, static_cast<float>(frame) / 25.0f);
            if (!at) continue;
            const SUBTITLE s = SubtitleRecord(exact.data(), at);
            for (int i = 0; i < SUBTITLE_TEXT_UNITS && s.text[i]; ++i) sum = sum + s.text[i];
        }
    }
    return 0;
}
