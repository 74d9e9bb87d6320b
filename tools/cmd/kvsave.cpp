// kvsave: save files for a card folder, written as the game writes them (`kvcheck career|trailer|
// config FILE` prints what is in one).
//   kvsave career NAME LEVEL MISSION FILE   a "Career" of that name and progress, nothing played
//   kvsave trailer FILM FILE                 film 0-5's trailer file as a new career has it
//   kvsave config FILE                       "Config" with the default options and empty tables
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "saves/SaveFileWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kvsave career NAME LEVEL MISSION FILE | kvsave trailer FILM FILE | kvsave config FILE\n");
    return 2;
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
    return Usage();
}
