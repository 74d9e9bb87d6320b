// Drawing on worker threads. The window's rows are cut into bands of 32; band b is drawn by
// worker b % n, which takes the queued primitives in order and draws each one's rows of its bands
// (the primitive with its scissor narrowed to the band). Every band's pixels are therefore drawn
// in primitive order, as on one thread, and the result is the same if no two bands' work reaches
// the same memory. Before queueing a primitive the game's thread checks that, block by block:
// what a band part writes (frame, depth) no other band's queued part writes or reads, and what
// it reads (texels) no other band's queued part writes. Where that fails it waits for the queue
// to empty and checks again; a primitive whose own bands meet is drawn on the game's thread.
//
// The game's thread also waits for the queue before it reads local memory, before a transfer
// writes blocks the queue touches, and before a CLUT load reads blocks the queue writes. The
// virtual clock never sees the workers: they only draw.
#include "GsDraw.h"
#include "GsThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hw::gs::detail {
namespace {

using namespace gslayout;

constexpr int kBandShift = 5;              // bands of 32 rows: whole blocks in every format
constexpr int kBands = 2048 >> kBandShift; // 64
static_assert(kBands <= 64, "a block's reading bands are the bits of 64");
constexpr size_t kRing = 512;              // queued primitives
constexpr size_t kPublishEvery = 8;        // primitives queued before the workers are woken
constexpr int kMaxThreads = 8;
constexpr int kSpins = 2000; // pauses (about 50 microseconds) before a thread sleeps

using Clut = std::array<uint16_t, 512>;

struct Command {
    Draw d;
    Vertex v[3];
    int y0, y1; // the rows it may touch
    std::shared_ptr<const Clut> clut;
};

// The rectangle of pixels a primitive may touch inside the scissor; empty when x0 > x1.
struct Area {
    int x0, x1, y0, y1;
};

Area AreaOf(const Draw& d, const Vertex* q) {
    auto clip = [&](int x0, int x1, int y0, int y1) {
        return Area{std::max(x0, d.sx0), std::min(x1, d.sx1), std::max(y0, d.sy0), std::min(y1, d.sy1)};
    };
    switch (d.type) {
    case 0: {
        const int px = (q[0].x + 8) >> 4, py = (q[0].y + 8) >> 4;
        return clip(px, px, py, py);
    }
    case 1: case 2: {
        // Lines step between their ends' pixels.
        const int ax = (q[0].x + 8) >> 4, bx = (q[1].x + 8) >> 4, ay = (q[0].y + 8) >> 4, by = (q[1].y + 8) >> 4;
        return clip(std::min(ax, bx) - 1, std::max(ax, bx) + 1, std::min(ay, by) - 1, std::max(ay, by) + 1);
    }
    case 3: case 4: case 5: {
        const int minx = std::min({q[0].x, q[1].x, q[2].x}), maxx = std::max({q[0].x, q[1].x, q[2].x});
        const int miny = std::min({q[0].y, q[1].y, q[2].y}), maxy = std::max({q[0].y, q[1].y, q[2].y});
        return clip(CeilDiv16(minx), maxx >> 4, CeilDiv16(miny), maxy >> 4);
    }
    case 6: {
        const SpriteGeometry g = SpriteGeometryOf(d, q[0], q[1]);
        return {g.px0, g.px1, g.py0, g.py1};
    }
    default: return {0, -1, 0, -1};
    }
}

// Calls f(block) for each block of a buffer's rectangle (whole blocks, some more than once).
template <class F>
void ForBlocks(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1, F f) {
    const Geometry g = GeometryOf(psm);
    const int bx = int(g.blockW), by = int(g.blockH);
    for (int y = y0 & ~(by - 1); y <= y1; y += by)
        for (int x = x0 & ~(bx - 1); x <= x1; x += bx) f(BlockNumber(psm, uint32_t(x), uint32_t(y), bp, bw));
}

// A texture level's texels, [x0, x1] x [y0, y1].
struct TexelArea {
    int level, x0, x1, y0, y1;
};

// The texels a primitive's rows y0..y1 may read, one area per level; false when they cannot be
// told (the caller then draws it alone).
bool TexelsRead(const Draw& d, const Vertex* q, int y0, int y1, std::vector<TexelArea>& out) {
    out.clear();
    if (!d.tme) return true;
    auto whole = [&](int level) {
        out.push_back({level, 0, int(d.levels[level].w) - 1, 0, int(d.levels[level].h) - 1});
    };
    if (d.type != 6) {
        // Triangles, lines and points: every level they may sample, whole.
        for (int l = 0; l <= d.mxl; ++l) whole(l);
        return true;
    }
    const SpriteGeometry g = SpriteGeometryOf(d, q[0], q[1]);
    const Lod lod = ResolveLod(d, q[1].q);
    const int64_t ua = CoordinateAt(g.u0, g.u1, g.x0, g.x1, g.px0), ub = CoordinateAt(g.u0, g.u1, g.x0, g.x1, g.px1);
    const int64_t va = CoordinateAt(g.v0, g.v1, g.y0, g.y1, y0), vb = CoordinateAt(g.v0, g.v1, g.y0, g.y1, y1);
    // Bilinear filtering reads the texel after each one, but with no weight where every pixel
    // samples at a texel centre: a coordinate stepping whole texels from a centre.
    auto centred = [](int64_t c0, int64_t c1, int32_t e0, int32_t e1, int p) {
        const int64_t step = CoordinateAt(c0, c1, e0, e1, p + 1) - CoordinateAt(c0, c1, e0, e1, p);
        return e1 > e0 && ((c1 - c0) * 16) % (e1 - e0) == 0 && step % 16 == 0 && ((CoordinateAt(c0, c1, e0, e1, p) - 8) & 15) == 0;
    };
    const bool uCentred = centred(g.u0, g.u1, g.x0, g.x1, g.px0), vCentred = centred(g.v0, g.v1, g.y0, g.y1, y0);
    for (int l = lod.level; l <= lod.level + (lod.blend >= 0 ? 1 : 0) && l <= 6; ++l) {
        const int w = int(d.levels[l].w), h = int(d.levels[l].h), c = lod.linear ? 8 : 0;
        auto texel = [&](int64_t t) { return ((t >> l) - c) >> 4; };
        const int nextX = lod.linear && !(l == 0 && uCentred) ? 1 : 0, nextY = lod.linear && !(l == 0 && vCentred) ? 1 : 0;
        int tx0 = int(std::min(texel(ua), texel(ub))), tx1 = int(std::max(texel(ua), texel(ub))) + nextX;
        int ty0 = int(std::min(texel(va), texel(vb))), ty1 = int(std::max(texel(va), texel(vb))) + nextY;
        // Wrapping, clamping and region modes keep texels inside the level; beyond its edges
        // the sampler may read any of them.
        if (d.wms >= 2 || d.wmt >= 2 || tx0 < 0 || ty0 < 0 || tx1 >= w || ty1 >= h) whole(l);
        else out.push_back({l, tx0, tx1, ty0, ty1});
    }
    return true;
}

// Who touches each block of memory in the queued work: the band writing it, the bands reading it.
class Claims {
public:
    Claims() : m_writer(kBlockMask + 1, -1), m_readers(kBlockMask + 1, 0) {}

