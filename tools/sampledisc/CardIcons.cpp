// The memory card's browser icons, which the savers read from the archive ("Media\\config.ico",
// "Media\\career.ico") and copy into the save folder beside "icon.sys".
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "mc/IconFiles.h"

namespace {

bool WriteIcon(const kvdisc::DiscBuild& build, const char* file, const char* label) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = build.archiveDir / "MEDIA" / file;
    fs::create_directories(path.parent_path(), ec);
    std::vector<uint8_t> icon = kvmc::MakeIcon(label);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
    if (!out) std::fprintf(stderr, "CardIcons: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

// The options save's icon and the career saves' icon.
bool WriteCardIcons(const kvdisc::DiscBuild& build) {
    bool ok = WriteIcon(build, "CONFIG.ICO", "config.ico");
    return WriteIcon(build, "CAREER.ICO", "career.ico") && ok;
}

kvdisc::Register s_register("CardIcons", 50, &WriteCardIcons);

} // namespace
