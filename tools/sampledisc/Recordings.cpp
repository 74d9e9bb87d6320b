// The pad recordings that drive mission cars from the disc: each data/recordings/CITY/NAME.pad (the
// recording lines of mps/MpsRoutes.h) written as "Recorded\\CITY\\NAME.rec", the file a stream of
// type 3 names as CITY\NAME.rec.
#include <cstdio>
#include <exception>
#include <system_error>

#include "Contributor.h"
#include "mps/MpsRoutes.h"

namespace {

namespace fs = std::filesystem;

bool WriteRecordings(const kvdisc::DiscBuild& build) {
    const fs::path root = build.dataDir / "recordings";
    if (!fs::exists(root)) return true;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pad") continue;
        mps::Bytes file;
        try {
            file = mps::PadRecordingFromFile(entry.path().string());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Recordings: %s\n", e.what());
            return false;
        }
        fs::path name = fs::relative(entry.path(), root);
        name.replace_extension(".rec");
        std::string gameName = "Recorded";
        for (const fs::path& part : name) gameName += "\\" + part.string();
        if (!kvdisc::StageFile(build, gameName, file, "Recordings")) return false;
    }
    if (ec) {
        std::fprintf(stderr, "Recordings: cannot list %s\n", root.string().c_str());
        return false;
    }
    return true;
}

const kvdisc::Register kRegister("Recordings", 46, WriteRecordings);

} // namespace
