// The memory card's browser icon, which the savers read from the archive ("Media\\config.ico") and
// copy into the save folder beside "icon.sys".
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "mc/IconFiles.h"

namespace {

bool WriteCardIcons(const kvdisc::DiscBuild& build) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = build.archiveDir / "MEDIA" / "CONFIG.ICO";
    fs::create_directories(path.parent_path(), ec);
    std::vector<uint8_t> icon = kvmc::MakeIcon("config.ico");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
    if (!out) std::fprintf(stderr, "CardIcons: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

kvdisc::Register s_register("CardIcons", 50, &WriteCardIcons);

} // namespace
