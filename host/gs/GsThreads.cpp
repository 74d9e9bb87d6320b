// Drawing on worker threads. The window's rows are cut into bands of 32, a page of the 32- and
// 24-bit frame and depth formats, so that no two workers write into one page of them (with bands
// of 16 rows two workers took turns every 2 KB of each page, and the drawing took a quarter more
// CPU time and ran slower than with whole pages). Each band is drawn by one worker (band b by
// worker b % n, or for up to four workers pairs of bands: see ShareBands), which takes the queued
// primitives in order and draws each one's rows of its bands (the primitive with its scissor
// narrowed to each run of its neighbouring bands). Every worker's pixels are therefore drawn in
// primitive order, as on one thread, and the result is the same if no two workers' parts reach
// the same memory.
// Before queueing a primitive the game's thread checks that, page by page where a part covers
// whole pages and block by block elsewhere: what a part writes (frame, depth) no other worker's
// queued part writes or reads, and what it reads (texels) no other worker's queued part writes.
// A sprite whose bands meet (a pass that reads rows of its own target below those it writes) is
// cut in slices of columns instead, one per worker. Where that fails the game's thread starts a
// new segment of claims: there a part may meet what other workers' parts claimed in earlier
// segments, and the command then names, for each worker, the other workers it waits for and the
// queue position (an earlier segment's end) each must have passed. A worker publishes its
// position after every command, and waits only for those it depends on: the others go on (with
// one barrier where every worker waited for all, the first of them there waited for the last).
// The game's thread itself goes on queueing. A primitive whose own parts meet is drawn on the
// game's thread once the queue is empty.
//
// The game's thread waits for the queue before it reads local memory. A host-to-local transfer
// into blocks the queue touches goes into the queue instead: its image data is kept, and one
// worker writes it there, claimed like a primitive's parts (textures are sent into blocks that
// the frame's earlier models still read, dozens of times a frame, and the game's thread waited
// for each). Before a CLUT load reads blocks the queue writes, and before another transfer
// reads or writes them, it waits only for the workers to pass the end of the last segment
// touching them, or for the whole queue where that is the segment still being queued.
// A CLUT's colours sent into blocks the queue touches are queued too, and the game's thread keeps
// the pixels it sent: a CLUT load reading only those, with nothing queued since writing their
// blocks, takes them from there and waits for nothing. (A play frame's passes draw into the
// blocks its next CLUTs are sent to, and the first CLUT load of each frame waited for the whole
// of the last frame's drawing, some 700 waits of 1 to 7 ms in the driven run.)
// The virtual clock never sees the workers: they only draw.
#include "GsAdaptation.h"
#include "GsDraw.h"
#include "GsDrawingStats.h"
#include "GsThreads.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace hw::gs::detail {
namespace {

using namespace gslayout;

constexpr int kBandShift = 5;              // bands of 32 rows: whole pages of 32-bit formats
constexpr int kBands = 2048 >> kBandShift; // 64
// Queued primitives. A frame queues thousands: with 512 the game's thread found the ring full
// about four times a frame and slept until the workers had drawn it down, when it could have gone
// on with the frame's work. A command is 320 bytes: 4,096 of them were 1.3 MB, a sixth of what
// the workers added to the program's memory.
constexpr size_t kRing = 2048;
// Workers asleep with parts in what is published are woken at once. Workers no longer spin for
// work (with seven of them the spins cost more CPU time than the drawing they saved), so one
// woken only every 64 primitives, as when they spun first, waited idle for most of them: four
// workers drew a play frame in 2.6 ms instead of 1.7.
constexpr size_t kWakeEvery = 8;           // primitives queued before sleeping workers are woken,
constexpr int64_t kWakeArea = 1 << 18;     // or pixels of their rectangles (a whole pass is 327,680)
constexpr size_t kPublishEvery = 8;        // primitives queued before they are published
constexpr int kMaxThreads = 8; // a block's reading workers are the bits of a byte
// Queued primitives' decoded states (SharedDraw) kept at once, most of a kilobyte each; the
// new-career run's frames needed at most 267.
constexpr size_t kSharedMost = 256;
// A queued transfer's image data goes into the queue in pieces of at most this many bytes, and the
// game's thread keeps at most kTransferBytesQueued of them that the workers have not written yet
// (3 MiB of them were the largest part of the workers' memory at its peak).
constexpr size_t kTransferPiece = size_t(256) << 10;
constexpr size_t kTransferBytesQueued = size_t(1) << 20;
// How long the game's thread, waiting for the workers, spins before it sleeps (workers never spin:
// they sleep at once, on a futex of their own): about what sleeping and being woken cost (a
// system call on each side, and the sleeper's way back onto a core, tens of microseconds here),
// so that a wait no longer than that costs no system call, and a longer one no more than twice
// its length in CPU. It is a time, not a count of pauses: a pause lasts from a few cycles to over
// a hundred from one processor to another (2,000 of them were 0.2 ms on this machine's).
constexpr auto kSpinTime = std::chrono::microseconds(20);

using Clut = std::array<uint16_t, 512>;

// Why the game's thread waits for the queue (counted in DrawingStats).
enum class JoinCause { Overlap, Transfer, Touching, Read };

// The rectangle of pixels a primitive may touch inside the scissor; empty when x0 > x1.
struct Area {
    int x0, x1, y0, y1;
};

// A queued host-to-local transfer's image data: the cursor where it starts, then its bytes in
// pieces of one pixel size each.
struct QueuedTransfer {
    TransferCursor start;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, size_t>> pieces; // bits, bytes
};

// Every worker passes every command, and most have no part in most of them: what it reads of
// each comes first, in one cache line, which the game's thread wrote. Spread over the whole of a
// command (five lines), each worker took three or four of them from the game thread's cache for
// every command, thousands a frame.
struct alignas(64) Command {
    uint8_t drawers; // the workers with a part in it, a bit each
    bool waits; // a worker's part meets other workers' parts of earlier segments: see waitFor
    // For each worker, the workers it waits for before drawing its part, and for each of those
    // the position it must have passed (waitEnd). Set only where `waits`.
    std::array<uint8_t, kMaxThreads> waitFor;
    int x0, x1, y0, y1; // the pixels it may touch
    int sliceX0, sliceW; // cut in columns: slice k is [sliceX0 + k * sliceW, + sliceW); 0 wide: in bands
    int sliceFirst;      // the worker of slice 0; slice k is worker (sliceFirst + k) % n's
    int owner;
    // What only the workers with a part read.
    const Draw* d; // the registers' decoded state, shared by the primitives queued with it
    uint64_t drawSerial; // which state d holds: the same shared state is reused for others later
    Vertex v[3];
    std::shared_ptr<const Clut> clut;
    std::shared_ptr<const QueuedTransfer> transfer; // no primitive: worker `owner` writes the transfer
    std::array<size_t, kMaxThreads> waitEnd;
};
static_assert(offsetof(Command, owner) + sizeof(int) <= 64, "what every worker reads lies in one cache line");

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

// Calls f(block) for each block of a buffer's rectangle (whole blocks, some more than once) until
// f returns false; returns whether it never did.
template <class F>
bool ForBlocks(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1, F f) {
    const Geometry g = GeometryOf(psm);
    const int bx = int(g.blockW), by = int(g.blockH), perPage = int(g.pageW) / bx; // at most 8
    // A block a page to the right of another is the next page's block in the same place: only
    // the first page's blocks of a row are looked up.
    uint32_t first[8];
    for (int y = y0 & ~(by - 1); y <= y1; y += by) {
        int k = 0;
        uint32_t pageOffset = 0; // blocks to the k-th block's page from the first page
        for (int x = x0 & ~(bx - 1); x <= x1; x += bx) {
            uint32_t block;
            if (pageOffset == 0) block = first[k] = BlockNumber(psm, uint32_t(x), uint32_t(y), bp, bw);
            else block = (first[k] + pageOffset) & kBlockMask;
            if (!f(block)) return false;
            if (++k == perPage) {
                k = 0;
                pageOffset += kBlocksPerPage;
            }
        }
    }
    return true;
}

// A texture level's texels, [x0, x1] x [y0, y1].
struct TexelArea {
    int level, x0, x1, y0, y1;
};

// The texels the pixels `part` of a primitive may read, one area per level.
void TexelsRead(const Draw& d, const Vertex* q, const Area& part, std::vector<TexelArea>& out) {
    out.clear();
    if (!d.tme) return;
    auto whole = [&](int level) {
        out.push_back({level, 0, int(d.levels[level].w) - 1, 0, int(d.levels[level].h) - 1});
    };
    if (d.type != 6) {
        // Triangles, lines and points: every level they may sample, whole.
        for (int l = 0; l <= d.mxl; ++l) whole(l);
        return;
    }
    const SpriteGeometry g = SpriteGeometryOf(d, q[0], q[1]);
    const Lod lod = ResolveLod(d, q[1].q);
    const int x0 = part.x0, x1 = part.x1, y0 = part.y0, y1 = part.y1;
    const int64_t ua = CoordinateAt(g.u0, g.u1, g.x0, g.x1, x0), ub = CoordinateAt(g.u0, g.u1, g.x0, g.x1, x1);
    const int64_t va = CoordinateAt(g.v0, g.v1, g.y0, g.y1, y0), vb = CoordinateAt(g.v0, g.v1, g.y0, g.y1, y1);
    // Bilinear filtering reads the texel after each one, but with no weight where every pixel
    // samples at a texel centre: a coordinate stepping whole texels from a centre.
    auto centred = [](int64_t c0, int64_t c1, int32_t e0, int32_t e1, int p) {
        const int64_t step = CoordinateAt(c0, c1, e0, e1, p + 1) - CoordinateAt(c0, c1, e0, e1, p);
        return e1 > e0 && ((c1 - c0) * 16) % (e1 - e0) == 0 && step % 16 == 0 && ((CoordinateAt(c0, c1, e0, e1, p) - 8) & 15) == 0;
    };
    const bool uCentred = centred(g.u0, g.u1, g.x0, g.x1, x0), vCentred = centred(g.v0, g.v1, g.y0, g.y1, y0);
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
}

// A rectangle of one buffer, [x0, x1] x [y0, y1], that a part writes or reads.
struct Region {
    uint32_t psm, bp, bw;
    int x0, x1, y0, y1;
    bool written;
    bool operator==(const Region&) const = default;
};

// Blocks [first, first + count) of memory, wrapping at its end.
struct BlockSpan {
    uint32_t first, count;
    bool Meets(const BlockSpan& o) const {
        constexpr uint32_t kAll = kBlockMask + 1;
        return count >= kAll || o.count >= kAll || ((o.first - first) & kBlockMask) < count ||
               ((first - o.first) & kBlockMask) < o.count;
    }
};

// The blocks from the first to the last page a buffer's rectangle touches: more than its own
// where it is narrower than the buffer, but found with a few divisions.
BlockSpan SpanOfRows(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1) {
    const Geometry g = GeometryOf(psm);
    const uint64_t perRow = g.pageW == 128 ? bw >> 1 : bw;
    const uint64_t first = uint64_t(y0) / g.pageH * perRow + uint64_t(x0) / g.pageW;
    const uint64_t last = uint64_t(y1) / g.pageH * perRow + uint64_t(x1) / g.pageW;
    const uint64_t count = (last - first + 1) * kBlocksPerPage;
    return {uint32_t((bp + first * kBlocksPerPage) & kBlockMask), uint32_t(std::min<uint64_t>(count, kBlockMask + 1))};
}

// The pixels a queued CLUT-sized transfer sent, kept on the game's thread until queued work
// writes their blocks again or the queue empties: a CLUT load reading them takes them from here
// instead of waiting for a worker to write them (see QueuedTransferPixels).
struct SentPixels {
    uint32_t psm, bp, bw;
    int x0, y0, w, h;
    BlockSpan blocks;
    std::array<uint32_t, 256> values; // row by row
};

// The part of a primitive one worker draws: its pixels, and the rectangle its frame and depth
// writes are claimed as. A band's part claims the band's whole rows inside the scissor, which
// hold those of every later primitive drawn there too.
struct Part {
    int owner;  // the worker
    int band;   // the band whose regions it keeps, or -1 to keep none
    Area pixels;
    Area writes;
};

// Who touches each block of memory in the queued work: the worker writing it, the workers
// reading it. A worker draws its parts in queue order, so only different workers' parts must
// keep apart.
class Claims {
public:
    // The claims of every block and page (half a megabyte), made when there are workers: drawing
    // on the game's thread claims nothing.
    void Allocate() {
        if (!m_blocks.empty()) return;
        m_blocks.resize(kBlockMask + 1);
        m_pages.resize((kBlockMask + 1) / kBlocksPerPage);
    }

