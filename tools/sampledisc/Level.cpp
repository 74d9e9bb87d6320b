// The sample disc's level: data/levels/London.txt written as a "SET*" package under "levels\\"
// with the file name of the level table's first entry, and again as the main menu's stunt level.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "Contributor.h"
#include "level/LevelWriter.h"

namespace {

namespace fs = std::filesystem;

bool WriteLevel(const kvdisc::DiscBuild& build) {
    const fs::path source = build.dataDir / "levels" / "London.txt";
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "Level: cannot read %s\n", source.string().c_str());
        return false;
    }
    std::vector<uint8_t> file;
    try {
        file = kvlevel::Write(kvlevel::Parse(text.str()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Level: %s: %s\n", source.string().c_str(), e.what());
        return false;
    }
    // The same level also stands in for the main menu's stunt, which plays on "Louis2.lvl", and
    // for the stunt arena's floor until the arena's own level.
    for (const char* name : {"London.lvl", "Louis2.lvl", "Arena.lvl"}) {
        if (!kvdisc::WriteFile(build.archiveDir / "levels" / name, file, "Level")) return false;
    }
    return true;
}

const kvdisc::Register kRegister("Level", 40, WriteLevel);

} // namespace
