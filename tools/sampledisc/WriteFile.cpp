/*
 * Puts finished bytes on disk and reports failures on stderr under the caller's name. StageFile
 * and WriteTscFile both end in WriteFile, which creates directories and replaces old files.
 * SpriteSet only builds a description in memory, ready for WriteTscFile to encode.
 */
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "tsc/TscWriter.h"

namespace kvdisc {

bool WriteFile(std::filesystem::path path, const std::vector<uint8_t>& bytes, const char* who) {
    std::error_code ec;
    // With ec this doesn't throw; a directory that can't be made shows up as a failed stream
    // below.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "%s: cannot write %s\n", who, path.string().c_str());
    return static_cast<bool>(out);
}

tsc::SetDesc SpriteSet(std::vector<std::pair<tsc::Image, tsc::Format>> images) {
    tsc::SetDesc desc;
    desc.bin = tsc::kFieldBin;
    for (auto& [image, format] : images) {
        // Taken before the push, so texture, substance and material share one index: the third
        // picture gets 2 in all three.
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

bool WriteTscFile(const std::filesystem::path& path, const tsc::SetDesc& desc, const char* who) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!tsc::WriteTsc(desc, bytes, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", who, path.string().c_str(), error.c_str());
        return false;
    }
    return WriteFile(path, bytes, who);
}

bool StageFile(const DiscBuild& build, std::string gameName, const std::vector<uint8_t>& bytes, const char* who) {
    // "Media\\Props.arc" becomes Media/Props.arc under archiveDir. The name must be relative, as
    // an absolute one would replace archiveDir in the join.
    for (char& c : gameName)
        if (c == '\\') c = '/';
    return WriteFile(build.archiveDir / gameName, bytes, who);
}

} // namespace kvdisc
