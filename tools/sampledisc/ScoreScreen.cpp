// The score screen of the sample disc: "FRONTEND\\SCORE\\SCORE.FEP" with its companions and its
// sprite set "GRAPHICS\\WIN.TSC", staged for the archive.
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "fep/ScoreProject.h"

namespace {

namespace fs = std::filesystem;

bool Put(const kvdisc::DiscBuild& build, std::string rel, const std::vector<uint8_t>& data) {
    for (char& c : rel)
        if (c == '\\') c = '/';
    fs::path path = build.archiveDir / rel;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) {
        std::fprintf(stderr, "ScoreScreen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool WriteScoreScreen(const kvdisc::DiscBuild& build) {
    for (const auto& [name, data] : kvfep::BuildProject(kvfep::ScoreProject(), kvfep::kScoreName))
        if (!Put(build, name, data)) return false;
    std::vector<uint8_t> set = kvfep::ScoreSpriteSet();
    if (set.empty()) {
        std::fprintf(stderr, "ScoreScreen: the sprite set could not be written\n");
        return false;
    }
    return Put(build, kvfep::kScoreSpriteSet, set);
}

kvdisc::Register s_register("ScoreScreen", 41, &WriteScoreScreen);

} // namespace
