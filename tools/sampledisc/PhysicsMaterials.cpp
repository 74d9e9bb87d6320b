// The ground materials' physics table that start-up reads: all 45 ground materials.
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "cmat/CmatWriter.h"

namespace {

namespace fs = std::filesystem;

bool WriteMaterials(const kvdisc::DiscBuild& build) {
    return kvdisc::WriteFile(build.archiveDir / "Media" / "cmat.dat", cmat::WriteCmat(cmat::DefaultMaterials()),
                             "PhysicsMaterials");
}

const kvdisc::Register kRegister("PhysicsMaterials", 40, WriteMaterials);

} // namespace