    // Claims a primitive's parts; false (claiming nothing) where a part meets another worker's.
    //
    // Frame and depth rows a band has claimed, and the texture levels a triangle reads whole,
    // are the same for most primitives of a frame: a band keeps them while the queue lasts and
    // finds them there, instead of claiming them block by block for every primitive.
    bool Claim(const Draw& d, const Vertex* q, const Part* parts, int count) {
        ForgetWaits();
        m_undoCount = m_pageUndoCount = 0;
        m_added.clear();
        const bool segmentAny = m_segmentAny;
        const bool z = (d.zte && d.ztst >= 2) || !d.zmsk;
        for (int i = 0; i < count; ++i) {
            const Part& p = parts[i];
            const Area& w = p.writes;
            // A band holds what every primitive of the registers' version claims but a sprite's
            // texels once it has claimed one.
            const bool held = p.band >= 0 && d.version != 0 && m_bandVersion[size_t(p.band)] == d.version;
            if (held && d.type != 6) continue;
            bool ok = held || ClaimRegion(p, {d.fpsm, d.fbp, d.fbw, w.x0, w.x1, w.y0, w.y1, true}, true);
            if (ok && z && !held) ok = ClaimRegion(p, {d.zpsm, d.zbp, d.fbw, w.x0, w.x1, w.y0, w.y1, true}, true);
            if (ok && d.tme) {
                TexelsRead(d, q, p.pixels, m_texels);
                for (const TexelArea& t : m_texels) {
                    const TexLevel& l = d.levels[t.level];
                    ok = ok && ClaimRegion(p, {d.tpsm, l.tbp, l.tbw, t.x0, t.x1, t.y0, t.y1, false}, d.type != 6);
                }
            }
            if (!ok) {
                Undo();
                m_segmentAny = segmentAny;
                return false;
            }
        }
        for (const auto& [band, region] : m_added) RegionsOf(band, region.written).Add(region);
        for (int i = 0; i < count; ++i)
            if (parts[i].band >= 0) m_bandVersion[size_t(parts[i].band)] = d.version;
        return true;
    }

    // Claims a queued transfer's rectangle for the worker writing it; false (claiming nothing)
    // where it meets another worker's queued part.
    bool ClaimTransfer(const Region& r, int worker) {
        ForgetWaits();
        m_undoCount = m_pageUndoCount = 0;
        const bool segmentAny = m_segmentAny;
        if (ClaimRegion(Part{worker, -1, {}, {}}, r, false)) return true;
        Undo();
        m_segmentAny = segmentAny;
        return false;
    }

    // Whether queued work writes any block of a buffer's rectangle, or (written) reads any: work
    // of every segment since the queue was last empty, since earlier segments may still be drawn.
    // `until` is what the caller must wait for: the queue's position where the latest segment
    // touching it ended, or kWholeQueue where that is the current segment.
    static constexpr size_t kWholeQueue = ~size_t(0);
    bool Touches(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1, bool written,
                 size_t& until) const {
        until = 0;
        if (!m_any) return false;
        bool hit = false;
        auto meets = [&](uint8_t how) { return (how & kTouchWritten) || (written && how != 0); };
        // A block is touched through its own claims or its page's.
        auto touched = [&](const auto& c) {
            if (c.touchStamp != m_queueEpoch || !meets(c.touched)) return;
            hit = true;
            until = std::max(until, SegmentEnd(c.stamp));
        };
        // A whole page's blocks are looked at only where one of them was touched.
        auto page = [&](uint32_t index) {
            const Page& p = m_pages[index];
            touched(p);
            if (p.blockTouchStamp == m_queueEpoch && meets(p.blockTouched))
                for (uint32_t k = 0; k < kBlocksPerPage; ++k) touched(m_blocks[index * kBlocksPerPage + k]);
            return until != kWholeQueue;
        };
        auto block = [&](uint32_t index) {
            touched(m_blocks[index]);
            touched(m_pages[index / kBlocksPerPage]);
            return until != kWholeQueue;
        };
        ForPagesAndBlocks(Region{psm, bp, bw, x0, x1, y0, y1, written}, page, block);
        return hit;
    }

    // Where the segment of a stamp ended: the queue's position of the next one's first command; 0
    // for one every worker has passed.
    size_t SegmentEnd(uint64_t stamp) const {
        if (stamp == m_epoch) return kWholeQueue;
        if (m_segmentEnds.empty() || stamp < m_segmentEnds.front().first) return 0;
        // Stamps are given in turn, and listed in turn.
        const uint64_t at = stamp - m_segmentEnds.front().first;
        if (at >= m_segmentEnds.size()) return kWholeQueue; // never: every ended segment is listed until passed
        return m_segmentEnds[size_t(at)].second;
    }

    // Forgets the segments every worker has passed (`done` commands).
    void Passed(size_t done) {
        m_passed = std::max(m_passed, done);
        while (!m_segmentEnds.empty() && m_segmentEnds.front().second <= done) m_segmentEnds.pop_front();
    }

    // What the last successful claim's parts wait for: for each worker, the other workers it
    // waits for (a bit each), and for each of those the queue position it must have passed.
    struct Waits {
        std::array<uint8_t, kMaxThreads> waitFor{};
        std::array<size_t, kMaxThreads> end{};
        bool Any() const {
            for (uint8_t m : waitFor)
                if (m) return true;
            return false;
        }
    };
    Waits TakeWaits() const { return {m_waitFor, m_waitEnd}; }
    // A command queued without a claim (its bands hold theirs) waits for nothing.
    void ForgetWaits() {
        m_waitFor.fill(0);
        m_waitEnd.fill(0);
    }

    // Whether the current segment has claimed anything.
    bool SegmentClaimed() const { return m_segmentAny; }

    // Whether a triangle, line or point of the registers' version over bands [b0, b1] needs no
    // claim: each band has claimed what that version draws in it (Claim would pass over them all).
    bool BandsHold(int b0, int b1, uint64_t version) const {
        if (version == 0) return false;
        for (int b = b0; b <= b1; ++b)
            if (m_bandVersion[size_t(b)] != version) return false;
        return true;
    }

    // A new segment of the queue, from position `end`: its claims start afresh, and where one
    // meets an earlier segment's claim of another worker, the part waits for that worker to pass
    // the end of that segment. Touches still answers for the earlier segments.
    void NewSegment(size_t end) {
        m_segmentEnds.push_back({m_epoch, end});
        // A new stamp leaves every block unclaimed at once; 64 bits never wrap.
        m_segmentAny = false;
        ++m_epoch;
        // The regions past the count are never read.
        for (BandRegions& r : m_regions) r.count = 0;
        for (BandRegions& r : m_readRegions) r.count = 0;
        m_bandVersion.fill(0);
    }

    // New workers count the queue's positions from 0 again.
    void Restart() {
        Clear(0);
        m_passed = 0;
    }

    // The queue is empty: every worker has passed `done`.
    void Clear(size_t done) {
        m_passed = std::max(m_passed, done);
        m_endOfStamp = m_endOf = 0;
        m_any = false;
        m_segmentEnds.clear();
        NewSegment(0);
        if (++m_queueEpoch == 0) {
            for (Block& b : m_blocks) b.touchStamp = 0;
            for (Page& pg : m_pages) pg.touchStamp = pg.blockTouchStamp = 0;
            m_queueEpoch = 1;
        }
    }

private:
    // A block's claims: its writer (-1 for none) and readers (a bit for each worker), which hold
    // while its stamp is the queue's.
    // Besides, whether any segment since the queue was last empty wrote or read it, which holds
    // while its touchStamp is the queue's.
    // Claims of ended segments that not every worker is known to have passed are kept as the
    // workers that wrote or read it then and where the latest of those segments ended: a part
    // claiming the block waits for those of them it meets to pass there.
    struct Block {
        uint64_t stamp = 0;
        int8_t writer = -1;
        uint8_t readers = 0;
        uint8_t touched = 0; // kTouchWritten, kTouchRead
        uint32_t touchStamp = 0;
        uint8_t earlierWriters = 0, earlierReaders = 0;
        size_t earlierEnd = 0;
    };
    static constexpr uint8_t kTouchWritten = 1, kTouchRead = 2;
    // A page's claims as a whole, like a block's, and which workers claimed any of its blocks in
    // the segment of blockStamp (a bit for each worker, writing and reading).
    // Besides, whether any block of it was touched since the queue was last empty (as a block's
    // touched, while blockTouchStamp is the queue's).
    struct Page : Block {
        uint64_t blockStamp = 0;
        uint8_t blockWriters = 0, blockReaders = 0;
        uint8_t blockTouched = 0;
        uint32_t blockTouchStamp = 0;
        // Which workers claimed blocks of it in ended segments, as a block's earlier claims.
        uint8_t earlierBlockWriters = 0, earlierBlockReaders = 0;
        size_t earlierBlockEnd = 0;
    };
    // A block's or page's state before a primitive's claim, put back when the claim fails.
    struct Touch {
        uint32_t index;
        Block was;
    };
    struct PageTouch {
        uint32_t index;
        Page was;
    };
    // The last regions a band's parts have claimed since the queue was empty. No other worker
    // can have come to touch their blocks since in a way that meets them: that claim was refused.
    struct BandRegions {
        std::array<Region, 16> regions;
        size_t count = 0;
        bool Holds(const Region& r) const {
            for (size_t i = 0; i < std::min(count, regions.size()); ++i)
                if (regions[i] == r) return true;
            return false;
        }
        void Add(const Region& r) { regions[count++ % regions.size()] = r; }
    };

