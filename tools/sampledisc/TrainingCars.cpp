// The arena editor's project of the sample disc, whose car choice the training shares:
// "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP" with its companions and its sprite set
// "GRAPHICS\\ARENAB.TSC", staged for the archive.
#include <cstdio>

#include "Contributor.h"
#include "fep/ArenaProjects.h"
#include "fep/SampleMenus.h"

namespace {

bool WriteTrainingCars(const kvdisc::DiscBuild& build) {
    for (const auto& [name, data] : kvfep::BuildProject(kvfep::ArenaEditorProject(), kvfep::kTrainingCarName))
        if (!kvdisc::StageFile(build, name, data, "TrainingCars")) return false;
    std::vector<uint8_t> set = kvfep::TrainingCarSpriteSet();
    if (set.empty()) {
        std::fprintf(stderr, "TrainingCars: the sprite set could not be written\n");
        return false;
    }
    return kvdisc::StageFile(build, kvfep::kTrainingCarSpriteSet, set, "TrainingCars");
}

kvdisc::Register s_register("TrainingCars", 43, &WriteTrainingCars);

} // namespace
