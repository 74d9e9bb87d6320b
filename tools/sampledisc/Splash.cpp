// The splash pictures ("MEDIA\SPLASH\LIC.TSC", "REF.TSC": 512 x 512, the loading pictures' city
// in hues of their own).
#include <cstdio>

#include "Contributor.h"
#include "tsc/LoadingPictures.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;

bool Save(const fs::path& path, const tsc::SetDesc& desc) { return kvdisc::WriteTscFile(path, desc, "Splash"); }

bool WriteSplash(const kvdisc::DiscBuild& build) {
    const fs::path media = build.archiveDir / "MEDIA";
    using tsc::Format;
    // Each file has a list of its own because the list is moved into SpriteSet and must not be
    // reused afterwards. Both hold one picture, differing only in the hue passed.
    std::vector<std::pair<tsc::Image, Format>> lic, ref;
    lic.emplace_back(tsc::LoadingPicture({200, 200, 255}), Format::T8);
    ref.emplace_back(tsc::LoadingPicture({255, 96, 200}), Format::T8);
    // REF.TSC is written only after LIC.TSC has succeeded, and either failure fails the whole
    // contributor.
    return Save(media / "SPLASH" / "LIC.TSC", kvdisc::SpriteSet(std::move(lic))) &&
           Save(media / "SPLASH" / "REF.TSC", kvdisc::SpriteSet(std::move(ref)));
}

const kvdisc::Register kRegister("Splash", 40, WriteSplash);

} // namespace