    // Claims a region's blocks for the part's worker, unless its band holds the region already;
    // `keep` has the band remember it once the whole primitive is claimed.
    //
    // A band's texels are claimed by whole pages: other bands write their own whole pages of a
    // frame, so a band reading a row of another's page meets it anyway, and a page is claimed at
    // once where its 32 blocks took hundreds of instructions (reading texels was most of the game
    // thread's claims once frame and depth rows went by pages). Slices of columns keep their
    // texels by blocks: their neighbours write the other columns of the same pages.
    bool ClaimRegion(const Part& p, Region r, bool keep) {
        if (r.x0 > r.x1 || r.y0 > r.y1) return true;
        if (!r.written && p.band >= 0 && r.bp % kBlocksPerPage == 0) {
            const Geometry g = GeometryOf(r.psm);
            r.x0 &= ~int(g.pageW - 1);
            r.x1 |= int(g.pageW - 1);
            r.y0 &= ~int(g.pageH - 1);
            r.y1 |= int(g.pageH - 1);
        }
        keep = keep && p.band >= 0;
        if (keep && RegionsOf(p.band, r.written).Holds(r)) return true;
        const bool ok = r.written ? ClaimBlocks<true>(r, p.owner) : ClaimBlocks<false>(r, p.owner);
        if (ok && keep) m_added.push_back({p.band, r});
        return ok;
    }

    // Claims a region for a worker, writing or reading, and logs what changes. A band's rows are
    // claimed again in every new segment, hundreds of blocks at a time: the whole pages of the
    // region are claimed as pages (a band of 32 rows of a 32-bit frame is nothing but pages),
    // only the rest block by block; a block untouched since, or one the worker holds already, is
    // settled at once. The claim's state stays in locals while memory is visited: as members,
    // each store to a block or to the log could have changed them, and they were read again for
    // every block.
    template <bool kWrite>
    bool ClaimBlocks(const Region& r, int worker) {
        const Geometry g = GeometryOf(r.psm);
        const size_t most = size_t((r.y1 - r.y0) / int(g.blockH) + 2) * size_t((r.x1 - r.x0) / int(g.blockW) + 2);
        // A page is logged at most once as a whole and once for its blocks, and a place of the
        // region's pages lies in two of memory's where the buffer does not start on a page.
        const size_t mostPages = std::min(
            most, 4 * size_t((r.y1 - r.y0) / int(g.pageH) + 2) * size_t((r.x1 - r.x0) / int(g.pageW) + 2) + 8);
        // The logs only grow (rarely): a vector's push_back for each block was most of a claim.
        if (m_undo.size() < m_undoCount + most) m_undo.resize(std::max({size_t(4096), m_undo.size() * 2, m_undoCount + most}));
        if (m_pageUndo.size() < m_pageUndoCount + mostPages)
            m_pageUndo.resize(std::max({size_t(1024), m_pageUndo.size() * 2, m_pageUndoCount + mostPages}));
        Touch* const log = m_undo.data();
        PageTouch* const pageLog = m_pageUndo.data();
        Block* const blocks = m_blocks.data();
        Page* const pages = m_pages.data();
        size_t logged = m_undoCount, pagesLogged = m_pageUndoCount;
        const uint64_t epoch = m_epoch;
        const uint32_t queueEpoch = m_queueEpoch;
        const size_t passed = m_passed;
        const uint8_t bit = uint8_t(1u << worker);
        const uint8_t others = uint8_t(~bit);
        bool changed = false;
        // The part waits for the other workers of `mask` to pass `end`: what they wrote before
        // it reads or writes, what they read before it writes.
        auto depend = [&](uint8_t mask, size_t end) {
            mask &= others;
            if (mask == 0 || end <= passed) return;
            m_waitFor[size_t(worker)] |= mask;
            for (int v = 0; v < kMaxThreads; ++v)
                if (mask & (1u << v)) m_waitEnd[size_t(v)] = std::max(m_waitEnd[size_t(v)], end);
        };
        // Moves a claim of an ended segment into the earlier claims (forgotten once passed, or
        // once the queue has been empty: positions count from 0 again with new workers).
        auto age = [&](Block& now) {
            const bool thisQueue = now.touchStamp == queueEpoch;
            if (now.earlierEnd <= passed || !thisQueue) {
                now.earlierWriters = now.earlierReaders = 0;
                now.earlierEnd = 0;
            }
            if (now.stamp == epoch) return;
            const size_t end = thisQueue ? EndOf(now.stamp) : 0;
            if (end > passed) {
                if (now.writer >= 0) now.earlierWriters = uint8_t(now.earlierWriters | (1u << now.writer));
                now.earlierReaders = uint8_t(now.earlierReaders | now.readers);
                now.earlierEnd = std::max(now.earlierEnd, end);
            }
            now.stamp = epoch;
            now.writer = -1;
            now.readers = 0;
        };
        // Other workers' earlier claims met become waits: a write waits for what they wrote and
        // read, a read for what they wrote. A write orders every later claim behind it, so the
        // earlier claims are forgotten there.
        auto dependOnEarlier = [&](uint8_t& writers, uint8_t& readers, size_t& end) {
            if constexpr (kWrite) {
                depend(uint8_t(writers | readers), end);
                writers = readers = 0;
                end = 0;
            } else {
                depend(writers, end);
            }
        };
        // Takes a block's or a page's own claim for the worker into `now`; false where another
        // worker's claim of this segment meets it, or (settled) where the worker holds it already.
        auto take = [&](Block& now, bool& settled) {
            settled = false;
            age(now);
            if constexpr (kWrite) {
                if ((now.writer >= 0 && now.writer != worker) || (now.readers & others)) return false;
                if (now.writer == worker) return settled = true;
                now.writer = int8_t(worker);
            } else {
                if (now.writer >= 0 && now.writer != worker) return false;
                if (now.readers & bit) return settled = true;
                now.readers = uint8_t(now.readers | bit);
            }
            dependOnEarlier(now.earlierWriters, now.earlierReaders, now.earlierEnd);
            if (now.touchStamp != queueEpoch) {
                now.touchStamp = queueEpoch;
                now.touched = 0;
            }
            now.touched = uint8_t(now.touched | (kWrite ? kTouchWritten : kTouchRead));
            return true;
        };
        // Moves the workers that claimed blocks of a page in an ended segment into its earlier ones.
        auto ageBlocks = [&](Page& now) {
            if (now.earlierBlockEnd <= passed || now.blockTouchStamp != queueEpoch) {
                now.earlierBlockWriters = now.earlierBlockReaders = 0;
                now.earlierBlockEnd = 0;
            }
            if (now.blockStamp == epoch) return;
            const size_t end = now.blockTouchStamp == queueEpoch ? EndOf(now.blockStamp) : 0;
            if (end > passed) {
                now.earlierBlockWriters = uint8_t(now.earlierBlockWriters | now.blockWriters);
                now.earlierBlockReaders = uint8_t(now.earlierBlockReaders | now.blockReaders);
                now.earlierBlockEnd = std::max(now.earlierBlockEnd, end);
            }
            now.blockStamp = epoch;
            now.blockWriters = now.blockReaders = 0;
        };
        auto page = [&](uint32_t index) {
            Page& p = pages[index];
            Page now = p;
            // Blocks of the page other workers claimed in this segment.
            if (now.blockStamp == epoch && ((kWrite ? now.blockWriters | now.blockReaders : now.blockWriters) & others))
                return false;
            bool settled = false;
            if (!take(now, settled)) return false;
            if (settled) return true;
            // Blocks of the page other workers claimed in ended segments.
            ageBlocks(now);
            dependOnEarlier(now.earlierBlockWriters, now.earlierBlockReaders, now.earlierBlockEnd);
            pageLog[pagesLogged++] = {index, p};
            p = now;
            changed = true;
            return true;
        };
        auto block = [&](uint32_t index) {
            Page& p = pages[index / kBlocksPerPage];
            if (p.stamp == epoch) {
                // The page's own claim: another worker's meets the block; the worker's own
                // holds it (a page it writes, or reads where the block is only read).
                if ((p.writer >= 0 && p.writer != worker) || (kWrite && (p.readers & others))) return false;
                if (p.writer == worker || (!kWrite && (p.readers & bit))) return true;
            }
            // The page's own claims of ended segments (none where no page-wide claim was made
            // since the queue was last empty, as for most blocks of textures).
            // The page stays as it is: its claims are aged on a copy.
            if (p.touchStamp == queueEpoch && (p.stamp != epoch || p.earlierEnd > passed)) {
                Block earlier = p;
                age(earlier);
                dependOnEarlier(earlier.earlierWriters, earlier.earlierReaders, earlier.earlierEnd);
            }
            Block& b = blocks[index];
            Block now = b;
            bool settled = false;
            if (!take(now, settled)) return false;
            if (settled) return true;
            log[logged++] = {index, b};
            b = now;
            changed = true;
            // The page notes which workers claimed blocks of it, for claims of the whole page, and
            // how its blocks were touched, for Touches.
            uint8_t& mine = kWrite ? p.blockWriters : p.blockReaders;
            const uint8_t how = kWrite ? kTouchWritten : kTouchRead;
            if (p.blockStamp != epoch || !(mine & bit) || p.blockTouchStamp != queueEpoch || !(p.blockTouched & how)) {
                pageLog[pagesLogged++] = {index / kBlocksPerPage, p};
                ageBlocks(p);
                mine = uint8_t(mine | bit);
                if (p.blockTouchStamp != queueEpoch) {
                    p.blockTouchStamp = queueEpoch;
                    p.blockTouched = 0;
                }
                p.blockTouched = uint8_t(p.blockTouched | how);
            }
            return true;
        };
        const bool ok = ForPagesAndBlocks(r, page, block);
        m_undoCount = logged;
        m_pageUndoCount = pagesLogged;
        if (changed) m_any = m_segmentAny = true;
        return ok;
    }

    // Calls page(index) for each whole page of a region, block(index) for each block of the rest,
    // until one returns false; returns whether none did. A buffer that does not start on a page
    // has no whole pages: its pages' blocks lie in two of memory's.
    template <class PageF, class BlockF>
    static bool ForPagesAndBlocks(const Region& r, PageF page, BlockF block) {
        if (r.bp % kBlocksPerPage != 0) return ForBlocks(r.psm, r.bp, r.bw, r.x0, r.x1, r.y0, r.y1, block);
        const Geometry g = GeometryOf(r.psm);
        const int pw = int(g.pageW), ph = int(g.pageH);
        const int wx0 = (r.x0 + pw - 1) & ~(pw - 1), wx1 = ((r.x1 + 1) & ~(pw - 1)) - 1; // whole pages' columns
        for (int y = r.y0; y <= r.y1;) {
            const int top = y & ~(ph - 1), bottom = top + ph - 1, end = std::min(r.y1, bottom);
            if (y != top || end != bottom || wx0 > wx1) {
                if (!ForBlocks(r.psm, r.bp, r.bw, r.x0, r.x1, y, end, block)) return false;
            } else {
                if (r.x0 < wx0 && !ForBlocks(r.psm, r.bp, r.bw, r.x0, wx0 - 1, y, end, block)) return false;
                for (int x = wx0; x < wx1; x += pw)
                    if (!page(BlockNumber(r.psm, uint32_t(x), uint32_t(y), r.bp, r.bw) / kBlocksPerPage)) return false;
                if (wx1 < r.x1 && !ForBlocks(r.psm, r.bp, r.bw, wx1 + 1, r.x1, y, end, block)) return false;
            }
            y = end + 1;
        }
        return true;
    }

