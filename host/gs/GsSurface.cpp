#include "GsMemory.h"

#include <map>
#include <memory>
#include <vector>

namespace hw::gs::detail {
namespace {

struct Tables {
    std::vector<uint32_t> xo, yo;
};

const Tables* TablesFor(uint32_t psm, uint32_t bw) {
    static std::map<uint32_t, std::unique_ptr<Tables>> cache;
    uint32_t key = psm << 8 | bw;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    auto t = std::make_unique<Tables>();
    t->xo.resize(2048);
    t->yo.resize(2048);
    // The origin's address is in both parts; the y table takes it out again.
    uint32_t origin = gslayout::PixelAddress(psm, 0, 0, 0, bw);
    for (uint32_t i = 0; i < 2048; ++i) {
        t->xo[i] = gslayout::PixelAddress(psm, i, 0, 0, bw);
        t->yo[i] = gslayout::PixelAddress(psm, 0, i, 0, bw) - origin;
    }
    return cache.emplace(key, std::move(t)).first->second.get();
}

} // namespace

Surface MakeSurface(uint8_t* mem, uint32_t psm, uint32_t bp, uint32_t bw) {
    Surface s;
    s.mem = mem;
    s.psm = psm;
    s.bp = bp;
    s.bw = bw;
    s.base = (bp & gslayout::kBlockMask) * gslayout::kBlockBytes;
    if (psm != gslayout::PSMT8 && psm != gslayout::PSMT4 && gslayout::IsKnownPsm(psm)) {
        const Tables* t = TablesFor(psm, bw);
        s.xo = t->xo.data();
        s.yo = t->yo.data();
    }
    return s;
}

} // namespace hw::gs::detail
