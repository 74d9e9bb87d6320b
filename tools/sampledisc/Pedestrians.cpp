// The sample disc's pedestrian motions: "Motions\\Ped.db", the 39 motions of people, children, the
// fat, birds and dogs that the characters' bodies play (tools/lib/ped). The figures wearing them
// are skins of each mission's own skin bank.
#include "Contributor.h"
#include "mdb/MdbWriter.h"
#include "ped/PedFigures.h"

namespace {

bool WritePedestrians(const kvdisc::DiscBuild& build)
{
    return kvdisc::StageFile(build, "Motions\\Ped.db", mdb::WriteMdb(ped::PedMotions()), "Pedestrians");
}

const kvdisc::Register kRegister("Pedestrians", 47, WritePedestrians);

} // namespace
