// Writers of the memory-card save files, for fixtures, benchmarks and the card folders a person
// prepares by hand: "Career" (1,064 bytes), the six trailer files, "Config" (6,340 bytes), career
// and training replays, the arena's layout files and arena replays, each with the damage a test
// needs (the corruptors). Independent of the game's own code: the bytes are
// laid out here from the file formats, so the game's loaders are checked against them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "saves/ArenaScoreBlock.h"

namespace kvsave {

struct StuntResult {
    int32_t percentage = 0;
    float secondsLeft = 0.0f;
    uint32_t chase = 0;
    uint32_t rank = 0;
};

// A career record field by field; the defaults are a fresh career with every clip of the first
// candidate and only car 0 and the free toys open.
struct CareerRecord {
    std::string name = "PLAYER";
    int32_t level = 0, mission = 0, rankAtStartOfFilm = 0;
    std::array<int32_t, 24> cityPercentages{}; // London 5, Louisiana 3, Bangkok 4, Switzerland 3, Egypt 4, Monaco 5
    std::array<int32_t, 5> arenaShows{};
    std::array<StuntResult, 29> stunts{};
    std::array<int32_t, 28> clips{};            // stored order: London 6, Louisiana 5, Egypt 5, Switzerland 4, Bangkok 4, Monaco 4
    std::array<uint32_t, 34> toyLocks{};
    std::array<uint32_t, 52> carLocks{};
    CareerRecord();
};

enum class CareerDamage { None, Short, Long, SizeWord, FlippedByte, NameWithoutNul, Rank6, Level58, Lock3 };

std::vector<uint8_t> CareerRecordBytes(const CareerRecord& c);   // the 1,056-byte record
std::vector<uint8_t> CareerFile(const CareerRecord& c, CareerDamage damage = CareerDamage::None);

// The trailer files by film 0-5.
const char* TrailerFileName(int film);
size_t TrailerFileSize(int film);
int TrailerSlotCount(int film);
// A "TRAL" stream of length bytes: clipCount "SNAP" records (clips 1, 2, ...) of pattern bytes
// that share the length; a stream too short for them holds the count and pattern bytes only.
std::vector<uint8_t> TrailerStream(uint32_t clipCount, size_t length);
enum class TrailerDamage { None, UsedOverSize, UsedUnder8, WrongSum, WrongFileSize };
// A fresh file (0, "iiii", zeros); WrongFileSize makes it 1,024 bytes short of its film's size.
std::vector<uint8_t> EmptyTrailerFile(int film, TrailerDamage damage = TrailerDamage::None);
std::vector<uint8_t> TrailerFile(int film, const std::vector<uint8_t>& stream, TrailerDamage damage = TrailerDamage::None);

struct HighScoreEntry {
    std::string name, rank;
    uint32_t earnings = 0;
    std::array<uint8_t, 16> digest{};
};

struct ConfigRecord {
    // FE_USER_OPTIONS: chase auto-reverse, damage, auto-right, wrong-way lock, checkpoints,
    // expert mode; music, voice, effects; vibration; screen x, y; subtitles; player camera.
    std::array<uint32_t, 6> flags{0, 1, 0, 1, 1, 0};
    float music = 0.7f, voice = 1.0f, effects = 1.0f;
    uint32_t vibration = 0;
    int32_t screenX = 0, screenY = 0;
    uint32_t subtitles = 0;
    int32_t camera = 0;
    // Six films, then overall. Default-initialised (each entry empty): clang 14 crashes on a variable
    // of this type when the array is value-initialised with braces.
    std::array<std::array<HighScoreEntry, 5>, 7> tables;
    std::array<uint32_t, 7> trackLocks{};
    std::array<uint32_t, 5> autoTestLocks{2, 0, 0, 0, 0};
    std::array<uint32_t, 3> barrelLocks{};
    // The arena's block as stored (ArenaScoreBlock); the defaults unless a test sets its own bytes.
    std::vector<uint8_t> arenaHighScores = ArenaScoreBlock(ArenaScores{});
};

enum class ConfigDamage { None, FlippedByte, Short, Long, NameWithoutNul };
std::vector<uint8_t> ConfigFile(const ConfigRecord& c, ConfigDamage damage = ConfigDamage::None);

// A career replay: the 32-byte header and the replay stream.
enum class ReplayDamage { None, DataOverFile, WithLayout, Level58, MissionOutOfRange, ChecksumOffByOne };
std::vector<uint8_t> ReplayFile(uint32_t level, uint32_t mission, const std::vector<uint8_t>& stream,
                                ReplayDamage damage = ReplayDamage::None);

// The file names of the arena's folder "ARENA": layouts "a-", arena replays "r-", training
// replays "t-" (a training replay is a career replay file: ReplayFile).
constexpr const char* kLayoutPrefix = "a-";
constexpr const char* kArenaReplayPrefix = "r-";
constexpr const char* kTrainingReplayPrefix = "t-";
// The arena's largest layout.
constexpr size_t kLayoutMaxSize = 1932;

// A layout file: {12 + L, L, byte sum of the layout} and the layout's bytes (opaque here).
enum class LayoutDamage { None, SizeWordOneLess, SizeWordOneMore, LengthOverFile, OverMaxSize, ChecksumOffByOne, Short };
std::vector<uint8_t> LayoutFile(const std::vector<uint8_t>& layout, LayoutDamage damage = LayoutDamage::None);

// An arena replay: the 32-byte header {R, A, vehicle, level, mission, start seed, byte sum of
// everything after the header, 32 + R + A}, the replay stream, then the layout.
struct ArenaReplay {
    uint32_t level = 29, mission = 0; // "Stunt Arena" by default
    uint32_t vehicle = 0;            // an arena car's vehicle
    uint32_t seed = 0;
    std::vector<uint8_t> stream, layout;
};
enum class ArenaReplayDamage {
    None, NoLayout, LayoutOverMax, SizesWrap, TotalOffByOne, ChecksumOffByOne, Level58, MissionOutOfRange, NotAnArenaCar,
    ReplayOverStream, Short
};
std::vector<uint8_t> ArenaReplayFile(const ArenaReplay& r, ArenaReplayDamage damage = ArenaReplayDamage::None);

uint32_t ByteSum(const uint8_t* p, size_t n);

} // namespace kvsave
