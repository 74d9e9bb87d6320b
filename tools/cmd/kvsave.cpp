// kvsave: save files for a card folder, written as the game writes them (`kvcheck career|trailer|
// config|replay|layout FILE` prints what is in one).
//   kvsave career NAME LEVEL MISSION FILE   a "Career" of that name and progress, nothing played
//   kvsave trailer FILM FILE                 film 0-5's trailer file as a new career has it
//   kvsave config FILE                       "Config" with the default options and empty tables
//   kvsave replay LEVEL MISSION STREAM FILE [DAMAGE]
//       a career replay ("r" + film + " - " + name) or a training replay ("t-" + name) of the
//       replay stream in the file STREAM
//   kvsave layout LENGTH FILE [DAMAGE]       an arena layout file ("a-" + name) of LENGTH bytes
//   kvsave arenareplay LEVEL MISSION VEHICLE SEED STREAM LAYOUT FILE [DAMAGE]
//       an arena replay ("r-" + name): the stream in STREAM, then a layout of LAYOUT bytes
// DAMAGE names what to break, for tests of the loaders (the usage lists the names).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "saves/SaveFileWriter.h"

namespace {

const std::pair<const char*, kvsave::ReplayDamage> kReplayDamage[] = {
    {"data-over-file", kvsave::ReplayDamage::DataOverFile}, {"with-layout", kvsave::ReplayDamage::WithLayout},
    {"level58", kvsave::ReplayDamage::Level58},            {"mission-out-of-range", kvsave::ReplayDamage::MissionOutOfRange},
    {"checksum", kvsave::ReplayDamage::ChecksumOffByOne}};
const std::pair<const char*, kvsave::LayoutDamage> kLayoutDamage[] = {
    {"size-one-less", kvsave::LayoutDamage::SizeWordOneLess}, {"size-one-more", kvsave::LayoutDamage::SizeWordOneMore},
    {"length-over-file", kvsave::LayoutDamage::LengthOverFile}, {"over-max", kvsave::LayoutDamage::OverMaxSize},
    {"checksum", kvsave::LayoutDamage::ChecksumOffByOne},     {"short", kvsave::LayoutDamage::Short}};
const std::pair<const char*, kvsave::ArenaReplayDamage> kArenaDamage[] = {
    {"no-layout", kvsave::ArenaReplayDamage::NoLayout},       {"layout-over-max", kvsave::ArenaReplayDamage::LayoutOverMax},
    {"sizes-wrap", kvsave::ArenaReplayDamage::SizesWrap},     {"total", kvsave::ArenaReplayDamage::TotalOffByOne},
    {"checksum", kvsave::ArenaReplayDamage::ChecksumOffByOne}, {"level58", kvsave::ArenaReplayDamage::Level58},
    {"mission-out-of-range", kvsave::ArenaReplayDamage::MissionOutOfRange},
    {"not-an-arena-car", kvsave::ArenaReplayDamage::NotAnArenaCar},
    {"replay-over-stream", kvsave::ArenaReplayDamage::ReplayOverStream}, {"short", kvsave::ArenaReplayDamage::Short}};

template <class T, size_t N> std::string Names(const std::pair<const char*, T> (&table)[N]) {
    std::string names;
    for (const auto& [name, value] : table) names += std::string(names.empty() ? "" : "|") + name;
    return names;
}

// The damage named (none when no name is given); false for an unknown name.
template <class T, size_t N> bool Damage(const std::pair<const char*, T> (&table)[N], int argc, char** argv, int at, T& out) {
    out = T::None;
    if (argc <= at) return true;
    for (const auto& [name, value] : table)
        if (std::string(argv[at]) == name) return out = value, true;
    std::fprintf(stderr, "kvsave: no damage named %s (%s)\n", argv[at], Names(table).c_str());
    return false;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kvsave career NAME LEVEL MISSION FILE | kvsave trailer FILM FILE | kvsave config FILE\n"
                 "     | kvsave replay LEVEL MISSION STREAM FILE [%s]\n"
                 "     | kvsave layout LENGTH FILE [%s]\n"
                 "     | kvsave arenareplay LEVEL MISSION VEHICLE SEED STREAM LAYOUT FILE [%s]\n",
                 Names(kReplayDamage).c_str(), Names(kLayoutDamage).c_str(), Names(kArenaDamage).c_str());
    return 2;
}

