// The arena mini-games' high-score block (1,012 bytes at the end of "Config"): writer and reader,
// laid out here from the file format, independent of the game's own code. Barrel chase 3 courses x
// 3 entries, race track 7 x 3, the race tracks' fastest laps 7 x 1, auto test 5 x 3; entries of 20
// bytes {vehicle id, name[8], time, count, penalties}, the fastest laps of 16 {vehicle id,
// name[8], lap time}. Every integer little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvsave {

constexpr size_t kArenaScoreBlockSize = 1012;

struct ArenaScore {
    uint32_t vehicleId = 0;
    std::string name;      // up to 7 characters; a longer one is cut to 7 when written
    uint32_t time = 0;     // game frames; 0 = no time
    int32_t count = 0;     // barrels hit (stored in one signed byte) or gates passed (two bytes)
    int32_t penalties = 0; // auto test only
};

// Every table, the defaults as a fresh program holds them: vehicle ids 1, 2, 0 in each barrel
// chase, 1, 0, 2 in each race track and auto test, fastest laps 0, 2, 1, 0, 1, 2, 0, all else 0.
struct ArenaScores {
    std::array<std::array<ArenaScore, 3>, 3> barrelChase;
    std::array<std::array<ArenaScore, 3>, 7> raceTrack;
    std::array<ArenaScore, 7> fastestLap; // count and penalties are not stored
    std::array<std::array<ArenaScore, 3>, 5> autoTest;
    ArenaScores();
};

// NameWithoutNul: the first barrel chase's first name is the 8 bytes "ABCDEFGH", as a damaged
// card could hold; Short and Long miss or add one byte.
enum class ArenaScoreDamage { None, NameWithoutNul, Short, Long };
std::vector<uint8_t> ArenaScoreBlock(const ArenaScores& scores, ArenaScoreDamage damage = ArenaScoreDamage::None);

// Reads a block of exactly 1,012 bytes; a name is read up to its NUL or its 8th byte.
std::optional<ArenaScores> ReadArenaScoreBlock(const uint8_t* data, size_t size);

} // namespace kvsave
