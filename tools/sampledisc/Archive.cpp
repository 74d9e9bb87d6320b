// Packs every file staged for the archive into the disc's KESTRAVA.IMG, last of all contributors.
// SYSTEM.CNF stays beside the archive (the console boots from it) and is also packed into it,
// because the game reads every file, SYSTEM.CNF included, out of the archive.
#include "Contributor.h"

#include "System/ImgFormat.h"
#include "archive/ArchiveWriter.h"

#include <cstdio>
#include <system_error>

namespace {

bool PackArchive(const kvdisc::DiscBuild& build) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path bootFile = build.discDir / "SYSTEM.CNF";
    if (fs::is_regular_file(bootFile, ec) && !fs::exists(build.archiveDir / "SYSTEM.CNF", ec))
        fs::copy_file(bootFile, build.archiveDir / "SYSTEM.CNF", ec);
    if (ec) {
        std::fprintf(stderr, "archive: cannot stage SYSTEM.CNF: %s\n", ec.message().c_str());
        return false;
    }
    std::string error;
    if (!kvarchive::PackFolder(build.archiveDir, build.discDir / IMG_ARCHIVE_FILE_NAME, {}, error)) {
        std::fprintf(stderr, "archive: %s\n", error.c_str());
        return false;
    }
    return true;
}

kvdisc::Register s_archive("archive", 1000, PackArchive);

} // namespace
