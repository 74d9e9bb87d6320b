// The sample disc's missions: each data/missions/LEVEL/NAME.txt written as "stunts\\LEVEL\\NAME.mps".
// A mission's "props FILE" line is read beside its description; a FILE that is a readable prop
// description (the prop writer's statements) rather than a table is written into one here.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "Contributor.h"
#include "mps/MpsText.h"
#include "prop/PropWriter.h"

namespace {

namespace fs = std::filesystem;

// Where the prop table lies in the mission, modulo 128: the writer aligns its texture sets for it.
constexpr uint32_t kPropsPlacement = 4;

bool IsPropTable(const mps::Bytes& b) { return b.size() >= 4 && b[0] == 'P' && b[1] == 'R' && b[2] == 'O' && b[3] == 'P'; }

// A prop description embedded by a "props" line becomes the table it describes.
void CompileProps(mps::Mission& m) {
    if (m.props.empty() || IsPropTable(m.props)) return;
    kvprop::TableDesc desc;
    desc.placedAt = kPropsPlacement;
    std::string error;
    if (!kvprop::ParseDescription(std::string(m.props.begin(), m.props.end()), desc, error) ||
        !kvprop::WritePropTable(desc, m.props, error))
        throw std::runtime_error("props: " + error);
    m.propsPlacement = kPropsPlacement;
}

// Every description under data/FOLDER, compiled into the archive's folder of the same use.
bool WriteFolder(const kvdisc::DiscBuild& build, const char* pszData, const char* pszArchive) {
    const fs::path root = build.dataDir / pszData;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        mps::Bytes file;
        try {
            mps::Mission m = mps::ParseText(text.str(), entry.path().parent_path().string());
            CompileProps(m);
            file = mps::Write(m);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Missions: %s: %s\n", entry.path().string().c_str(), e.what());
            return false;
        }
        fs::path out = build.archiveDir / pszArchive / fs::relative(entry.path(), root);
        out.replace_extension(".mps");
        if (!kvdisc::WriteFile(out, file, "Missions")) return false;
    }
    if (ec) {
        std::fprintf(stderr, "Missions: cannot list %s\n", root.string().c_str());
        return false;
    }
    return true;
}

// The stunts, and the fly-bys a disc holds (a city without its folder has none).
bool WriteMissions(const kvdisc::DiscBuild& build) {
    if (!WriteFolder(build, "missions", "stunts")) return false;
    return !fs::exists(build.dataDir / "flybys") || WriteFolder(build, "flybys", "flybys");
}

const kvdisc::Register kRegister("Missions", 45, WriteMissions);

} // namespace
