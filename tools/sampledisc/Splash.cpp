// The splash pictures ("MEDIA\SPLASH\LIC.TSC", "REF.TSC": 512 x 512 gradients in hues of their
// own, drawn as the loading pictures are).
#include <cstdio>

#include "Contributor.h"
#include "tsc/LoadingPictures.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;

bool Save(const fs::path& path, const tsc::SetDesc& desc) { return kvdisc::WriteTscFile(path, desc, "Splash"); }

// One sprite material per texture, in order.
tsc::SetDesc Sprites(std::vector<std::pair<tsc::Image, tsc::Format>> images) {
    tsc::SetDesc desc;
    desc.bin = tsc::kFieldBin;
    for (auto& [image, format] : images) {
        const int i = static_cast<int>(desc.textures.size());
        tsc::TextureDesc texture;
        texture.image = std::move(image);
        texture.format = format;
        desc.textures.push_back(std::move(texture));
        tsc::SubstanceDesc substance;
        substance.texture = i;
        substance.sprite = true;
        substance.blend = true;
        desc.substances.push_back(substance);
        desc.materials.push_back({0, 0, {static_cast<uint32_t>(i)}});
    }
    return desc;
}

bool WriteSplash(const kvdisc::DiscBuild& build) {
    const fs::path media = build.archiveDir / "MEDIA";
    using tsc::Format;
    std::vector<std::pair<tsc::Image, Format>> lic, ref;
    lic.emplace_back(tsc::LoadingPicture({200, 200, 255}), Format::T8);
    ref.emplace_back(tsc::LoadingPicture({255, 96, 200}), Format::T8);
    return Save(media / "SPLASH" / "LIC.TSC", Sprites(std::move(lic))) &&
           Save(media / "SPLASH" / "REF.TSC", Sprites(std::move(ref)));
}

const kvdisc::Register kRegister("Splash", 40, WriteSplash);

} // namespace