bool ReadStream(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::fprintf(stderr, "kvsave: cannot read %s\n", path), false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A layout's bytes, opaque to the savers: a repeating pattern.
std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

int Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kvsave: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

bool Number(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string what = argv[1];
    if (what == "career" && argc == 6) {
        std::string name = argv[2];
        long level = 0, mission = 0;
        if (name.empty() || name.size() > 7) return std::fprintf(stderr, "kvsave: a career name has 1 to 7 characters\n"), 1;
        if (!Number(argv[3], 0, 57, level) || !Number(argv[4], 0, 255, mission))
            return std::fprintf(stderr, "kvsave: level 0-57 and a mission number are needed\n"), 1;
        kvsave::CareerRecord r;
        r.name = name;
        r.level = static_cast<int32_t>(level);
        r.mission = static_cast<int32_t>(mission);
        return Write(argv[5], kvsave::CareerFile(r));
    }
    if (what == "trailer" && argc == 4) {
        long film = 0;
        if (!Number(argv[2], 0, 5, film)) return std::fprintf(stderr, "kvsave: films are 0-5\n"), 1;
        return Write(argv[3], kvsave::EmptyTrailerFile(static_cast<int>(film)));
    }
    if (what == "config" && argc == 3) return Write(argv[2], kvsave::ConfigFile({}));
    if (what == "replay" && (argc == 6 || argc == 7)) {
        long level = 0, mission = 0;
        kvsave::ReplayDamage damage;
        std::vector<uint8_t> stream;
        if (!Number(argv[2], 0, 57, level) || !Number(argv[3], 0, 255, mission))
            return std::fprintf(stderr, "kvsave: level 0-57 and a mission number are needed\n"), 1;
        if (!Damage(kReplayDamage, argc, argv, 6, damage) || !ReadStream(argv[4], stream)) return 1;
        return Write(argv[5], kvsave::ReplayFile(static_cast<uint32_t>(level), static_cast<uint32_t>(mission), stream, damage));
    }
    if (what == "layout" && (argc == 4 || argc == 5)) {
        long length = 0;
        kvsave::LayoutDamage damage;
        if (!Number(argv[2], 0, static_cast<long>(kvsave::kLayoutMaxSize), length))
            return std::fprintf(stderr, "kvsave: a layout has 0 to %zu bytes\n", kvsave::kLayoutMaxSize), 1;
        if (!Damage(kLayoutDamage, argc, argv, 4, damage)) return 1;
        return Write(argv[3], kvsave::LayoutFile(Pattern(static_cast<size_t>(length)), damage));
    }
    if (what == "arenareplay" && (argc == 9 || argc == 10)) {
        long level = 0, mission = 0, vehicle = 0, seed = 0, layout = 0;
        kvsave::ArenaReplayDamage damage;
        kvsave::ArenaReplay r;
        if (!Number(argv[2], 0, 57, level) || !Number(argv[3], 0, 255, mission) || !Number(argv[4], 0, 255, vehicle) ||
            !Number(argv[5], 0, 0x7FFFFFFF, seed) || !Number(argv[7], 0, static_cast<long>(kvsave::kLayoutMaxSize), layout))
            return std::fprintf(stderr, "kvsave: level 0-57, a mission, a vehicle 0-255, a seed and a layout of 0 to %zu bytes "
                                        "are needed\n", kvsave::kLayoutMaxSize), 1;
        if (!Damage(kArenaDamage, argc, argv, 9, damage) || !ReadStream(argv[6], r.stream)) return 1;
        r.level = static_cast<uint32_t>(level);
        r.mission = static_cast<uint32_t>(mission);
        r.vehicle = static_cast<uint32_t>(vehicle);
        r.seed = static_cast<uint32_t>(seed);
        r.layout = Pattern(static_cast<size_t>(layout));
        return Write(argv[8], kvsave::ArenaReplayFile(r, damage));
    }
    return Usage();
}