    // Claims a primitive's band parts; false (claiming nothing) where a part meets another band's.
    bool Claim(const Draw& d, const Vertex* q, const Area& a) {
        const size_t mark = m_touched.size();
        const bool z = (d.zte && d.ztst >= 2) || !d.zmsk;
        for (int b = a.y0 >> kBandShift; b <= a.y1 >> kBandShift; ++b) {
            const int y0 = std::max(a.y0, b << kBandShift), y1 = std::min(a.y1, ((b + 1) << kBandShift) - 1);
            bool ok = true;
            auto write = [&](uint32_t block) { ok = ok && Write(block, b); };
            auto read = [&](uint32_t block) { ok = ok && Read(block, b); };
            ForBlocks(d.fpsm, d.fbp, d.fbw, a.x0, a.x1, y0, y1, write);
            if (z) ForBlocks(d.zpsm, d.zbp, d.fbw, a.x0, a.x1, y0, y1, write);
            TexelsRead(d, q, y0, y1, m_texels);
            for (const TexelArea& t : m_texels)
                ForBlocks(d.tpsm, d.levels[t.level].tbp, d.levels[t.level].tbw, t.x0, t.x1, t.y0, t.y1, read);
            if (!ok) {
                Undo(mark);
                return false;
            }
        }
        return true;
    }

