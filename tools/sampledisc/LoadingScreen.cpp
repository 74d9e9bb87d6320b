// The loading screen's pictures (the city at dusk in three hues) and its spinning strip, staged
// for the archive.
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "tsc/LoadingPictures.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;

bool Save(const fs::path& path, const tsc::SetDesc& desc) { return kvdisc::WriteTscFile(path, desc, "LoadingScreen"); }

tsc::SetDesc OneTexture(tsc::Image image, tsc::Format format, bool blend = false) {
    tsc::SetDesc desc;
    // The loading screen draws sprites only, so its frames are not halved: its sets draw into
    // the displayed field themselves.
    desc.bin = tsc::kFieldBin;
    tsc::TextureDesc texture;
    texture.image = std::move(image);
    texture.format = format;
    desc.textures.push_back(std::move(texture));
    desc.substances.push_back({});
    desc.substances[0].texture = 0;
    desc.substances[0].sprite = true;
    desc.substances[0].blend = blend;
    desc.materials.push_back({0, 0, {0}});
    return desc;
}

bool WriteLoadingScreen(const kvdisc::DiscBuild& build) {
    const fs::path dir = build.archiveDir / "MEDIA" / "LOADING";
    // The pictures are palettised (the city has few colours), so each fits the room the loading
    // screen has for it in the renderer's spare buffer.
    using tsc::Format;
    return Save(dir / "2LOAD.TSC", OneTexture(tsc::LoadingPicture(tsc::kFirstLoadHue), Format::T8)) &&
           Save(dir / "1LOAD.TSC", OneTexture(tsc::LoadingPicture(tsc::kMissionLoadHue), Format::T8)) &&
           Save(dir / "WLOAD.TSC", OneTexture(tsc::LoadingPicture(tsc::kNoReplayLoadHue), Format::T8)) &&
           // The strip is blended, its palette keeping the clear texels clear: the city shows round
           // its track and dot, not a black square.
           Save(dir / "LANIM.TSC", OneTexture(tsc::LoadingStrip(), Format::T8, true));
}

const kvdisc::Register kRegister("LoadingScreen", 40, WriteLoadingScreen);

} // namespace
