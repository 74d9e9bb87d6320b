// The sample disc is written by contributors, one per kind of content; each registers itself
// with a static KvDiscContributor and writes its files below the disc folder (or stages files
// for the archive) when kvmkdisc runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tsc/TscWriter.h"

namespace kvdisc {

struct DiscBuild {
    std::filesystem::path dataDir; // readable sources (data/ of the source tree)
    std::filesystem::path discDir;    // the disc folder being written
    std::filesystem::path archiveDir; // files staged here are packed into the disc's archive last
};

using ContributeFn = std::function<bool(const DiscBuild&)>;

struct Contributor {
    const char* name;
    int order; // lower runs first; the archive packer runs last
    ContributeFn fn;
};

std::vector<Contributor>& Contributors();

struct Register {
    Register(const char* name, int order, ContributeFn fn) { Contributors().push_back({name, order, std::move(fn)}); }
};

// Writes one file, making its folders; an archive name's backslashes become folder separators.
// A failure is reported on stderr under the contributor's name `who`.
bool WriteFile(std::filesystem::path path, const std::vector<uint8_t>& bytes, const char* who);
// A texture set written to `path`; a set the writer refuses is reported under `who`.
bool WriteTscFile(const std::filesystem::path& path, const tsc::SetDesc& desc, const char* who);
// A set of one blended sprite material per picture, in order, drawn into the displayed field
// (splash pictures, the subtitle font's pages).
tsc::SetDesc SpriteSet(std::vector<std::pair<tsc::Image, tsc::Format>> images);
// The same for a file named as the game names it ("Media\\cmat.dat"), staged for the archive.
bool StageFile(const DiscBuild& build, std::string gameName, const std::vector<uint8_t>& bytes, const char* who);

} // namespace kvdisc