    // Puts back every block and page the failed claim touched, latest first.
    void Undo() {
        while (m_undoCount > 0) {
            const Touch& t = m_undo[--m_undoCount];
            m_blocks[t.index] = t.was;
        }
        while (m_pageUndoCount > 0) {
            const PageTouch& t = m_pageUndo[--m_pageUndoCount];
            m_pages[t.index] = t.was;
        }
    }

    std::vector<Block> m_blocks;
    std::vector<Page> m_pages;
    // Where the segment of an ended stamp ended, 0 where every worker has passed it; the last
    // one asked is kept, as a run of blocks claimed together mostly ended in one segment.
    size_t EndOf(uint64_t stamp) {
        if (stamp != m_endOfStamp) {
            m_endOfStamp = stamp;
            m_endOf = SegmentEnd(stamp);
        }
        return m_endOf;
    }
    uint64_t m_epoch = 1;      // the segment's stamp: a new one for each new segment and each empty queue
    size_t m_passed = 0;       // a queue position every worker is known to have passed
    uint64_t m_endOfStamp = 0;
    size_t m_endOf = 0;
    std::array<uint8_t, kMaxThreads> m_waitFor{};
    std::array<size_t, kMaxThreads> m_waitEnd{};
    uint32_t m_queueEpoch = 1; // a new one for each time the queue is emptied
    bool m_any = false;        // a block claimed since the queue was last empty
    bool m_segmentAny = false; // ... in the current segment
    std::deque<std::pair<uint64_t, size_t>> m_segmentEnds; // earlier segments' stamps and ends, oldest first
    std::vector<Touch> m_undo;
    size_t m_undoCount = 0;
    std::vector<PageTouch> m_pageUndo;
    size_t m_pageUndoCount = 0;
    std::vector<TexelArea> m_texels;
    // What a band writes (its frame and depth rows) and what it reads (textures) are kept apart:
    // a frame's many textures pushed its rows out of one list, and every few textures the band
    // claimed its rows again.
    BandRegions& RegionsOf(int band, bool written) {
        return written ? m_regions[size_t(band)] : m_readRegions[size_t(band)];
    }
    std::array<BandRegions, kBands> m_regions, m_readRegions;
    std::array<uint64_t, kBands> m_bandVersion{}; // the registers' version a band last claimed, 0 for none
    std::vector<std::pair<int, Region>> m_added;
};

// Whether two decoded states draw alike: the same bytes but for the version they came from.
// Bytes of padding may differ where the fields do not: such states are merely kept apart.
bool SameDecoding(const Draw& a, const Draw& b) {
    static_assert(std::is_trivially_copyable_v<Draw>);
    constexpr size_t at = offsetof(Draw, version), after = at + sizeof(Draw::version);
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    return std::memcmp(pa, pb, at) == 0 && std::memcmp(pa + after, pb + after, sizeof(Draw) - after) == 0;
}

class Workers {
public:
    ~Workers() { Stop(); }

    // How a queued primitive is shared: by bands of rows, or by slices of columns.
    struct Cut {
        int sliceX0 = 0, sliceW = 0, sliceFirst = 0;
    };

    void SetCount(int n) {
        n = std::clamp(n, 1, kMaxThreads);
        if (n == m_wanted) return;
        Stop();
        if (n > 1) m_claims.Allocate();
        // The new workers' queue counts from 0 (Start): what was claimed before is forgotten.
        m_claims.Restart();
        m_timedQueue.clear();
        m_wanted = n;
        // The first primitive queued is claimed for its bands' workers before they start.
        ShareBands();
    }
    int Count() const { return m_wanted; }
    // The workers draw what is queued; while the adaptation draws on the game's thread they do not.
    bool Active() const { return m_wanted > 1 && !m_here; }
    // Primitives go through Submit: to the workers, or drawn here (timed during a comparison).
    bool Submits() const { return m_wanted > 1; }

    void Submit(GsState& s, const Draw& d, const Vertex* q) {
        if (m_here) {
            DrawPrimitive(d, q);
            ++m_stats.adaptedHere;
            const Area a = AreaOf(d, q);
            if (a.x0 <= a.x1 && a.y0 <= a.y1) m_hereArea += uint64_t(a.x1 - a.x0 + 1) * uint64_t(a.y1 - a.y0 + 1);
            return;
        }
        const Area a = AreaOf(d, q);
        if (a.x0 > a.x1 || a.y0 > a.y1) return;
        Cut cut{};
        // A transfer in progress writes memory the workers cannot see yet.
        if (s.trx.dir == 0) {
            Join(s, JoinCause::Transfer);
            DrawHere(d, q);
            return;
        }
        if (!ClaimCut(d, q, a, cut)) {
            // A part meets another worker's queued part (a pass reading what the last one wrote,
            // a few rows away): a new segment, where it waits for that worker to finish what it
            // has queued, with no wait on this thread, which keeps queueing.
            if (m_claims.SegmentClaimed()) NewSegment();
            if (!ClaimCut(d, q, a, cut)) {
                // The primitive's own parts meet.
                Join(s, JoinCause::Overlap);
                DrawHere(d, q);
                return;
            }
        }
        Queue(s, d, q, a, cut);
    }

    // Queues a primitive's claimed area, cut as claimed.
    void Queue(GsState& s, const Draw& d, const Vertex* q, const Area& a, const Cut& cut) {
        if (!m_sent.empty()) {
            // Whole rows of the scissor, as a band claims them.
            ForgetSent(SpanOfRows(d.fpsm, d.fbp, d.fbw, d.sx0, d.sx1, a.y0, a.y1));
            if ((d.zte && d.ztst >= 2) || !d.zmsk) ForgetSent(SpanOfRows(d.zpsm, d.zbp, d.fbw, d.sx0, d.sx1, a.y0, a.y1));
        }
        Start();
        Command& c = FreeSlot();
        const SharedDraw& shared = Shared(d);
        c.d = &shared.d;
        c.drawSerial = shared.serial;
        c.v[0] = q[0];
        c.v[1] = q[1];
        c.v[2] = q[2];
        c.x0 = a.x0;
        c.x1 = a.x1;
        c.y0 = a.y0;
        c.y1 = a.y1;
        c.sliceX0 = cut.sliceX0;
        c.sliceW = cut.sliceW;
        c.sliceFirst = cut.sliceFirst;
        SetWaits(c);
        c.transfer.reset();
        c.clut.reset();
        if (d.tme) {
            if (!m_clut || s.clutVersion != m_clutVersion) {
                // A CLUT loaded again with the same colours (most loads of a frame) shares the
                // copy: thousands of them, a kilobyte each, were queued at once.
                if (!m_clut || *m_clut != s.clut) m_clut = std::make_shared<const Clut>(s.clut);
                m_clutVersion = s.clutVersion;
            }
            c.clut = m_clut;
        }
        c.drawers = uint8_t(Drawers(a, cut));
        m_pendingWork |= c.drawers;
        ++m_queued;
        ++m_stats.queued;
        const int64_t area = int64_t(a.x1 - a.x0 + 1) * (a.y1 - a.y0 + 1);
        m_stats.queuedArea += uint64_t(area);
        if (cut.sliceW > 0) {
            ++m_stats.sliced;
            m_stats.slicedArea += uint64_t(area);
        }
        m_areaSinceWake += area;
        if (gPublishOnlyToWait) return;
        if (m_queued - m_published >= kPublishEvery || area >= 4096) Publish(m_areaSinceWake >= kWakeArea);
    }

    // The workers with a part in a primitive of the area, cut as claimed.
    uint32_t Drawers(const Area& a, const Cut& cut) const {
        const uint32_t all = (1u << m_wanted) - 1;
        if (cut.sliceW > 0) return all;
        uint32_t mask = 0;
        for (int b = a.y0 >> kBandShift; b <= a.y1 >> kBandShift && mask != all; ++b) mask |= 1u << m_owner[size_t(b)];
        return mask;
    }

    // Waits for everything queued, and counts its pixels.
    void Join(GsState& s, JoinCause cause) {
        QueueTransfer();
        if (m_threads.empty()) return;
        if (m_queued != m_joinedAt) {
            m_joinedAt = m_queued;
            ++m_stats.joins;
            ++(cause == JoinCause::Overlap    ? m_stats.joinsOverlap
               : cause == JoinCause::Transfer ? m_stats.joinsTransfer
               : cause == JoinCause::Touching ? m_stats.joinsTouching
                                              : m_stats.joinsRead);
        }
        Publish(true);
        WaitUntil(m_queued);
        for (size_t i = 0; i < m_state.size(); ++i) {
            WorkerState& w = *m_state[i];
            s.pixelsWritten += w.pixels;
            m_stats.workerPixels[i] += w.pixels;
            w.pixels = 0;
        }
        m_slowestSeen = m_queued;
        ReleaseShared();
        m_transfersInFlight.clear();
        m_transferBytesInFlight = 0;
        m_claims.Clear(m_queued);
        m_sent.clear();
    }

    // ---- Adaptation -----------------------------------------------------------------------
    // On a busy machine the workers may lose: their cores are taken from them, and the game's
    // thread waits for drawing it would have done sooner itself. So, while the adaptation is on,
    // the game's thread now and then draws a few fields itself and compares the wall time it
    // spent on drawing (queueing and waiting, or drawing) with the workers' fields around them,
    // and the faster way draws until the next comparison. Either way every pixel is the same.
    void SetAdaptation(GsState& s, hw::gs::DrawingAdaptation a) {
        SetHere(s, false);
        m_adaptation = a;
        m_trialLeft = 0;
        m_runLeft = 0;
        m_windowFields = 0;
        // The game's thread holds the drawing until a comparison shows the workers faster: held
        // by the workers, the loading screens and the licence movie, which the first comparisons
        // see drawn in one way's stints only, went to them until the menus, on a busy machine too.
        m_drewHere = a == hw::gs::DrawingAdaptation::Timed;
        m_hereStreak = 0;
    }

    // A vertical blank: the adaptation's clock.
    void FieldPassed(GsState& s) {
        if (m_wanted <= 1 || m_adaptation == hw::gs::DrawingAdaptation::Off || s.trxQueued) return;
        if (m_adaptation == hw::gs::DrawingAdaptation::Alternate) {
            SetHere(s, !m_here);
            return;
        }
        if (m_trialLeft > 0) {
            if (--m_trialLeft == 0) {
                EndStint(s);
                const bool here = GameThreadDraws(m_trial, m_drewHere);
                ++m_stats.adaptTrials;
                if (here) ++m_stats.adaptTrialsHere;
                SetHere(s, here);
                // A comparison where a way drew nothing (the loading screens and the movies draw
                // in some fields only) said nothing: the drawing stays where it was only until
                // another, soon after, on a busy machine too.
                m_hereStreak = here && Conclusive(m_trial) ? m_hereStreak + 1 : 0;
                m_runLeft = FieldsToNextComparison(m_trial, m_drewHere, here, m_hereStreak, kAdaptRun, kAdaptRetry);
                m_drewHere = here;
                if (!Conclusive(m_trial)) ++m_stats.adaptInconclusive;
                m_trialArea = (DrawnArea() - m_areaMark) / kAdaptTrial;
                m_areaMark = DrawnArea();
                m_windowFields = 0;
            } else if (m_trialLeft % kAdaptStint == 0) {
                EndStint(s);
                SetHere(s, !m_here);
                StartStint();
            }
            return;
        }
        if (m_runLeft > 0 && --m_runLeft > 0 && !DrawingGrew()) return;
        if (m_runLeft > 0) ++m_stats.adaptRetrials;
        m_runLeft = 0;
        // A comparison: stints of each way in turn, the workers first, from an empty queue: what
        // the workers still owe of earlier fields is no part of it.
        Join(s, JoinCause::Read);
        m_trial = {};
        m_trialLeft = kAdaptTrial;
        m_areaMark = DrawnArea();
        SetHere(s, false);
        StartStint();
    }

