// Arbitrary front-end projects with their companions through kvcheck::LoadFep, the library's own
// project load. The input holds three little-endian u32 lengths, then the project file, then the
// texture file (.PST), the font file (.BKS) and the text file (TSTRINGS.TXT); each length is cut
// to what is left, and a companion of length 0xFFFFFFFF is missing. Shorter inputs are a project
// file alone.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Loaders.h"

namespace {

constexpr const char* kName = "FUZZ.FEP";
constexpr const char* kCompanions[3] = {"GRAPHICS\\FUZZ.PST", "FONTS\\FUZZ.BKS", "TEXT\\TSTRINGS.TXT"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = [] { return std::freopen("/dev/null", "w", stdout) ? 1 : 0; }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    struct Part {
        const uint8_t* at = nullptr;
        size_t size = 0;
        bool present = false;
    } fep{data, size, true}, companions[3];
    if (size >= 12) {
        uint32_t lengths[3];
        std::memcpy(lengths, data, 12);
        size_t end = size;
        for (int i = 2; i >= 0; --i) {
            if (lengths[i] == 0xFFFFFFFFu) continue;
            const size_t n = std::min<size_t>(lengths[i], end - 12);
            companions[i] = {data + end - n, n, true};
            end -= n;
        }
        fep = {data + 12, end - 12, true};
    }
    const kvcheck::FepFiles files = [&](const std::string& path, std::vector<uint8_t>& bytes) {
        const Part* part = path == kName ? &fep : nullptr;
        for (int i = 0; i < 3; ++i)
            if (path == kCompanions[i]) part = &companions[i];
        if (!part || !part->present) return false;
        bytes.assign(part->at, part->at + part->size);
        return true;
    };
    CfeProject* project = nullptr;
    std::string error;
    kvcheck::LoadFep(kName, files, &project, error);
    return 0;
}
