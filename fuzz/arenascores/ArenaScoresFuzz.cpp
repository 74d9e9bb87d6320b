// Feeds arbitrary bytes, as the arena's 1,012-byte high-score block of a "Config" file, to the
// block loader the config saver and `kvcheck config` use: every loaded name is terminated within
// its 8 bytes, and saving the tables again gives back the block with only those 8th bytes cleared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Game/Arena/ArenaHighScores.h"

namespace {

// Offsets of the entries' names: 4 bytes into each 20-byte entry, and each 16-byte fastest lap.
std::vector<size_t> NameOffsets() {
    std::vector<size_t> at;
    size_t o = 0;
    for (int i = 0; i < 9 + 21; ++i, o += 20) at.push_back(o + 4);
    for (int i = 0; i < 7; ++i, o += 16) at.push_back(o + 4);
    for (int i = 0; i < 15; ++i, o += 20) at.push_back(o + 4);
    return at;
}

void CheckName(const char* name) {
    if (std::memchr(name, 0, 8) == nullptr) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const size_t kSize = static_cast<size_t>(agGetHighscoresSize());
    static const std::vector<size_t> kNames = NameOffsets();
    // The block always comes whole out of a checked file: any input is made 1,012 bytes.
    std::vector<uint8_t> block(kSize, 0);
    std::memcpy(block.data(), data, size < kSize ? size : kSize);
    if (agCopyBufferToHighscores(block.data()) != static_cast<int>(kSize)) std::abort();
    for (unsigned c = 0; c < AG_BARREL_CHASE_COURSES; ++c)
        for (int e = 0; e < 3; ++e) CheckName(agGetHSbarrelChase(c)->rRefScore(e).player.name.szName);
    for (unsigned c = 0; c < AG_RACE_TRACK_COURSES; ++c) {
        for (int e = 0; e < 3; ++e) CheckName(agGetHSraceTrack(c)->rRefScore(e).player.name.szName);
        CheckName(agGetHSraceTrackFastLap(c)->player.name.szName);
    }
    for (unsigned c = 0; c < AG_AUTO_TEST_COURSES; ++c)
        for (int e = 0; e < 3; ++e) CheckName(agGetHSautoTest(c)->rRefScore(e).player.name.szName);
    std::vector<uint8_t> saved(kSize, 0xAA);
    if (agCopyHighscoresToBuffer(saved.data()) != static_cast<int>(kSize)) std::abort();
    for (size_t at : kNames) block[at + 7] = 0;
    if (saved != block) std::abort();
    return 0;
}