    // The end of a comparison's stint: its area goes to its way, and so does the game thread's
    // wait for a core outside the drawing; a workers' stint ends with their drawing of it, which
    // the game's thread waits for, timed as theirs. (Left to the switch to the game's thread,
    // untimed, a stint of four fields went into the queue almost whole, and the workers won
    // comparisons they lost in wall time.)
    void EndStint(GsState& s) {
        const int way = m_here ? 1 : 0;
        if (!m_here) {
            const uint64_t start = MonotonicNs();
            Join(s, JoinCause::Read);
            m_trial.ns[0] += MonotonicNs() - start;
        }
        const uint64_t area = DrawnArea(), now = MonotonicNs(), runQueue = RunQueueNs();
        // A read of the kernel's figure that failed (0) at either end counts no wait.
        const uint64_t waited =
            m_stint.runQueueNs != 0 && runQueue >= m_stint.runQueueNs ? runQueue - m_stint.runQueueNs : 0;
        m_trial.ns[way] += RunQueueOutsideDrawing(waited, m_trial.ns[way] - m_stint.drawingNs,
                                                  now - m_stint.wallNs);
        m_trial.area[way] += area - m_stint.area;
    }
    void StartStint() {
        m_stint = {DrawnArea(), MonotonicNs(), RunQueueNs(), m_trial.ns[m_here ? 1 : 0]};
    }

    // The calling thread's time waiting for a core since it started (the kernel's schedstat), 0
    // where the kernel does not say.
    static uint64_t RunQueueNs() {
        const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        char text[96];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0) return 0;
        text[n] = 0;
        unsigned long long running = 0, waiting = 0;
        return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? uint64_t(waiting) : 0;
    }

    // Whether the last kAdaptWindow fields drew far more than the comparison's (the rectangles of
    // the primitives drawn, either way): a comparison the game's thread won over the menus' light
    // fields would otherwise hold through the play after them, where the workers drew twice as
    // fast.
    bool DrawingGrew() {
        if (++m_windowFields < kAdaptWindow) return false;
        const uint64_t area = DrawnArea(), perField = (area - m_areaMark) / kAdaptWindow;
        m_areaMark = area;
        m_windowFields = 0;
        return perField > 4 * std::max(m_trialArea, kAdaptLeastArea);
    }
    uint64_t DrawnArea() const { return m_stats.queuedArea + m_hereArea; }

    // The wall time of the game thread's calls into the drawing, during a comparison.
    class TrialTimer {
    public:
        explicit TrialTimer(Workers& w) : m_w(w), m_start(w.m_trialLeft > 0 ? MonotonicNs() : 0) {}
        ~TrialTimer() {
            if (m_start) m_w.m_trial.ns[m_w.m_here ? 1 : 0] += MonotonicNs() - m_start;
        }
        TrialTimer(const TrialTimer&) = delete;
        TrialTimer& operator=(const TrialTimer&) = delete;

    private:
        Workers& m_w;
        uint64_t m_start;
    };

private:
    // Everything queued is drawn before the game's thread draws on its own.
    void SetHere(GsState& s, bool here) {
        if (here == m_here) return;
        if (here) Join(s, JoinCause::Read);
        m_here = here;
        ++m_stats.adaptSwitches;
    }

public:
    // The queued primitives' decoded registers, kept once for each version rather than copied
    // into every command: a Draw is most of a command's bytes, which the game's thread wrote and
    // every worker read for each primitive. Primitives of one version come in runs (a model's
    // triangles), so only the latest is looked at; one that only the slowest worker's drawn
    // commands used is given back for reuse.
    struct SharedDraw {
        Draw d;
        uint64_t version; // the latest registers' version that decoded to d (d.version the first)
        size_t lastUse;   // the last command queued with it
        uint64_t serial;  // a new one each time it takes a state
    };
    const SharedDraw& Shared(const Draw& d) {
        if (!m_shared.empty()) {
            SharedDraw& last = *m_shared.back();
            // The shortcuts' switches change without a new version (the tests draw both ways).
            // Registers sent again with the values they held (a sprite's whole state goes before
            // each sprite of the front end and the HUD: seven states in eight) decode to the same
            // bytes, and share the state as one version would: each new one took most of a
            // kilobyte until the workers had drawn it, 3 MB of them with the ring full.
            if ((d.version != 0 && last.version == d.version && last.d.mem == d.mem && last.d.plain == d.plain &&
                 last.d.simple == d.simple && last.d.quick == d.quick) ||
                SameDecoding(last.d, d)) {
                last.version = d.version;
                last.lastUse = m_queued;
                return last;
            }
        }
        ReleaseShared();
        if (m_shared.size() >= kSharedMost) {
            // Until the oldest is drawn: a frame needs a few hundred states at most, but nothing
            // else bounds them.
            ++m_stats.sharedWaits;
            WaitUntil(m_shared.front()->lastUse + 1);
            m_slowestSeen = Slowest();
            ReleaseShared();
        }
        std::unique_ptr<SharedDraw> kept;
        if (m_spare.empty()) {
            kept = std::make_unique<SharedDraw>();
        } else {
            kept = std::move(m_spare.back());
            m_spare.pop_back();
        }
        kept->d = d;
        kept->version = d.version;
        kept->lastUse = m_queued;
        kept->serial = ++m_drawSerial;
        m_shared.push_back(std::move(kept));
        m_stats.sharedKeptMost = std::max<uint64_t>(m_stats.sharedKeptMost, m_shared.size());
        return *m_shared.back();
    }
    // Gives back the shared states of commands every worker has passed, as last seen, and the
    // image data and CLUTs those commands held: a slot of the ring keeps them until it is used
    // again, and a frame's textures sent through the queue stayed in memory, megabytes of them,
    // for a few frames after.
    void ReleaseShared() {
        while (!m_shared.empty() && m_shared.front()->lastUse < m_slowestSeen) {
            m_spare.push_back(std::move(m_shared.front()));
            m_shared.pop_front();
        }
        // A slot taken again since holds a later command's, which the new one replaced.
        if (m_queued - m_released > kRing) m_released = m_queued - kRing;
        for (; m_released < m_slowestSeen; ++m_released) {
            Command& c = m_ring[m_released % kRing];
            c.transfer.reset();
            c.clut.reset();
        }
    }

    void DrawHere(const Draw& d, const Vertex* q) {
        const uint64_t before = *d.pixels;
        DrawPrimitive(d, q);
        ++m_stats.drawnHere;
        m_stats.pixelsHere += *d.pixels - before;
    }

    // The next slot of the ring, once every worker is past the command queued kRing ago.
    // What the slowest worker had drawn when last looked at is kept, since it only grows: reading
    // every worker's progress for each primitive queued took a cache line from each of them.
    Command& FreeSlot() {
        if (m_queued - m_slowestSeen >= kRing) m_slowestSeen = Slowest();
        if (m_queued - m_slowestSeen >= kRing) {
            ++m_stats.ringFull;
            Publish(true);
            // Until a quarter of the ring is free: the game's thread then queues most of a frame
            // before it looks again, rather than sleeping and waking for each few slots.
            WaitUntil(m_queued - kRing + kRing / 4);
            m_slowestSeen = Slowest();
        }
        return m_ring[m_queued % kRing];
    }

    // Starts a new segment of claims at the queue's end. Nothing is queued: a worker whose later
    // part meets another's earlier one waits for it there (SetWaits).
    void NewSegment() {
        ++m_stats.segments;
        m_segmentStarted = true;
        m_claims.Passed(Slowest());
        m_claims.NewSegment(m_queued);
    }

    // Copies what the last claim's parts wait for into the command.
    void SetWaits(Command& c) {
        const Claims::Waits w = m_claims.TakeWaits();
        c.waits = w.Any();
        if (m_timeCommands) {
            m_timedQueue.push_back({m_segmentStarted, w});
            m_segmentStarted = false;
        }
        if (!c.waits) return;
        c.waitFor = w.waitFor;
        c.waitEnd = w.end;
        ++m_stats.waitingCommands;
    }

    hw::gs::DrawingStats Stats(GsState& s) {
        Join(s, JoinCause::Read);
        hw::gs::DrawingStats out = m_stats;
        out.workers = int(m_threads.size());
        for (size_t i = 0; i < m_state.size(); ++i) {
            out.workerSpins += m_state[i]->spins.load(std::memory_order_relaxed);
            out.workerSleeps += m_state[i]->sleeps.load(std::memory_order_relaxed);
            out.workerWaits[i] = m_state[i]->waits.load(std::memory_order_relaxed);
            out.workerWaitNs[i] = m_state[i]->waitNs.load(std::memory_order_relaxed);
            out.workerWaitSleeps += m_state[i]->waitSleeps.load(std::memory_order_relaxed);
            clockid_t clock;
            timespec t{};
            if (pthread_getcpuclockid(m_threads[i].native_handle(), &clock) == 0 && clock_gettime(clock, &t) == 0)
                out.workerCpuNs[i] = uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
        }
        if (m_timeCommands) Replay(out);
        return out;
    }

    // Times each command the workers draw from now on, for good (the benchmarks: two clock reads
    // and a record each). Called before the workers start: positions count from their start.
    void TimeCommands() {
        m_timeCommands = true;
        m_timedQueue.clear();
        m_timedQueue.reserve(size_t(1) << 17);
    }

    // Plays the timed commands again on idle cores: each worker draws its commands in turn for the
    // time they took, a command waiting as its parts did for the others (pathNs), or, at each new
    // segment, for every other worker to finish what came before (barrierPathNs).
    void Replay(hw::gs::DrawingStats& out) const {
        const size_t n = m_state.size(), count = std::min(m_timedQueue.size(), m_queued);
        std::vector<std::vector<uint64_t>> after(n, std::vector<uint64_t>(count, 0)); // a worker's clock after each command
        std::vector<uint64_t> t(n, 0), tb(n, 0);
        std::vector<size_t> next(n, 0);
        for (size_t p = 0; p < count; ++p) {
            const TimedCommand& c = m_timedQueue[p];
            if (c.segmentStart) std::fill(tb.begin(), tb.end(), *std::max_element(tb.begin(), tb.end()));
            for (size_t w = 0; w < n; ++w) {
                for (size_t v = 0; v < n; ++v)
                    if ((c.waits.waitFor[w] >> v) & 1) {
                        const size_t end = c.waits.end[v];
                        if (end > 0 && end - 1 < p) t[w] = std::max(t[w], after[v][end - 1]);
                    }
                const auto& timed = m_state[w]->timed;
                while (next[w] < timed.size() && timed[next[w]].first < p) ++next[w];
                if (next[w] < timed.size() && timed[next[w]].first == p) {
                    t[w] += timed[next[w]].second;
                    tb[w] += timed[next[w]].second;
                }
                after[w][p] = t[w];
            }
        }
        out.pathNs = n ? *std::max_element(t.begin(), t.end()) : 0;
        out.barrierPathNs = n ? *std::max_element(tb.begin(), tb.end()) : 0;
        for (size_t w = 0; w < n; ++w) {
            uint64_t sum = 0;
            for (const auto& [position, ns] : m_state[w]->timed) sum += ns;
            out.workerTimedNs[w] = sum;
            out.busiestNs = std::max(out.busiestNs, sum);
        }
    }

