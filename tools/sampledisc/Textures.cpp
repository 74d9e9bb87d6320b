// The permanent texture sets and models: the three material groups start-up loads (task icons
// with the counters' board and digits, overlays, the winner's floor), the effects' four sets, the winner's floor geometry, and a
// sample model to look at,
// all written from the pictures in data/textures/.
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "Contributor.h"
#include "gps/GpsWriter.h"
#include "tsc/CarDebrisSet.h"
#include "tsc/GroundMarkSets.h"
#include "tsc/HudOverlaySet.h"
#include "tsc/OverlaySet.h"
#include "tsc/SfxSet.h"
#include "tsc/TaskIconSet.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;

bool Save(const fs::path& path, const std::vector<uint8_t>& bytes) {
    return kvdisc::WriteFile(path, bytes, "Textures");
}

// One picture as one texture, one substance and one material.
bool WriteSet(const kvdisc::DiscBuild& build, const char* picture, tsc::Format format, uint8_t bin,
              const char* name) {
    tsc::SetDesc desc;
    desc.bin = bin;
    tsc::TextureDesc texture;
    texture.format = format;
    std::string error;
    if (!tsc::ReadPng((build.dataDir / "textures" / picture).string(), texture.image, error)) {
        std::fprintf(stderr, "Textures: %s\n", error.c_str());
        return false;
    }
    desc.textures.push_back(std::move(texture));
    desc.substances.push_back({});
    desc.substances[0].texture = 0;
    desc.substances[0].blend = bin == 1;
    desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    if (!tsc::WriteTsc(desc, bytes, error)) {
        std::fprintf(stderr, "Textures: %s: %s\n", name, error.c_str());
        return false;
    }
    return Save(build.archiveDir / "Media" / name, bytes);
}

// The overlay group: the debug font's image (drawn from a TrueType font, see debugfont.txt),
// the sample overlay picture, the text menus' bar and panel, and the head-up display's pictures.
bool WriteOverlays(const kvdisc::DiscBuild& build) {
    tsc::Image font, picture;
    std::string error;
    std::vector<uint8_t> bytes;
    tsc::SetDesc set;
    if (!tsc::ReadPng((build.dataDir / "textures" / "debugfont.png").string(), font, error) ||
        !tsc::ReadPng((build.dataDir / "textures" / "overlays.png").string(), picture, error) ||
        !tsc::HudOverlaySet(font, picture, (build.dataDir / "textures" / "hud").string(), set, error) ||
        !tsc::WriteTsc(set, bytes, error)) {
        std::fprintf(stderr, "Textures: Overlays.tsc: %s\n", error.c_str());
        return false;
    }
    return Save(build.archiveDir / "Media" / "Overlays.tsc", bytes);
}

// The task-icon group: the four icons of taskicon.png, the counters' board and their digits.
bool WriteTaskIcons(const kvdisc::DiscBuild& build) {
    tsc::Image sheet;
    tsc::SetDesc set;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!tsc::ReadPng((build.dataDir / "textures" / "taskicon.png").string(), sheet, error) ||
        !tsc::TaskIconSet(sheet, set, error) || !tsc::WriteTsc(set, bytes, error)) {
        std::fprintf(stderr, "Textures: TaskIcon.tsc: %s\n", error.c_str());
        return false;
    }
    return Save(build.archiveDir / "Media" / "TaskIcon.tsc", bytes);
}

bool WriteTextures(const kvdisc::DiscBuild& build) {
    if (!WriteTaskIcons(build) || !WriteOverlays(build) ||
        !WriteSet(build, "winfloor.png", tsc::Format::Compressed, 0, "WinFloor.tsc") ||
        !WriteSet(build, "sample.png", tsc::Format::T4, 0, "Sample.tsc"))
        return false;
    // The effects' sets, read with the first level, all drawn in code: the particles' eight
    // pictures, the blob shadows' two, the tyre marks' three and the debris' fourteen.
    std::vector<uint8_t> sfx;
    std::string error;
    if (!tsc::WriteTsc(tsc::SfxSet(), sfx, error)) {
        std::fprintf(stderr, "Textures: sfx.tsc: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> pedshad, skidmark;
    if (!tsc::WriteTsc(tsc::PedShadowSet(), pedshad, error) || !tsc::WriteTsc(tsc::SkidmarkSet(), skidmark, error)) {
        std::fprintf(stderr, "Textures: ground marks: %s\n", error.c_str());
        return false;
    }
    if (!Save(build.archiveDir / "Media" / "sfx.tsc", sfx) || !Save(build.archiveDir / "Media" / "pedshad.tsc", pedshad) ||
        !Save(build.archiveDir / "Media" / "skidmark.tsc", skidmark))
        return false;
    // The car debris: the fragments' metal and the thirteen paints, drawn in code.
    std::vector<uint8_t> debris;
    if (!tsc::WriteTsc(tsc::CarDebrisSet(), debris, error)) {
        std::fprintf(stderr, "Textures: cardebri.tsc: %s\n", error.c_str());
        return false;
    }
    if (!Save(build.archiveDir / "Media" / "cardebri.tsc", debris))
        return false;
    gps::ModelDesc floor;
    floor.buffers.push_back({0, gps::Box(8.0f, 0.1f, 8.0f)});
    gps::ModelDesc sample;
    sample.buffers.push_back({0, gps::CarBody()});
    return Save(build.archiveDir / "Media" / "WinFloor.gps", gps::WriteGps({floor})) &&
           Save(build.archiveDir / "Media" / "Sample.gps", gps::WriteGps({sample}));
}

kvdisc::Register s_register("Textures", 30, &WriteTextures);

} // namespace
