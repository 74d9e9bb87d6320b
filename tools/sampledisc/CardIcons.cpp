// The memory card's browser icons, which the savers read from the archive ("Media\\config.ico",
// "Media\\career.ico", "Media\\arena.ico") and copy into the save folder beside "icon.sys".
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "mc/IconFiles.h"

namespace {

bool WriteIcon(const kvdisc::DiscBuild& build, const char* file, const char* label) {
    namespace fs = std::filesystem;
    return kvdisc::WriteFile(build.archiveDir / "MEDIA" / file, kvmc::MakeIcon(label), "CardIcons");
}

// The options save's icon, the career saves' icon and the arena's saves' icon.
bool WriteCardIcons(const kvdisc::DiscBuild& build) {
    bool ok = WriteIcon(build, "CONFIG.ICO", "config.ico");
    ok = WriteIcon(build, "ARENA.ICO", "arena.ico") && ok;
    return WriteIcon(build, "CAREER.ICO", "career.ico") && ok;
}

kvdisc::Register s_register("CardIcons", 50, &WriteCardIcons);

} // namespace