    // Waits until no queued work writes the buffer's rectangle, or (written) reads it: for the
    // segments up to the one that last touched it where that one has ended, else for everything.
    void WaitTouching(GsState& s, uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1, bool written) {
        QueueTransfer();
        if (written) ForgetSent(SpanOfRows(psm, bp, bw, x0, x1, y0, y1));
        size_t until = 0;
        if (!m_claims.Touches(psm, bp, bw, x0, x1, y0, y1, written, until)) return;
        if (until == Claims::kWholeQueue) {
            Join(s, JoinCause::Touching);
            return;
        }
        if (Slowest() >= until) return;
        ++m_stats.partialWaits;
        WaitUntil(until);
    }

    // A transfer into a rectangle queued work touches goes into the queue (see QueueTransferTouching).
    // One no larger than a CLUT of 256 colours, in a format whose pixels a CLUT load reads back
    // as sent (32 or 16 bits), keeps its pixels for that load (SentHolding). Any other of that
    // size that only earlier segments touch is written at once, after a wait for those segments
    // where the workers are still in them: queued, the CLUT load reading it would wait for the
    // whole queue. Textures go into the queue: a worker writes them, and the game's thread only
    // keeps a copy of their bytes.
    bool DeferTransfer(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1) {
        size_t until = 0;
        if (!m_claims.Touches(psm, bp, bw, x0, x1, y0, y1, true, until)) return false;
        const bool clutSized = int64_t(x1 - x0 + 1) * (y1 - y0 + 1) <= 256 && GeometryOf(psm).bitsPerPixel >= 16;
        m_transferKept = clutSized && (psm == PSMCT32 || psm == PSMCT16 || psm == PSMCT16S);
        if (clutSized && until != Claims::kWholeQueue && !m_transferKept) return false;
        m_transferRegion = {psm, bp, bw, x0, x1, y0, y1, true};
        m_transferComplete = false;
        ++m_stats.transfersQueued;
        return true;
    }

    // Keeps a queued transfer's image data, and moves the cursor on; queues it once the transfer
    // is complete, or when a few megabytes are kept.
    void KeepImageBytes(GsState& s, uint32_t bits, const uint8_t* data, size_t bytes) {
        QueuedTransfer& t = m_transfer;
        if (t.pieces.empty()) {
            t.start = s.trx;
            // The whole rectangle's bytes, or a piece's worth, at once: grown by doubling, a
            // texture's copy took up to twice its size.
            const uint64_t whole = uint64_t(s.trx.w) * s.trx.h * bits / 8;
            t.bytes.reserve(size_t(std::clamp<uint64_t>(whole, bytes, kTransferPiece)));
        }
        t.bytes.insert(t.bytes.end(), data, data + bytes);
        if (!t.pieces.empty() && t.pieces.back().first == bits) t.pieces.back().second += bytes;
        else t.pieces.push_back({bits, bytes});
        WriteImageBytes(s.trx, bits, data, bytes, false);
        m_transferComplete = s.trx.dir != 0;
        if (s.trx.dir != 0 || t.bytes.size() >= kTransferPiece) QueueTransfer();
        if (s.trx.dir != 0) s.trxQueued = false;
    }

    // Queues the kept image data of the queued transfer, written by one worker (each in turn)
    // after every part before it that touches the rectangle, and before every part after it.
    void QueueTransfer() {
        if (m_transfer.pieces.empty()) return;
        const Region& r = m_transferRegion;
        ForgetSent(SpanOfRows(r.psm, r.bp, r.bw, r.x0, r.x1, r.y0, r.y1));
        if (m_transferKept && m_transferComplete) KeepSent(m_transfer);
        m_transferKept = m_transferComplete = false;
        auto t = std::make_shared<const QueuedTransfer>(std::move(m_transfer));
        m_transfer = {};
        Start();
        // The image data the workers have written is given back as more comes.
        m_slowestSeen = std::max(m_slowestSeen, Slowest());
        ReleaseShared();
        KeepTransfersBelow(kTransferBytesQueued - std::min(kTransferBytesQueued, t->bytes.size()));
        m_transfersInFlight.push_back({m_queued, t->bytes.size()});
        m_transferBytesInFlight += t->bytes.size();
        m_stats.transferBytesMost = std::max<uint64_t>(m_stats.transferBytesMost, m_transferBytesInFlight);
        // The workers take turns, but where the rectangle meets one worker's queued parts alone
        // (a texture sent where the last one drawn with it was read by one band's worker), that
        // worker writes it after them, and no new segment is needed for it.
        int owner = int(m_transfersQueued++ % uint64_t(m_wanted));
        bool claimed = m_claims.ClaimTransfer(m_transferRegion, owner);
        for (int k = 1; k < m_wanted && !claimed; ++k) {
            const int other = (owner + k) % m_wanted;
            if ((claimed = m_claims.ClaimTransfer(m_transferRegion, other))) owner = other;
        }
        if (!claimed) {
            // In a new segment nothing is claimed: the claim holds there, waiting for the others.
            NewSegment();
            m_claims.ClaimTransfer(m_transferRegion, owner);
        }
        Command& c = FreeSlot();
        SetWaits(c);
        c.clut.reset();
        c.transfer = std::move(t);
        c.owner = owner;
        c.drawers = uint8_t(1u << owner);
        m_pendingWork |= 1u << owner;
        ++m_queued;
        if (!gPublishOnlyToWait) Publish(false);
    }

    // Waits until the queued transfers the workers have not written hold at most `most` bytes:
    // the game's thread sends a frame's textures faster than the workers draw with them, and the
    // copies it kept for them took more memory than everything else the workers need.
    void KeepTransfersBelow(size_t most) {
        const size_t slowest = m_slowestSeen;
        bool waited = false;
        while (!m_transfersInFlight.empty() && (m_transfersInFlight.front().first < slowest || m_transferBytesInFlight > most)) {
            const auto [position, bytes] = m_transfersInFlight.front();
            if (position >= slowest) {
                ++m_stats.transferWaits;
                WaitUntil(position + 1);
                waited = true;
            }
            m_transfersInFlight.pop_front();
            m_transferBytesInFlight -= bytes;
        }
        // What the wait let the workers write is given back now, before the next copy is made.
        if (waited) {
            m_slowestSeen = Slowest();
            ReleaseShared();
        }
    }

    // The sent pixels holding every pixel of a buffer's rectangle, in its format; null where
    // none does (the caller waits for queued work touching it instead).
    const SentPixels* SentHolding(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1) {
        QueueTransfer();
        for (const SentPixels& p : m_sent)
            if (p.psm == psm && p.bp == bp && p.bw == bw && x0 >= p.x0 && y0 >= p.y0 && x1 < p.x0 + p.w && y1 < p.y0 + p.h) {
                ++m_stats.readsFromSent;
                return &p;
            }
        return nullptr;
    }

private:
    // Keeps the pixels of a complete CLUT-sized transfer, sent in its own format from the corner
    // of its rectangle. No two kept transfers share a block: the older was forgotten.
    void KeepSent(const QueuedTransfer& t) {
        const Region& r = m_transferRegion;
        const uint32_t bits = GeometryOf(r.psm).bitsPerPixel;
        const int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
        const size_t need = size_t(w) * size_t(h) * (bits / 8);
        if (t.pieces.size() != 1 || t.pieces[0].first != bits || t.bytes.size() < need || t.start.x != 0 ||
            t.start.y != 0 || !t.start.pending.empty() || r.x1 >= 2048 || r.y1 >= 2048 || w * h > 256)
            return;
        SentPixels p{r.psm, r.bp, r.bw, r.x0, r.y0, w, h, SpanOfRows(r.psm, r.bp, r.bw, r.x0, r.x1, r.y0, r.y1), {}};
        for (size_t i = 0; i < size_t(w * h); ++i) {
            uint32_t v = 0;
            std::memcpy(&v, t.bytes.data() + i * (bits / 8), bits / 8);
            p.values[i] = v;
        }
        // A handful at most: a frame's CLUTs are sent to a few places, and each forgets the last.
        if (m_sent.size() == 8) m_sent.erase(m_sent.begin());
        m_sent.push_back(p);
    }
    void ForgetSent(const BlockSpan& written) {
        std::erase_if(m_sent, [&](const SentPixels& p) { return p.blocks.Meets(written); });
    }

    static void WriteTransfer(const QueuedTransfer& t) {
        TransferCursor cursor = t.start;
        size_t at = 0;
        for (const auto& [bits, bytes] : t.pieces) {
            WriteImageBytes(cursor, bits, t.bytes.data() + at, bytes, true);
            at += bytes;
        }
    }

    // A cache line each: the game's thread reads every worker's `done` for each primitive it
    // queues, and each worker writes its own fields all the time.
    struct alignas(64) WorkerState {
        std::atomic<size_t> done{0};
        // The other workers asleep until this one passes a position: a bit each, and the position
        // each waits for (kNobody once woken). Read by this worker after every command.
        std::atomic<uint8_t> waiters{0};
        std::array<std::atomic<size_t>, kMaxThreads> waiterEnd;
        uint64_t pixels = 0;
        std::atomic<uint64_t> spins{0}, sleeps{0}; // read by the statistics while it runs
        std::atomic<uint64_t> waits{0}, waitNs{0}; // waits for other workers, and their wall time
        std::atomic<uint64_t> waitSleeps{0};       // ... that slept
        std::vector<std::pair<size_t, uint64_t>> timed; // timing commands: each drawn one's position and time
        // The worker's copy of the last shared state it drew with (DrawParts), and its CLUT.
        Draw draw{};
        uint64_t drawSerial = 0;
        const uint16_t* drawClut = nullptr;
        // Where the worker sleeps: whoever wakes it moves the bell on, so that a wake given
        // between its last look and its sleep is never lost.
        alignas(64) std::atomic<uint32_t> bell{0};
        std::atomic<bool> asleep{false};
        WorkerState() {
            for (auto& e : waiterEnd) e.store(kNobody);
        }
    };
    static constexpr size_t kNobody = ~size_t(0);

