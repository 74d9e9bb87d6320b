// The in-game menus of the sample disc: "FRONTEND\\INGAME\\DEMOP.FEP" with its companions and its
// sprite set "GRAPHICS\\DEMOP.TSC" (the score screen's plates serve), staged for the archive.
#include <cstdio>

#include "Contributor.h"
#include "fep/SampleMenus.h"
#include "fep/ScoreProject.h"

namespace {

bool WriteInGameMenus(const kvdisc::DiscBuild& build) {
    for (const auto& [name, data] : kvfep::BuildProject(kvfep::InGameMenuProject(), kvfep::kInGameMenuName))
        if (!kvdisc::StageFile(build, name, data, "InGameMenus")) return false;
    std::vector<uint8_t> set = kvfep::ScoreSpriteSet();
    if (set.empty()) {
        std::fprintf(stderr, "InGameMenus: the sprite set could not be written\n");
        return false;
    }
    return kvdisc::StageFile(build, kvfep::kInGameSpriteSet, set, "InGameMenus");
}

kvdisc::Register s_register("InGameMenus", 42, &WriteInGameMenus);

} // namespace