    // Whether queued work writes any block of a buffer's rectangle, or (written) reads any.
    bool Touches(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1, bool written) const {
        bool hit = false;
        ForBlocks(psm, bp, bw, x0, x1, y0, y1, [&](uint32_t b) {
            hit = hit || m_writer[b] >= 0 || (written && m_readers[b] != 0);
        });
        return hit;
    }

    void Clear() { Undo(0); }

private:
    struct Touch {
        uint32_t block;
        int8_t writer;
        uint64_t readers;
    };

    bool Write(uint32_t block, int band) {
        const uint64_t others = m_readers[block] & ~(uint64_t(1) << band);
        if ((m_writer[block] >= 0 && m_writer[block] != band) || others) return false;
        if (m_writer[block] != band) Remember(block);
        m_writer[block] = int8_t(band);
        return true;
    }
    bool Read(uint32_t block, int band) {
        if (m_writer[block] >= 0 && m_writer[block] != band) return false;
        const uint64_t bit = uint64_t(1) << band;
        if (!(m_readers[block] & bit)) Remember(block);
        m_readers[block] |= bit;
        return true;
    }
    void Remember(uint32_t block) { m_touched.push_back({block, m_writer[block], m_readers[block]}); }
    // Puts back every block touched since mark, latest first.
    void Undo(size_t mark) {
        while (m_touched.size() > mark) {
            const Touch& t = m_touched.back();
            m_writer[t.block] = t.writer;
            m_readers[t.block] = t.readers;
            m_touched.pop_back();
        }
    }

    std::vector<int8_t> m_writer;
    std::vector<uint64_t> m_readers;
    std::vector<Touch> m_touched;
    std::vector<TexelArea> m_texels;
};

class Workers {
public:
    ~Workers() { Stop(); }

    void SetCount(int n) {
        n = std::clamp(n, 1, kMaxThreads);
        if (n == m_wanted) return;
        Stop();
        m_wanted = n;
    }
    int Count() const { return m_wanted; }
    bool Active() const { return m_wanted > 1; }

    void Submit(GsState& s, const Draw& d, const Vertex* q) {
        const Area a = AreaOf(d, q);
        if (a.x0 > a.x1 || a.y0 > a.y1) return;
        // A transfer in progress writes memory the workers cannot see yet.
        if (s.trxDir == 0 || !m_claims.Claim(d, q, a)) {
            Join(s);
            if (s.trxDir == 0 || !m_claims.Claim(d, q, a)) {
                DrawPrimitive(d, q);
                return;
            }
        }
        Start();
        // Wait for a free slot: every worker past the primitive queued kRing ago.
        if (m_queued - Slowest() >= kRing) {
            Publish();
            WaitUntil([&] { return m_queued - Slowest() < kRing; });
        }
        Command& c = m_ring[m_queued % kRing];
        c.d = d;
        c.v[0] = q[0];
        c.v[1] = q[1];
        c.v[2] = q[2];
        c.y0 = a.y0;
        c.y1 = a.y1;
        c.clut.reset();
        if (d.tme) {
            if (!m_clut || s.clutVersion != m_clutVersion) {
                m_clut = std::make_shared<const Clut>(s.clut);
                m_clutVersion = s.clutVersion;
            }
            c.clut = m_clut;
        }
        ++m_queued;
        if (m_queued - m_published >= kPublishEvery || int64_t(a.x1 - a.x0 + 1) * (a.y1 - a.y0 + 1) >= 4096) Publish();
    }

    // Waits for everything queued, and counts its pixels.
    void Join(GsState& s) {
        if (m_threads.empty()) return;
        Publish();
        WaitUntil([&] { return Slowest() == m_queued; });
        for (auto& w : m_state) {
            s.pixelsWritten += w->pixels;
            w->pixels = 0;
        }
        m_claims.Clear();
    }

    const Claims& QueuedClaims() const { return m_claims; }

private:
    struct WorkerState {
        std::atomic<size_t> done{0};
        uint64_t pixels = 0;
    };

    size_t Slowest() const {
        size_t least = m_queued;
        for (const auto& w : m_state) least = std::min(least, w->done.load(std::memory_order_acquire));
        return least;
    }

