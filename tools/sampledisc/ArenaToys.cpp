// The stunt arena's mission with its toys: "stunts\\Arena\\Arena.mps" written again, after the
// missions' contributor, from data/missions/Arena/Arena.txt with the toys' props described in
// data/layouts/ToyModels.txt (the arena toy writer's statements, which the prop writer alone does
// not read) and the toy cars' vehicles (tools/lib/arenatoys).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Contributor.h"
#include "arenatoys/ArenaMission.h"
#include "mps/MpsText.h"

namespace {

namespace fs = std::filesystem;

// Where the prop table lies in the mission, modulo 128, as for every other mission's table.
constexpr uint32_t kPropsPlacement = 4;

bool ReadText(const fs::path& path, std::string& text) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool WriteArenaMission(const kvdisc::DiscBuild& build) {
    const fs::path folder = build.dataDir / "missions" / "Arena";
    const fs::path missionPath = folder / "Arena.txt", toysPath = build.dataDir / "layouts" / "ToyModels.txt";
    std::string mission, toys;
    for (const auto& [path, text] : {std::pair{missionPath, &mission}, std::pair{toysPath, &toys}})
        if (!ReadText(path, *text)) {
            std::fprintf(stderr, "ArenaToys: cannot read %s\n", path.string().c_str());
            return false;
        }
    mps::Mission m;
    const fs::path* source = &missionPath;
    try {
        m = mps::ParseText(mission, folder.string());
        source = &toysPath;
        kvarenatoys::AddArenaToys(m, toys, kPropsPlacement);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ArenaToys: %s: %s\n", source->string().c_str(), e.what());
        return false;
    }
    const mps::Bytes file = mps::Write(m);
    return kvdisc::WriteFile(build.archiveDir / "stunts" / "Arena" / "Arena.mps", file, "ArenaToys");
}

// After the missions (45), which write the arena's description without its toys.
const kvdisc::Register kRegister("ArenaToys", 47, WriteArenaMission);

} // namespace
