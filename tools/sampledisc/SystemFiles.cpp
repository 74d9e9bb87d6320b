// The files the console reads before the game's own data: the boot file, the I/O processor's
// replacement image and the eight module files. The image and modules are placeholders of our
// own: the host plays their services itself and only checks that each file is on the disc.
#include <fstream>
#include <string>
#include <system_error>

#include "Contributor.h"

namespace {

namespace fs = std::filesystem;

bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool CopyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "SystemFiles: cannot copy %s: %s\n", from.string().c_str(), ec.message().c_str());
    return !ec;
}

constexpr const char* kModules[] = {"SIO2MAN.IRX", "MCMAN.IRX",   "MCSERV.IRX", "PADMAN.IRX",
                                    "LIBSD.IRX",   "IOPHEAP.IRX", "SOUNDM.IRX", "XAVSTRM.IRX"};

bool WriteSystemFiles(const kvdisc::DiscBuild& build) {
    fs::path cnf = build.dataDir / "SYSTEM.CNF";
    if (!CopyFile(cnf, build.discDir / "SYSTEM.CNF")) return false;
    // The game also finds the boot file inside its archive.
    if (!CopyFile(cnf, build.archiveDir / "SYSTEM.CNF")) return false;
    if (!WriteText(build.discDir / "IOPRP243.IMG", "Kestrava sample disc: I/O processor image placeholder\n"))
        return false;
    for (const char* module : kModules)
        if (!WriteText(build.discDir / "MODULES" / module,
                       std::string("Kestrava sample disc: placeholder for the module ") + module + "\n"))
            return false;
    return true;
}

kvdisc::Register s_register("SystemFiles", 10, &WriteSystemFiles);

} // namespace
