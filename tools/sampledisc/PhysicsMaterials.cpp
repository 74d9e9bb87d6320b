// The ground materials' physics table that start-up reads: all 45 ground materials.
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "cmat/CmatWriter.h"

namespace {

namespace fs = std::filesystem;

bool WriteMaterials(const kvdisc::DiscBuild& build) {
    const fs::path path = build.archiveDir / "Media" / "cmat.dat";
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const std::vector<uint8_t> bytes = cmat::WriteCmat(cmat::DefaultMaterials());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "PhysicsMaterials: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

const kvdisc::Register kRegister("PhysicsMaterials", 40, WriteMaterials);

} // namespace
