// The sample disc's missions: each data/missions/LEVEL/NAME.txt written as "stunts\\LEVEL\\NAME.mps".
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "Contributor.h"
#include "mps/MpsText.h"

namespace {

namespace fs = std::filesystem;

bool WriteMissions(const kvdisc::DiscBuild& build) {
    const fs::path root = build.dataDir / "missions";
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        mps::Bytes file;
        try {
            file = mps::Write(mps::ParseText(text.str()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Missions: %s: %s\n", entry.path().string().c_str(), e.what());
            return false;
        }
        fs::path out = build.archiveDir / "stunts" / fs::relative(entry.path(), root);
        out.replace_extension(".mps");
        if (!kvdisc::WriteFile(out, file, "Missions")) return false;
    }
    if (ec) {
        std::fprintf(stderr, "Missions: cannot list %s\n", root.string().c_str());
        return false;
    }
    return true;
}

const kvdisc::Register kRegister("Missions", 45, WriteMissions);

} // namespace
