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
    return kvdisc::StageFile(build, std::move(rel), data, "ScoreScreen");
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