    // Linux's futex on a bell: sleep while it still reads `seen`, and wake its sleeper. A worker
    // that has nothing to draw sleeps at once instead of spinning: with seven workers the spins
    // cost more CPU time than a frame's drawing saved.
    static void Sleep(std::atomic<uint32_t>& bell, uint32_t seen) {
        static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&bell), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    }
    static void Ring(WorkerState& w) {
        w.bell.fetch_add(1);
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&w.bell), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    // Wakes the workers of `mask` that are asleep (or about to be: they look at the queue once
    // more after saying so, so a wake is never lost either way).
    uint32_t RingAsleep(uint32_t mask) {
        uint32_t rung = 0;
        for (size_t i = 0; i < m_state.size(); ++i)
            if ((mask >> i) & 1 && m_state[i]->asleep.load()) {
                Ring(*m_state[i]);
                ++rung;
            }
        return rung;
    }

    // Band b is drawn by worker b % n, for good. What the workers wait for is the busiest of them
    // between two segments (about ten a frame), not over a frame: neighbouring bands on different
    // workers share out the rows any stretch between barriers draws, from a pass over the whole
    // screen to a model in a few bands. In the driven run, with the bands shared out by what each
    // cost over the last frames (the costliest first, to the worker with the least), the busiest
    // worker's time between barriers came to 6 % more, and with the whole run's costs known ahead
    // still 1 % more: costly bands lie together, and go to different workers only by chance.
    // Settling the owners afresh behind every barrier did no better. Shared out for each stretch
    // as the same stretch of the last frame cost (its pixels, a triangle's weighing four of a
    // sprite's; the costliest band first, to the worker with the least), the busiest worker's
    // share of each stretch's pixels came 1.4 % closer to an even one, but the workers' CPU time
    // per frame rose by about a tenth: a band's rows no longer stayed in one worker's cache. Each
    // band given, at its first primitive of a stretch, to the worker with the least so far, the
    // barriers fell from 9.5 to 8.6 a frame but the stretches came 6 % further from even, and the
    // run was no faster.
    //
    // Up to four workers take bands in pairs (64 rows): a primitive across two bands of a pair is
    // set up and drawn once, by one worker, where two had each set it up for their band (with four
    // workers the sprites' and triangles' set-ups were a seventh of the workers' instructions in
    // the driven run, and fell by two fifths). A pass over 512 rows still gives two or four
    // workers the same share; pairs would leave some of five or more without any.
    void ShareBands() {
        const size_t run = size_t(BandsPerRun(m_wanted));
        for (size_t b = 0; b < m_owner.size(); ++b) m_owner[b] = int(b / run % size_t(m_wanted));
    }
    static int BandsPerRun(int workers) { return workers <= 4 ? 2 : 1; }

    size_t Slowest() const {
        size_t least = m_queued;
        for (const auto& w : m_state) least = std::min(least, w->done.load(std::memory_order_acquire));
        return least;
    }

    // Makes the queued primitives visible to the workers. A worker says it is asleep before it
    // looks at the queue a last time, and the queue is published before that is read, so a wake
    // is never lost. Those asleep with parts to draw are woken every kWakeEvery primitives, and
    // every one asleep after kWakeArea pixels or whenever the game's thread is about to wait for
    // them (wake), since even a worker without parts must pass the commands. A wake costs the
    // game's thread a system call, far more than queueing a primitive: workers with no part in
    // what was queued since are left asleep.
    void Publish(bool wake) {
        if (m_published != m_queued) {
            m_published = m_queued;
            m_visible.store(m_queued);
        }
        // Workers left asleep since the last wake of all are behind even where nothing was
        // queued since the last wake of those with parts.
        if (wake ? m_wokenAll != m_queued : m_queued - m_woken >= kWakeEvery) {
            m_woken = m_queued;
            if (wake) m_wokenAll = m_queued;
            m_areaSinceWake = 0;
            m_stats.wakes += RingAsleep(wake ? ~0u : m_pendingWork);
            m_pendingWork = 0;
        }
    }

    // The game's thread waits until every worker has passed the command at `target` - 1: a while
    // spinning, then asleep until the last of them passes it. Only a worker that has passed it
    // wakes the game's thread (workers waiting for each other have a wake of their own): woken by
    // every worker at every barrier and end of its work, it woke dozens of times a frame for
    // nothing, on a core a worker wanted.
    void WaitUntil(size_t target) {
        const auto done = [&] { return Slowest() >= target; };
        if (done()) return;
        // A worker asleep since before what it must draw was published would never get there:
        // new segments, unlike barriers, wake no one.
        Publish(true);
        const uint64_t start = MonotonicNs();
        if (!Spin(done, m_stats.gameSpins)) {
            ++m_stats.gameSleeps;
            m_gameWaitsFor.store(target);
            m_gameWaiting.store(true);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_gameWake.wait(lock, done);
            m_gameWaiting.store(false);
        }
        m_stats.waitNs += MonotonicNs() - start;
    }
    static uint64_t MonotonicNs() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
    }

    static void Pause() {
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }

    // Spins until done() or kSpinTime has passed, counting the pauses; returns done().
    template <class Done, class Count>
    static bool Spin(Done done, Count& pauses) {
        const auto start = std::chrono::steady_clock::now();
        uint64_t n = 0;
        for (;;) {
            for (int i = 0; i < 16; ++i, ++n) {
                if (done()) {
                    pauses += n;
                    return true;
                }
                Pause();
            }
            if (std::chrono::steady_clock::now() - start >= kSpinTime) {
                pauses += n;
                return done();
            }
        }
    }

    void Start() {
        if (!m_threads.empty()) return;
        // The workers allocate next to nothing, yet each came to hold a heap of the C library's
        // own, some 70 KB of memory each: threads made from now on share the existing heaps.
        static const bool shared = [] { return mallopt(M_ARENA_MAX, 1) == 1; }();
        (void)shared;
        m_ring.resize(kRing);
        m_stop.store(false);
        m_pendingWork = 0;
        m_transfersInFlight.clear();
        m_transferBytesInFlight = 0;
        m_queued = m_published = m_woken = m_wokenAll = m_joinedAt = m_slowestSeen = m_released = 0;
        m_areaSinceWake = 0;
        m_visible.store(0);
        for (auto& kept : m_shared) m_spare.push_back(std::move(kept));
        m_shared.clear();
        m_state.clear();
        ShareBands();
        for (int i = 0; i < m_wanted; ++i) m_state.push_back(std::make_unique<WorkerState>());
        for (int i = 0; i < m_wanted; ++i) m_threads.emplace_back([this, i] { Run(i); });
    }

    void Stop() {
        if (m_threads.empty()) return;
        m_stop.store(true);
        for (auto& w : m_state) Ring(*w);
        for (auto& t : m_threads) t.join();
        m_threads.clear();
    }

    void Run(int index) {
        WorkerState& me = *m_state[size_t(index)];
        size_t next = 0;
        for (;;) {
            size_t visible = m_visible.load();
            if (visible == next) {
                me.sleeps.fetch_add(1, std::memory_order_relaxed);
                for (;;) {
                    const uint32_t seen = me.bell.load();
                    me.asleep.store(true);
                    visible = m_visible.load();
                    if (visible != next || m_stop.load()) break;
                    Sleep(me.bell, seen);
                }
                me.asleep.store(false);
                if (visible == next) return; // stopped with nothing left
            }
            for (; next < visible; ++next) {
                const Command& c = m_ring[next % kRing];
                if (c.waits && c.waitFor[size_t(index)] != 0) WaitForWorkers(c, index, me);
                if ((c.drawers >> index) & 1) {
                    const bool timed = m_timeCommands.load(std::memory_order_relaxed);
                    const uint64_t start = timed ? MonotonicNs() : 0;
                    bool drew = false;
                    if (c.transfer) {
                        if ((drew = c.owner == index)) WriteTransfer(*c.transfer);
                    } else {
                        drew = DrawParts(c, index, me);
                    }
                    if (drew && timed) me.timed.push_back({next, MonotonicNs() - start});
                }
                // Each command's end is published at once: another worker may wait for it.
                me.done.store(next + 1);
                NotifyDone(me, next + 1);
            }
        }
    }

    // Wakes whoever waits for this worker's progress to `done`: the game's thread, and workers
    // asleep until it passes a position (each one its own, so that the others' progress wakes
    // no one).
    void NotifyDone(WorkerState& me, size_t done) {
        if (m_gameWaiting.load() && done >= m_gameWaitsFor.load()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gameWake.notify_one();
        }
        const uint8_t waiters = me.waiters.load();
        if (waiters == 0) return;
        for (size_t v = 0; v < m_state.size(); ++v) {
            if (!((waiters >> v) & 1)) continue;
            size_t end = me.waiterEnd[v].load();
            // Only one waker takes the wait (the waiter may also have given it up, passed).
            if (end > done || !me.waiterEnd[v].compare_exchange_strong(end, kNobody)) continue;
            me.waiters.fetch_and(uint8_t(~(1u << v)));
            Ring(*m_state[v]);
        }
    }

    // Waits, before a command, for each worker the command names for this one to pass its
    // position: a while spinning, then asleep. Its own progress is published first: the workers
    // it waits for may be waiting for it, for an earlier position. The worker and the one it
    // waits for store their position and the wake wanted, then read the other's, sequentially
    // consistent: of the two, at least one sees the other's.
    void WaitForWorkers(const Command& c, int index, WorkerState& me) {
        uint8_t mask = c.waitFor[size_t(index)];
        for (int v = 0; mask != 0; ++v, mask = uint8_t(mask >> 1)) {
            if (!(mask & 1)) continue;
            WorkerState& other = *m_state[size_t(v)];
            const size_t end = c.waitEnd[size_t(v)];
            const auto passed = [&] { return other.done.load() >= end; };
            if (passed()) continue;
            const uint64_t start = MonotonicNs();
            me.waits.fetch_add(1, std::memory_order_relaxed);
            // The other may be asleep, with no part of its own in what was published since (the
            // game's thread wakes only workers with parts, and only every so often): it is woken
            // to pass the commands up to `end`.
            if (other.asleep.load()) Ring(other);
            me.sleeps.fetch_add(1, std::memory_order_relaxed);
            me.waitSleeps.fetch_add(1, std::memory_order_relaxed);
            // The position and the bit are set before `done` is read again, and the other sets
            // `done` before it reads them: of the two, at least one sees the other's.
            const uint8_t bit = uint8_t(1u << index);
            for (;;) {
                const uint32_t seen = me.bell.load();
                other.waiterEnd[size_t(index)].store(end);
                other.waiters.fetch_or(bit);
                if (passed()) break;
                Sleep(me.bell, seen);
            }
            other.waiterEnd[size_t(index)].store(kNobody);
            other.waiters.fetch_and(uint8_t(~bit));
            me.waitNs.fetch_add(MonotonicNs() - start, std::memory_order_relaxed);
        }
    }

    // Claims the primitive cut in bands, each drawn by its worker; failing that, one whose bands
    // meet (a pass that reads rows of its own target below those it writes) cut in one slice of
    // columns per worker, which keep apart where each pixel reads only texels of its own column.
    // Only sprites are cut in columns: their pixels do not depend on where a row starts.
    bool ClaimCut(const Draw& d, const Vertex* q, const Area& a, Cut& cut) {
        const int n = m_wanted;
        cut = {};
        // Most triangles of a model find every band they cover holding their registers' claims.
        if (d.type != 6 && m_claims.BandsHold(a.y0 >> kBandShift, a.y1 >> kBandShift, d.version)) {
            m_claims.ForgetWaits();
            return true;
        }
        int count = 0;
        for (int b = a.y0 >> kBandShift; b <= a.y1 >> kBandShift; ++b) {
            const int y0 = std::max(a.y0, b << kBandShift), y1 = std::min(a.y1, ((b + 1) << kBandShift) - 1);
            const int ry0 = std::max(d.sy0, b << kBandShift), ry1 = std::min(d.sy1, ((b + 1) << kBandShift) - 1);
            m_parts[size_t(count++)] = {m_owner[size_t(b)], b, {a.x0, a.x1, y0, y1}, {d.sx0, d.sx1, ry0, ry1}};
        }
        cut = {};
        if (m_claims.Claim(d, q, m_parts.data(), count)) return true;
        if (d.type != 6 || count == 1) return false;
        // Slices of whole blocks of the frame and depth buffers, of whole pages where the sprite
        // is wide enough to give each worker one: those are claimed a page at a time.
        const int width = a.x1 - a.x0 + 1;
        const int pageW = int(std::max(GeometryOf(d.fpsm).pageW, GeometryOf(d.zpsm).pageW));
        const int align = width >= n * pageW ? pageW : int(std::max(GeometryOf(d.fpsm).blockW, GeometryOf(d.zpsm).blockW));
        cut.sliceW = std::max(align, (width + n * align - 1) / (n * align) * align);
        cut.sliceX0 = a.x0 & ~(align - 1);
        // The first slice's worker follows the sprite's place across the screen: a pass drawn as
        // strips narrower than a slice per worker (two slices of 16 columns each) left the third
        // worker without any.
        cut.sliceFirst = (cut.sliceX0 / align) % n;
        count = 0;
        for (int k = 0; cut.sliceX0 + k * cut.sliceW <= a.x1; ++k) {
            const int x0 = std::max(a.x0, cut.sliceX0 + k * cut.sliceW), x1 = std::min(a.x1, cut.sliceX0 + (k + 1) * cut.sliceW - 1);
            m_parts[size_t(count++)] = {(cut.sliceFirst + k) % n, -1, {x0, x1, a.y0, a.y1}, {x0, x1, a.y0, a.y1}};
        }
        if (count > 1 && m_claims.Claim(d, q, m_parts.data(), count)) return true;
        cut = {};
        return false;
    }

    // This worker's parts of a queued primitive: the primitive with its scissor narrowed to each.
    // A worker with no part in it (most primitives cover one or two bands) copies nothing.
    bool DrawParts(const Command& c, int index, WorkerState& me) {
        const int n = m_wanted;
        const Draw& shared = *c.d;
        Draw& d = me.draw;
        bool copied = false;
        // The copy is kept while the worker's commands share the state (a model's triangles): a
        // Draw is most of a kilobyte, copied for every part.
        const auto mine = [&] {
            if (copied) return;
            const uint16_t* clut = c.clut ? c.clut->data() : shared.clut;
            if (me.drawSerial != c.drawSerial || me.drawClut != clut) {
                d = shared;
                d.pixels = &me.pixels;
                d.clut = clut;
                me.drawSerial = c.drawSerial;
                me.drawClut = clut;
            }
            d.sx0 = shared.sx0;
            d.sx1 = shared.sx1;
            d.sy0 = shared.sy0;
            d.sy1 = shared.sy1;
            copied = true;
        };
        if (c.sliceW > 0) {
            for (int k = (index - c.sliceFirst + n) % n; c.sliceX0 + k * c.sliceW <= c.x1; k += n) {
                mine();
                d.sx0 = std::max(shared.sx0, c.sliceX0 + k * c.sliceW);
                d.sx1 = std::min(shared.sx1, c.sliceX0 + (k + 1) * c.sliceW - 1);
                DrawPrimitive(d, c.v);
            }
            return copied;
        }
        // Neighbouring bands of this worker's are drawn as one part: the primitive is set up once.
        const int last = c.y1 >> kBandShift;
        for (int b = c.y0 >> kBandShift; b <= last; ++b) {
            if (m_owner[size_t(b)] != index) continue;
            int end = b;
            while (end < last && m_owner[size_t(end + 1)] == index) ++end;
            mine();
            d.sy0 = std::max(shared.sy0, b << kBandShift);
            d.sy1 = std::min(shared.sy1, ((end + 1) << kBandShift) - 1);
            DrawPrimitive(d, c.v);
            b = end;
        }
        return copied;
    }

    // Timing the workers' commands (TimeCommands), the queue's commands in turn: whether each
    // began a segment, and what its parts waited for.
    struct TimedCommand {
        bool segmentStart;
        Claims::Waits waits;
    };
    std::atomic<bool> m_timeCommands{false};
    bool m_segmentStarted = false;
    std::vector<TimedCommand> m_timedQueue;

    int m_wanted = 1;
    // The adaptation (FieldPassed): 4 stints of 4 fields each way, then the faster way for 10 s
    // or more (2 s where a way drew nothing or the workers won the drawing back:
    // FieldsToNextComparison), or until a window of fields draws four times the comparison's area
    // (at least a tenth of a 640 x 512 screen a field).
    static constexpr int kAdaptStint = 4, kAdaptTrial = 32, kAdaptRun = 500, kAdaptWindow = 16, kAdaptRetry = 100;
    static constexpr uint64_t kAdaptLeastArea = 640 * 512 / 10;
    uint64_t m_hereArea = 0;  // the rectangles' pixels of the primitives the adaptation drew here
    uint64_t m_areaMark = 0;  // DrawnArea() at the start of the comparison or of the window
    uint64_t m_trialArea = 0; // the last comparison's drawn area per field
    int m_windowFields = 0;
    hw::gs::DrawingAdaptation m_adaptation = hw::gs::DrawingAdaptation::Off;
    bool m_here = false; // the game's thread draws, the workers sleep
    bool m_drewHere = false; // the last comparison gave the game's thread the drawing (or none was made)
    int m_hereStreak = 0;    // ... and so many before it in a row, each having measured both ways
    int m_trialLeft = 0, m_runLeft = 0;
    AdaptationTrial m_trial; // the comparison's figures so far
    // At the start of the comparison's stint: DrawnArea(), the wall clock, RunQueueNs() and its
    // way's figure of the trial.
    struct Stint {
        uint64_t area, wallNs, runQueueNs, drawingNs;
    } m_stint{};
    std::vector<std::thread> m_threads;
    std::vector<std::unique_ptr<WorkerState>> m_state;
    std::vector<Command> m_ring;
    std::deque<std::unique_ptr<SharedDraw>> m_shared; // oldest first
    std::vector<std::unique_ptr<SharedDraw>> m_spare;
    uint64_t m_drawSerial = 0; // the last SharedDraw::serial given
    size_t m_queued = 0, m_published = 0, m_woken = 0, m_wokenAll = 0;
    size_t m_joinedAt = 0; // m_queued at the last join
    size_t m_slowestSeen = 0; // Slowest() when FreeSlot last looked
    size_t m_released = 0;    // the commands whose transfers and CLUTs are given back
    hw::gs::DrawingStats m_stats;
    int64_t m_areaSinceWake = 0;
    std::atomic<size_t> m_visible{0};
    uint32_t m_pendingWork = 0; // the workers with parts queued since sleepers were last woken
    std::atomic<bool> m_gameWaiting{false};
    std::atomic<size_t> m_gameWaitsFor{0}; // what the game's thread waits for the workers to pass
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_gameWake;
    Claims m_claims;
    std::array<Part, kBands> m_parts{};
    std::shared_ptr<const Clut> m_clut;
    uint64_t m_clutVersion = 0;
    std::array<int, kBands> m_owner{};    // the worker drawing each band
    QueuedTransfer m_transfer; // the queued transfer's image data not yet in the queue
    Region m_transferRegion{};  // its rectangle
    bool m_transferKept = false; // it is sent to CLUT-sized memory a CLUT load may read
    bool m_transferComplete = false; // every pixel of it was sent
    std::vector<SentPixels> m_sent;
    uint64_t m_transfersQueued = 0;
    std::deque<std::pair<size_t, size_t>> m_transfersInFlight; // queued transfers' positions and bytes, oldest first
    size_t m_transferBytesInFlight = 0;
};

