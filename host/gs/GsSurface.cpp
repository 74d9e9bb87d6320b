#include "GsMemory.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace hw::gs::detail {
namespace {

struct Tables {
    std::vector<uint32_t> xo, yo;
};

// The tables are made once per format and width, by whichever thread needs them first: the
// drawing threads look them up too. They are never freed (there are at most a few thousand):
// drawing queued on the worker threads may still read them while the process exits and its
// statics are destroyed.
std::mutex& TablesMutex() {
    static std::mutex& m = *new std::mutex;
    return m;
}

const Tables* TablesFor(uint32_t psm, uint32_t bw) {
    static auto& cache = *new std::map<uint32_t, std::unique_ptr<Tables>>;
    const std::lock_guard<std::mutex> lock(TablesMutex());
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

struct SwizzledTables {
    std::vector<uint32_t> xo[2], yo;
};

// Row 0 has the plain column pattern and row 2 the swapped one; y's part is taken at x = 0.
const SwizzledTables* SwizzledTablesFor(uint32_t psm, uint32_t bw) {
    static auto& cache = *new std::map<uint32_t, std::unique_ptr<SwizzledTables>>;
    const std::lock_guard<std::mutex> lock(TablesMutex());
    uint32_t key = psm << 8 | bw;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    auto t = std::make_unique<SwizzledTables>();
    for (uint32_t k = 0; k < 2; ++k) {
        t->xo[k].resize(2048);
        const uint32_t y = k * 2, origin = gslayout::PixelAddress(psm, 0, y, 0, bw);
        for (uint32_t i = 0; i < 2048; ++i) t->xo[k][i] = gslayout::PixelAddress(psm, i, y, 0, bw) - origin;
    }
    t->yo.resize(2048);
    for (uint32_t i = 0; i < 2048; ++i) t->yo[i] = gslayout::PixelAddress(psm, 0, i, 0, bw);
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

SwizzledSurface MakeSwizzledSurface(uint32_t psm, uint32_t bp, uint32_t bw) {
    const SwizzledTables* t = SwizzledTablesFor(psm, bw);
    const uint32_t units = psm == gslayout::PSMT4 ? 2 : 1; // nibbles per byte
    SwizzledSurface s;
    s.base = (bp & gslayout::kBlockMask) * gslayout::kBlockBytes * units;
    s.mask = gslayout::kLocalMemoryBytes * units - 1;
    s.xo[0] = t->xo[0].data();
    s.xo[1] = t->xo[1].data();
    s.yo = t->yo.data();
    return s;
}

MemorySpan SpanOf(const Surface& sf, int x0, int x1, int y0, int y1) {
    using namespace gslayout;
    const Geometry g = GeometryOf(sf.psm);
    const uint64_t perRow = g.pageW == 128 ? sf.bw >> 1 : sf.bw; // as BlockNumber counts pages
    const uint64_t first = uint64_t(y0 / int(g.pageH)) * perRow + uint64_t(x0 / int(g.pageW));
    const uint64_t last = uint64_t(y1 / int(g.pageH)) * perRow + uint64_t(x1 / int(g.pageW));
    const uint64_t length = (last - first + 1) * kPageBytes;
    if (length >= kLocalMemoryBytes) return {0, 0};
    return {uint32_t((sf.base + first * kPageBytes) & (kLocalMemoryBytes - 1)), length};
}

bool Apart(const MemorySpan& a, const MemorySpan& b) {
    if (a.length == 0 || b.length == 0) return false;
    // b's start measured from a's start, round the memory.
    const uint64_t from = (uint64_t(b.start) - a.start) & (gslayout::kLocalMemoryBytes - 1);
    return from >= a.length && from + b.length <= gslayout::kLocalMemoryBytes;
}

AnySurface MakeAnySurface(uint8_t* mem, uint32_t psm, uint32_t bp, uint32_t bw) {
    AnySurface s;
    s.plain = MakeSurface(mem, psm, bp, bw);
    if (psm == gslayout::PSMT8 || psm == gslayout::PSMT4) {
        s.swizzled = MakeSwizzledSurface(psm, bp, bw);
        s.isSwizzled = true;
    }
    return s;
}

} // namespace hw::gs::detail