    // Makes the queued primitives visible to the workers, waking those asleep. A worker counts
    // itself asleep before it looks at the queue a last time, and the queue is published before
    // the sleepers are counted, so no publication goes unseen.
    void Publish() {
        if (m_published == m_queued) return;
        m_published = m_queued;
        m_visible.store(m_queued);
        if (m_sleepers.load() > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work.notify_all();
        }
    }

    // The game's thread waits for the workers: a while spinning, then asleep.
    template <class Done>
    void WaitUntil(Done done) {
        for (int i = 0; i < kSpins; ++i) {
            if (done()) return;
            Pause();
        }
        m_gameWaiting.store(true);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_doneChanged.wait(lock, done);
        m_gameWaiting.store(false);
    }

    static void Pause() {
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }

    void Start() {
        if (!m_threads.empty()) return;
        m_ring.resize(kRing);
        m_stop = false;
        m_queued = m_published = 0;
        m_visible.store(0);
        m_state.clear();
        for (int i = 0; i < m_wanted; ++i) m_state.push_back(std::make_unique<WorkerState>());
        for (int i = 0; i < m_wanted; ++i) m_threads.emplace_back([this, i] { Run(i); });
    }

    void Stop() {
        if (m_threads.empty()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        for (auto& t : m_threads) t.join();
        m_threads.clear();
    }

    void Run(int index) {
        WorkerState& me = *m_state[size_t(index)];
        size_t next = 0;
        for (;;) {
            size_t visible = m_visible.load();
            for (int i = 0; i < kSpins && visible == next; ++i) {
                Pause();
                visible = m_visible.load();
            }
            if (visible == next) {
                m_sleepers.fetch_add(1);
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [&] { return m_stop || m_visible.load() != next; });
                m_sleepers.fetch_sub(1);
                visible = m_visible.load();
                if (visible == next) return; // stopped with nothing left
            }
            for (; next < visible; ++next) DrawBands(m_ring[next % kRing], index, me);
            me.done.store(next);
            if (m_gameWaiting.load()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_doneChanged.notify_all();
            }
        }
    }

    // This worker's bands of a queued primitive.
    void DrawBands(const Command& c, int index, WorkerState& me) {
        const int n = m_wanted;
        for (int b = c.y0 >> kBandShift; b <= c.y1 >> kBandShift; ++b) {
            if (b % n != index) continue;
            Draw d = c.d;
            d.sy0 = std::max(d.sy0, b << kBandShift);
            d.sy1 = std::min(d.sy1, ((b + 1) << kBandShift) - 1);
            d.pixels = &me.pixels;
            if (c.clut) d.clut = c.clut->data();
            DrawPrimitive(d, c.v);
        }
    }

    int m_wanted = 1;
    std::vector<std::thread> m_threads;
    std::vector<std::unique_ptr<WorkerState>> m_state;
    std::vector<Command> m_ring;
    size_t m_queued = 0, m_published = 0;
    std::atomic<size_t> m_visible{0};
    std::atomic<int> m_sleepers{0};
    std::atomic<bool> m_gameWaiting{false};
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_work, m_doneChanged;
    Claims m_claims;
    std::shared_ptr<const Clut> m_clut;
    uint64_t m_clutVersion = 0;
};

Workers& TheWorkers() {
    State(); // the state outlives the workers, which may still be drawing into its memory
    static Workers w;
    return w;
}

} // namespace

bool DrawingOnWorkers() { return TheWorkers().Active(); }

void Submit(GsState& s, const Draw& d, const Vertex* q) { TheWorkers().Submit(s, d, q); }

void JoinDrawing(GsState& s) { TheWorkers().Join(s); }

void JoinDrawingTouching(GsState& s, uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1,
                         bool written) {
    Workers& w = TheWorkers();
    if (w.Active() && w.QueuedClaims().Touches(psm, bp, bw, x0, x1, y0, y1, written)) w.Join(s);
}

} // namespace hw::gs::detail

namespace hw::gs {

void SetDrawingThreads(int n) {
    detail::JoinDrawing(detail::State());
    detail::TheWorkers().SetCount(n);
}

int DrawingThreads() { return detail::TheWorkers().Count(); }

} // namespace hw::gs
