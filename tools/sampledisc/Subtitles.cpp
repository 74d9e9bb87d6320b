// The subtitles: the subtitle font "MEDIA\SUBS.BNK" (from data/subtitles/subfont.png and its
// metrics, see subfont-source.txt), the texture set the game's renderer draws subtitles with
// ("MEDIA\SUBS.TSC": material 0 the blank box, a white 8 x 8 texture; material 1 the font's
// page), the fly-bys' briefing subtitles ("MOVIES\FLYBYS\FLYBYnn.SBN" from the scripts in
// data/subtitles/flybys) and the movies' ("MOVIES\NAME.SBN" beside "MOVIES\NAME.XAV", from
// data/subtitles/movies).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Contributor.h"
#include "sbn/SbnWriter.h"
#include "subfont/SubFontWriter.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;

bool WriteFont(const kvdisc::DiscBuild& build) {
    kvfont::FontDesc font;
    std::string error;
    const fs::path dir = build.dataDir / "subtitles";
    if (!subfont::ReadSheetFont((dir / "subfont.png").string(), (dir / "subfont.txt").string(), font, error)) {
        std::fprintf(stderr, "Subtitles: %s\n", error.c_str());
        return false;
    }
    tsc::Image blank;
    blank.width = blank.height = 8;
    blank.pixels.assign(64, 0x80FFFFFFu);
    std::vector<std::pair<tsc::Image, tsc::Format>> images;
    images.emplace_back(std::move(blank), tsc::Format::CT32);
    images.emplace_back(subfont::PageImage(font, 0), tsc::Format::T8);
    return kvdisc::StageFile(build, "MEDIA\\SUBS.BNK", subfont::Write(font), "Subtitles") &&
           kvdisc::WriteTscFile(build.archiveDir / "MEDIA" / "SUBS.TSC", kvdisc::SpriteSet(std::move(images)), "Subtitles");
}

// Every script NAME.txt of the folder as "<disc folder>\\NAME.SBN".
bool WriteScripts(const kvdisc::DiscBuild& build, const char* folder, const std::string& discFolder) {
    const fs::path dir = build.dataDir / "subtitles" / folder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path());
        std::stringstream script;
        script << in.rdbuf();
        sbn::SbnDesc desc;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!sbn::ParseScript(script.str(), desc, error) || !sbn::Write(desc, bytes, error)) {
            std::fprintf(stderr, "Subtitles: %s: %s\n", entry.path().string().c_str(), error.c_str());
            return false;
        }
        const std::string name = discFolder + "\\" + entry.path().stem().string() + ".SBN";
        if (!kvdisc::StageFile(build, name, bytes, "Subtitles")) return false;
    }
    if (ec) std::fprintf(stderr, "Subtitles: cannot list %s\n", dir.string().c_str());
    return !ec;
}

bool WriteSubtitles(const kvdisc::DiscBuild& build) {
    return WriteFont(build) && WriteScripts(build, "flybys", "MOVIES\\FLYBYS") && WriteScripts(build, "movies", "MOVIES");
}

const kvdisc::Register kRegister("Subtitles", 41, WriteSubtitles);

} // namespace
