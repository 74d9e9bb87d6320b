// The arena show's set on the sample disc: the crowd's camera flash, "Media\camflash.tsc". (The
// blimps' model is the arena mission's own, in data/missions/Arena/ArenaToys.props.)
#include "Contributor.h"
#include "tsc/CamFlashSet.h"

namespace {

bool WriteArenaShow(const kvdisc::DiscBuild& build) {
    return kvdisc::WriteTscFile(build.archiveDir / "Media" / "camflash.tsc", tsc::CamFlashSet(), "ArenaShow");
}

kvdisc::Register s_register("ArenaShow", 31, &WriteArenaShow);

} // namespace