Workers& TheWorkers() {
    State(); // the state outlives the workers, which may still be drawing into its memory
    static Workers w;
    return w;
}

} // namespace

bool DrawingOnWorkers() { return TheWorkers().Submits(); }

void Submit(GsState& s, const Draw& d, const Vertex* q) {
    Workers& w = TheWorkers();
    Workers::TrialTimer timer(w);
    w.Submit(s, d, q);
}

void JoinDrawing(GsState& s) {
    Workers& w = TheWorkers();
    Workers::TrialTimer timer(w);
    w.Join(s, JoinCause::Read);
}

bool QueueTransferTouching(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1) {
    Workers& w = TheWorkers();
    Workers::TrialTimer timer(w);
    return w.Active() && w.DeferTransfer(psm, bp, bw, x0, x1, y0, y1);
}

void QueueImageBytes(GsState& s, uint32_t bits, const uint8_t* data, size_t bytes) {
    Workers& w = TheWorkers();
    Workers::TrialTimer timer(w);
    w.KeepImageBytes(s, bits, data, bytes);
}

void EndQueuedTransfer(GsState& s) {
    if (!s.trxQueued) return;
    Workers& w = TheWorkers();
    Workers::TrialTimer timer(w);
    w.QueueTransfer();
    s.trxQueued = false;
}

void DrawingFieldPassed(GsState& s) { TheWorkers().FieldPassed(s); }

bool QueuedTransferPixels(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1, SentRectangle& out) {
    Workers& w = TheWorkers();
    if (!w.Active()) return false;
    const SentPixels* p = w.SentHolding(psm, bp, bw, x0, x1, y0, y1);
    if (!p) return false;
    out = {p->values.data() + (y0 - p->y0) * p->w + (x0 - p->x0), uint32_t(p->w)};
    return true;
}

void JoinDrawingTouching(GsState& s, uint32_t psm, uint32_t bp, uint32_t bw, int x0, int x1, int y0, int y1,
                         bool written) {
    Workers& w = TheWorkers();
    Workers::TrialTimer timer(w);
    if (w.Active()) w.WaitTouching(s, psm, bp, bw, x0, x1, y0, y1, written);
}

} // namespace hw::gs::detail

namespace hw::gs {

void SetDrawingThreads(int n) {
    // A transfer under way goes on writing directly, behind what was queued of it.
    detail::EndQueuedTransfer(detail::State());
    detail::JoinDrawing(detail::State());
    detail::TheWorkers().SetCount(n);
}

int DrawingThreads() { return detail::TheWorkers().Count(); }

void SetDrawingAdaptation(DrawingAdaptation a) {
    detail::EndQueuedTransfer(detail::State());
    detail::TheWorkers().SetAdaptation(detail::State(), a);
}

void TimeDrawingCommands() { detail::TheWorkers().TimeCommands(); }

DrawingStats DrawingStatsNow() { return detail::TheWorkers().Stats(detail::State()); }

int DefaultDrawingThreads() {
    int cores = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    if (cores <= 0) cores = int(std::thread::hardware_concurrency());
    // The game's thread keeps a core of its own: it queues the drawing, and workers sharing its
    // core make it wait for them (on four cores four workers ran no faster than one thread).
    return std::clamp(cores - 1, 1, detail::kMaxThreads);
}

} // namespace hw::gs
