// The sample disc's levels: each data/levels/NAME.txt written as a "SET*" package
// "levels\\NAME.lvl". The main menu's stunt level and the stunt arena's floor fall back to London's
// course while they have no description of their own, so the menus and the arena always load.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "Contributor.h"
#include "level/LevelWriter.h"

namespace {

namespace fs = std::filesystem;

bool CompileLevel(const fs::path& source, std::vector<uint8_t>& file) {
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "Level: cannot read %s\n", source.string().c_str());
        return false;
    }
    try {
        file = kvlevel::Write(kvlevel::Parse(text.str()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Level: %s: %s\n", source.string().c_str(), e.what());
        return false;
    }
    return true;
}

bool WriteLevels(const kvdisc::DiscBuild& build) {
    const fs::path root = build.dataDir / "levels";
    std::error_code ec;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") sources.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "Level: cannot list %s\n", root.string().c_str());
        return false;
    }
    std::sort(sources.begin(), sources.end()); // the same disc whatever the folder's order
    std::vector<uint8_t> london;
    for (const fs::path& source : sources) {
        std::vector<uint8_t> file;
        if (!CompileLevel(source, file)) return false;
        const std::string stem = source.stem().string();
        if (stem == "London") london = file;
        if (!kvdisc::WriteFile(build.archiveDir / "levels" / (stem + ".lvl"), file, "Level")) return false;
    }
    if (london.empty()) {
        std::fprintf(stderr, "Level: %s has no London.txt\n", root.string().c_str());
        return false;
    }
    for (const char* stem : {"Louis2", "Arena"}) {
        if (fs::exists(root / (std::string(stem) + ".txt"))) continue;
        if (!kvdisc::WriteFile(build.archiveDir / "levels" / (std::string(stem) + ".lvl"), london, "Level")) return false;
    }
    return true;
}

const kvdisc::Register kRegister("Level", 40, WriteLevels);

} // namespace
