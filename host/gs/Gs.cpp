// GS registers, the vertex queue, transfers between host and local memory, and the privileged
// registers with the display circuit's picture.
#include "GsMemory.h"
#include "GsState.h"
#include "GsThreads.h"
#include "hw/clock.h"
#include "hw/gsraster.h"
#include "hw/registers.h"

#include <algorithm>
#include <cstring>

namespace hw::gs {
namespace detail {

uint64_t NewDrawVersion() {
    static uint64_t last = 0;
    return ++last;
}

GsState& MakeState() {
    static GsState s = [] {
        GsState g;
        g.mem.resize(gslayout::kLocalMemoryBytes + kLocalMemoryPadding); // zero, as calloc left it
        return g;
    }();
    gState = &s;
    return s;
}

namespace {

using namespace gslayout;

int VerticesFor(int type) {
    static const int n[8] = {1, 2, 2, 3, 3, 3, 2, 0};
    return n[type & 7];
}

// The queue after a primitive's last vertex: strips and fans keep the vertices they share.
int QueuedAfterKick(int type) { return type == 2 ? 1 : type == 4 || type == 5 ? 2 : 0; }

void AddVertex(GsState& s, uint64_t v, bool withFog, bool kick) {
    if (!Rasterising()) {
        // Nothing reads a vertex that is never drawn: only the queue's count moves on.
        const int need = VerticesFor(int(Bits(s.prim, 0, 3)));
        if (need != 0 && ++s.queued >= need) s.queued = QueuedAfterKick(int(Bits(s.prim, 0, 3)));
        return;
    }
    uint64_t attr = s.prmodecont ? s.prim : s.prmode;
    const Context& c = s.ctx[Bits(attr, 9, 1)];
    Vertex vx;
    vx.x = int32_t(Bits(v, 0, 16)) - int32_t(Bits(c.xyoffset, 0, 16));
    vx.y = int32_t(Bits(v, 16, 16)) - int32_t(Bits(c.xyoffset, 32, 16));
    vx.z = withFog ? uint32_t(Bits(v, 32, 24)) : uint32_t(Bits(v, 32, 32));
    vx.fog = withFog ? uint8_t(Bits(v, 56, 8)) : s.fog;
    vx.rgba = s.rgba;
    vx.s = s.s;
    vx.t = s.t;
    vx.q = s.q;
    vx.u = s.u;
    vx.v = s.v;
    int type = int(Bits(s.prim, 0, 3));
    int need = VerticesFor(type);
    if (need == 0) return;
    s.queue[s.queued++] = vx;
    if (s.queued < need) return;
    if (kick) DrawKick(s);
    switch (type) {
    case 2: s.queue[0] = s.queue[1]; break;
    case 4: s.queue[0] = s.queue[1]; s.queue[1] = s.queue[2]; break;
    case 5: s.queue[1] = s.queue[2]; break;
    default: break;
    }
    s.queued = QueuedAfterKick(type);
}

uint32_t TransferBits(uint32_t psm) {
    switch (psm) {
    case PSMCT24: case PSMZ24: return 24;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: return 16;
    case PSMT8: case PSMT8H: return 8;
    case PSMT4: case PSMT4HL: case PSMT4HH: return 4;
    default: return 32;
    }
}

// A transfer's rectangle and its buffers are latched when TRXDIR starts it.
void StartTransfer(GsState& s, uint32_t dir) {
    EndQueuedTransfer(s);
    ++s.transfersStarted;
    s.trx.x = s.trx.y = 0;
    s.trx.pending.clear();
    s.trx.dir = -1;
    const uint32_t rrw = uint32_t(Bits(s.trxreg, 0, 12)), rrh = uint32_t(Bits(s.trxreg, 32, 12));
    if (rrw == 0 || rrh == 0) return;
    uint8_t* const mem = s.mem.data();
    const uint32_t sx = uint32_t(Bits(s.trxpos, 0, 11)), sy = uint32_t(Bits(s.trxpos, 16, 11));
    const uint32_t dx = uint32_t(Bits(s.trxpos, 32, 11)), dy = uint32_t(Bits(s.trxpos, 48, 11));
    const uint32_t spsm = uint32_t(Bits(s.bitbltbuf, 24, 6)), dpsm = uint32_t(Bits(s.bitbltbuf, 56, 6));
    const uint32_t sbp = uint32_t(Bits(s.bitbltbuf, 0, 14)), sbw = uint32_t(Bits(s.bitbltbuf, 16, 6));
    const uint32_t dbp = uint32_t(Bits(s.bitbltbuf, 32, 14)), dbw = uint32_t(Bits(s.bitbltbuf, 48, 6));
    const AnySurface source = MakeAnySurface(mem, spsm, sbp, sbw);
    const AnySurface target = MakeAnySurface(mem, dpsm, dbp, dbw);
    // Queued drawing that reads what the transfer writes, or writes what it reads, finishes
    // first. Rectangles that wrap at 2048 are checked whole.
    // A host-to-local transfer into drawing still queued goes into the queue behind it instead,
    // for a drawing thread to write.
    auto touching = [&](uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, bool written, bool queue) {
        const bool wraps = x + rrw > 2048 || y + rrh > 2048;
        const int x0 = wraps ? 0 : int(x), x1 = wraps ? 2047 : int(x + rrw - 1);
        const int y0 = wraps ? 0 : int(y), y1 = wraps ? 2047 : int(y + rrh - 1);
        if (queue && QueueTransferTouching(psm, bp, bw, x0, x1, y0, y1)) return true;
        JoinDrawingTouching(s, psm, bp, bw, x0, x1, y0, y1, written);
        return false;
    };
    if (dir == 1 || dir == 2) touching(spsm, sbp, sbw, sx, sy, false, false);
    if (dir == 0 || dir == 2) s.trxQueued = touching(dpsm, dbp, dbw, dx, dy, true, dir == 0 && Rasterising());
    if (dir == 0) {
        s.trx.dir = 0;
        s.trx.target = target;
        s.trx.w = rrw;
        s.trx.h = rrh;
        s.trx.dx = dx;
        s.trx.dy = dy;
        return;
    }
    if (dir == 1) {
        // The whole rectangle at once, in the source's pixel size (4-bit pixels two to a byte).
        const uint32_t bits = TransferBits(spsm);
        const uint64_t pixels = uint64_t(rrw) * rrh;
        s.readback.assign(size_t(bits == 4 ? pixels / 2 : pixels * (bits / 8)), 0);
        s.readbackPos = 0;
        uint8_t* out = s.readback.data();
        uint64_t i = 0;
        for (uint32_t y = 0; y < rrh; ++y)
            for (uint32_t x = 0; x < rrw; ++x, ++i) {
                const uint32_t v = source.Read((sx + x) & 2047, (sy + y) & 2047);
                if (bits == 4) {
                    if (i / 2 < s.readback.size()) out[i / 2] |= uint8_t((v & 0xF) << ((i & 1) * 4));
                } else {
                    for (uint32_t b = 0; b < bits / 8; ++b) *out++ = uint8_t(v >> (8 * b));
                }
            }
        return;
    }
    // Without drawing, local memory holds no picture to copy (nothing reads it back but a grab).
    if (dir == 2 && Rasterising())
        for (uint32_t y = 0; y < rrh; ++y)
            for (uint32_t x = 0; x < rrw; ++x)
                target.Write((dx + x) & 2047, (dy + y) & 2047, source.Read((sx + x) & 2047, (sy + y) & 2047));
}

void PutTransferPixel(TransferCursor& c, uint32_t value, bool write) {
    if (write) c.target.Write((c.dx + c.x) & 2047, (c.dy + c.y) & 2047, value);
    if (++c.x >= c.w) {
        c.x = 0;
        if (++c.y >= c.h) c.dir = -1;
    }
}

// The pixel at `i` of a host-to-local stream: kStep bytes, little end first, or (kStep 0) the
// nibble of a 4-bit stream, low nibble first.
template <uint32_t kStep>
inline uint32_t StreamPixel(const uint8_t* data, size_t i) {
    if constexpr (kStep == 0) return (data[i >> 1] >> ((i & 1) * 4)) & 0xF;
    if constexpr (kStep == 1) return data[i];
    if constexpr (kStep == 2) return uint32_t(data[2 * i]) | uint32_t(data[2 * i + 1]) << 8;
    if constexpr (kStep == 3)
        return uint32_t(data[3 * i]) | uint32_t(data[3 * i + 1]) << 8 | uint32_t(data[3 * i + 2]) << 16;
    uint32_t v;
    std::memcpy(&v, data + 4 * i, 4);
    return v;
}

// n pixels of the stream from pixel `first` on, along row y from x0: the row's address and the
// format are looked up once, not per pixel, as textures arrive every frame.
template <uint32_t kStep>
void WriteTransferRow(const AnySurface& t, uint32_t y, uint32_t x0, const uint8_t* data, size_t first, uint32_t n) {
    uint8_t* const mem = t.plain.mem;
    if (t.isSwizzled) {
        const uint32_t row = t.swizzled.Row(y), mask = t.swizzled.mask;
        const uint32_t* const xo = t.swizzled.XoOf(y);
        if (t.plain.psm == gslayout::PSMT8) {
            for (uint32_t k = 0; k < n; ++k) mem[(row + xo[(x0 + k) & 2047]) & mask] = uint8_t(StreamPixel<kStep>(data, first + k));
            return;
        }
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t a = (row + xo[(x0 + k) & 2047]) & mask, v = StreamPixel<kStep>(data, first + k);
            uint8_t& b = mem[a >> 1];
            b = (a & 1) ? uint8_t((b & 0x0F) | ((v & 0xF) << 4)) : uint8_t((b & 0xF0) | (v & 0xF));
        }
        return;
    }
    if (!t.plain.xo) {
        for (uint32_t k = 0; k < n; ++k) t.Write((x0 + k) & 2047, y, StreamPixel<kStep>(data, first + k));
        return;
    }
    const uint32_t row = t.plain.Row(y);
    if (t.plain.psm == gslayout::PSMCT32 || t.plain.psm == gslayout::PSMZ32) {
        uint32_t k = 0;
        for (; k < n && ((x0 + k) & 7) != 0; ++k) Store32(mem, t.plain.AddrIn(row, x0 + k), StreamPixel<kStep>(data, first + k));
        if constexpr (kStep == 4) {
            // Eight pixels from a multiple of 8 lie in one row of one block, as four pairs 16 bytes
            // apart (the column layout), so they go as four 8-byte copies.
            for (; k + 8 <= n; k += 8) {
                const uint32_t a = t.plain.AddrIn(row, x0 + k);
                const uint8_t* src = data + 4 * (first + k);
                for (uint32_t pair = 0; pair < 4; ++pair) std::memcpy(mem + a + 16 * pair, src + 8 * pair, 8);
            }
        }
        for (; k < n; ++k) Store32(mem, t.plain.AddrIn(row, x0 + k), StreamPixel<kStep>(data, first + k));
        return;
    }
    for (uint32_t k = 0; k < n; ++k) t.plain.WriteAt(t.plain.AddrIn(row, x0 + k), StreamPixel<kStep>(data, first + k));
}

// PSMT8 and PSMT4 blocks (16 x 16 bytes, 32 x 16 nibbles) written whole: each byte of a block
// made at once from the pixels of its units, found by the layout's column pattern, where the
// pixels one by one each read, masked and wrote back their byte.
struct IndexedBlock {
    uint16_t pixel[512]; // the pixel (its row in the block times the block's width, plus its x) of each unit
};
constexpr IndexedBlock MakeIndexedBlock(bool four) {
    IndexedBlock b{};
    const uint32_t w = four ? 32 : 16;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < w; ++x)
            b.pixel[four ? gslayout::ColumnNibble4(x, y) : gslayout::ColumnByte8(x, y)] = uint16_t(y * w + x);
    return b;
}
constexpr IndexedBlock kIndexedBlocks[2] = {MakeIndexedBlock(false), MakeIndexedBlock(true)};

// A band of whole blocks of an 8-bit (step 1) or 4-bit (step 0) buffer: the rows y to y + 15, w
// pixels each from x0 (both on blocks), from the stream's pixels from `first` on. False, nothing
// written, where a block of the band does not start on a block in memory.
template <uint32_t kStep>
bool WriteTransferBlocks(const AnySurface& t, uint32_t y, uint32_t x0, uint32_t w, const uint8_t* data, size_t first) {
    constexpr bool kFour = kStep == 0;
    constexpr uint32_t kW = kFour ? 32 : 16, kUnits = kFour ? 2 : 1;
    const SwizzledSurface& sw = t.swizzled;
    const uint32_t row = sw.Row(y);
    const uint32_t* const xo = sw.XoOf(y);
    auto start = [&](uint32_t bx) { return (row + xo[(x0 + bx) & 2047]) & sw.mask; };
    for (uint32_t bx = 0; bx < w; bx += kW)
        if (start(bx) % (gslayout::kBlockBytes * kUnits) != 0) return false;
    const uint16_t* const pixel = kIndexedBlocks[kFour].pixel;
    for (uint32_t bx = 0; bx < w; bx += kW) {
        uint8_t* const out = t.plain.mem + start(bx) / kUnits;
        const size_t origin = first + bx;
        auto at = [&](uint32_t p) { return origin + size_t(p / kW) * w + p % kW; };
        for (uint32_t j = 0; j < gslayout::kBlockBytes; ++j) {
            if constexpr (kFour)
                out[j] = uint8_t(StreamPixel<0>(data, at(pixel[2 * j])) | StreamPixel<0>(data, at(pixel[2 * j + 1])) << 4);
            else
                out[j] = data[at(pixel[j])];
        }
    }
    return true;
}

// Two rows of a 32-bit buffer, y and y + 1, n pixels each from x0, from 4-byte stream pixels (row
// y's at `first`, row y + 1's right after). Where row y + 1's eight pixels from a multiple of 8
// lie 8 bytes after row y's (an even row and the next: their pairs alternate in 16-byte column
// units), each unit is written whole, so the block's cache lines are written once, not twice.
void WriteTransferRowPair(const AnySurface& t, uint32_t y, uint32_t x0, const uint8_t* data, size_t first, uint32_t n) {
    uint8_t* const mem = t.plain.mem;
    const uint32_t row0 = t.plain.Row(y), row1 = t.plain.Row((y + 1) & 2047);
    const uint8_t* const src0 = data + 4 * first;
    const uint8_t* const src1 = src0 + 4 * size_t(n);
    auto one = [&](uint32_t k) {
        Store32(mem, t.plain.AddrIn(row0, x0 + k), Load32(src0, 4 * k));
        Store32(mem, t.plain.AddrIn(row1, x0 + k), Load32(src1, 4 * k));
    };
    uint32_t k = 0;
    for (; k < n && ((x0 + k) & 7) != 0; ++k) one(k);
    for (; k + 8 <= n; k += 8) {
        const uint32_t a0 = t.plain.AddrIn(row0, x0 + k), a1 = t.plain.AddrIn(row1, x0 + k);
        const uint8_t* const p0 = src0 + 4 * k;
        const uint8_t* const p1 = src1 + 4 * k;
        if (a1 == a0 + 8) {
            for (uint32_t pair = 0; pair < 4; ++pair) {
                uint8_t unit[16];
                std::memcpy(unit, p0 + 8 * pair, 8);
                std::memcpy(unit + 8, p1 + 8 * pair, 8);
                std::memcpy(mem + a0 + 16 * pair, unit, 16);
            }
        } else {
            for (uint32_t pair = 0; pair < 4; ++pair) {
                std::memcpy(mem + a0 + 16 * pair, p0 + 8 * pair, 8);
                std::memcpy(mem + a1 + 16 * pair, p1 + 8 * pair, 8);
            }
        }
    }
    for (; k < n; ++k) one(k);
}

// Up to `pixels` whole pixels of the stream (`step` bytes each, 0 for nibbles) written along the
// transfer's rows, as PutTransferPixel writes them one by one. Returns the pixels taken.
// Without drawing, a transfer only moves its place on: the pixels it would write are read by
// nothing but drawing and a grab, and neither runs. This is most of an undrawn frame's GS work.
size_t SkipTransferPixels(TransferCursor& c, size_t pixels) {
    const uint64_t done = uint64_t(c.y) * c.w + c.x, total = uint64_t(c.h) * c.w;
    const uint64_t taken = std::min<uint64_t>(pixels, total - done);
    c.y = uint32_t((done + taken) / c.w);
    c.x = uint32_t((done + taken) % c.w);
    if (c.y >= c.h) c.dir = -1;
    return size_t(taken);
}

size_t PutTransferPixels(TransferCursor& c, const uint8_t* data, size_t pixels, uint32_t step, bool write) {
    if (!write) return c.dir == 0 ? SkipTransferPixels(c, pixels) : 0;
    size_t taken = 0;
    const AnySurface& t = c.target;
    const bool pairs = step == 4 && !t.isSwizzled && t.plain.xo && (t.plain.psm == gslayout::PSMCT32 || t.plain.psm == gslayout::PSMZ32);
    // 8- and 4-bit textures go a band of whole blocks at a time where the rectangle's columns and
    // the band's rows lie on blocks and the stream holds the whole band.
    const uint32_t blockW = step == 0 ? 32 : 16;
    const bool blocks = t.isSwizzled && (step == 0 || step == 1) && c.dx % blockW == 0 && c.w % blockW == 0;
    while (taken < pixels && c.dir == 0) {
        if (blocks && c.x == 0 && ((c.dy + c.y) & 15) == 0 && c.y + 16 <= c.h && pixels - taken >= 16 * size_t(c.w)) {
            const uint32_t y = (c.dy + c.y) & 2047;
            if (step == 0 ? WriteTransferBlocks<0>(t, y, c.dx, c.w, data, taken) : WriteTransferBlocks<1>(t, y, c.dx, c.w, data, taken)) {
                taken += 16 * size_t(c.w);
                c.y += 16;
                if (c.y >= c.h) c.dir = -1;
                continue;
            }
        }
        if (pairs && c.x == 0 && c.y + 1 < c.h && pixels - taken >= 2 * size_t(c.w)) {
            WriteTransferRowPair(t, (c.dy + c.y) & 2047, c.dx, data, taken, c.w);
            taken += 2 * size_t(c.w);
            c.y += 2;
            if (c.y >= c.h) c.dir = -1;
            continue;
        }
        const uint32_t n = uint32_t(std::min<size_t>(pixels - taken, c.w - c.x));
        const uint32_t y = (c.dy + c.y) & 2047, x0 = c.dx + c.x;
        switch (step) {
        case 0: WriteTransferRow<0>(c.target, y, x0, data, taken, n); break;
        case 1: WriteTransferRow<1>(c.target, y, x0, data, taken, n); break;
        case 2: WriteTransferRow<2>(c.target, y, x0, data, taken, n); break;
        case 3: WriteTransferRow<3>(c.target, y, x0, data, taken, n); break;
        default: WriteTransferRow<4>(c.target, y, x0, data, taken, n); break;
        }
        taken += n;
        c.x += n;
        if (c.x >= c.w) {
            c.x = 0;
            if (++c.y >= c.h) c.dir = -1;
        }
    }
    return taken;
}

} // namespace

void WriteImageBytes(TransferCursor& c, uint32_t bits, const uint8_t* data, size_t bytes, bool write) {
    if (c.dir != 0) return;
    if (bits == 4) {
        PutTransferPixels(c, data, bytes * 2, 0, write);
        return;
    }
    const uint32_t step = bits / 8;
    size_t i = 0;
    // Finish a pixel split across two calls first.
    while (!c.pending.empty() && i < bytes) {
        c.pending.push_back(data[i++]);
        if (c.pending.size() == step) {
            uint32_t v = 0;
            for (uint32_t b = 0; b < step; ++b) v |= uint32_t(c.pending[b]) << (8 * b);
            c.pending.clear();
            PutTransferPixel(c, v, write);
            if (c.dir != 0) return;
        }
    }
    i += PutTransferPixels(c, data + i, (bytes - i) / step, step, write) * step;
    if (c.dir == 0)
        for (; i < bytes; ++i) c.pending.push_back(data[i]);
}

} // namespace detail

using namespace detail;

namespace {

// The registers with a transfer or the CLUT behind them, out of the way of the plain stores.
[[gnu::noinline]] void WriteTextureOrTransfer(GsState& s, uint32_t addr, uint64_t value) {
    switch (addr) {
    // The CLUT buffer feeds drawing alone.
    case TEX0_1: case TEX0_2: s.ctx[addr - TEX0_1].tex0 = value; if (Rasterising()) LoadClut(s, value); break;
    case TEX2_1: case TEX2_2: {
        Context& c = s.ctx[addr - TEX2_1];
        const uint64_t keep = (uint64_t(0x3F) << 20) | (~uint64_t(0) << 37);
        c.tex0 = (c.tex0 & ~keep) | (value & keep);
        c.tex2 = value;
        if (Rasterising()) LoadClut(s, c.tex0);
        break;
    }
    case TRXDIR: StartTransfer(s, uint32_t(value & 3)); break;
    case HWREG: {
        uint8_t b[8];
        std::memcpy(b, &value, 8);
        WriteImageData(b, 8);
        break;
    }
    default: break;
    }
}

} // namespace

// A register write is a store or two for all but a few registers, and there are a thousand of
// them a frame: those few are called out, so that the rest take no more than their stores.
void WriteRegister(uint32_t addr, uint64_t value) {
    GsState& s = State();
    addr &= 0xFF;
    s.regs[addr] = value;
    switch (addr) {
    case RGBAQ:
        s.rgba = uint32_t(value);
        std::memcpy(&s.q, reinterpret_cast<const char*>(&value) + 4, 4);
        return;
    case ST: {
        uint32_t lo = uint32_t(value), hi = uint32_t(value >> 32);
        std::memcpy(&s.s, &lo, 4);
        std::memcpy(&s.t, &hi, 4);
        return;
    }
    case UV: s.u = uint32_t(Bits(value, 0, 14)); s.v = uint32_t(Bits(value, 16, 14)); return;
    case XYZF2: AddVertex(s, value, true, true); return;
    case XYZ2: AddVertex(s, value, false, true); return;
    case XYZF3: AddVertex(s, value, true, false); return;
    case XYZ3: AddVertex(s, value, false, false); return;
    case FOG: s.fog = uint8_t(Bits(value, 56, 8)); return;
    default: break;
    }
    // Any other register may change how the next primitive is drawn.
    s.drawVersion = NewDrawVersion();
    switch (addr) {
    case PRIM: s.prim = value & 0x7FF; s.queued = 0; break;
    case TEX0_1: case TEX0_2: case TEX2_1: case TEX2_2: case TRXDIR: case HWREG:
        WriteTextureOrTransfer(s, addr, value);
        break;
    case CLAMP_1: case CLAMP_2: s.ctx[addr - CLAMP_1].clamp = value; break;
    case TEX1_1: case TEX1_2: s.ctx[addr - TEX1_1].tex1 = value; break;
    case XYOFFSET_1: case XYOFFSET_2: s.ctx[addr - XYOFFSET_1].xyoffset = value; break;
    case PRMODECONT: s.prmodecont = value & 1; break;
    case PRMODE: s.prmode = value & 0x7F8; break;
    case MIPTBP1_1: case MIPTBP1_2: s.ctx[addr - MIPTBP1_1].miptbp1 = value; break;
    case MIPTBP2_1: case MIPTBP2_2: s.ctx[addr - MIPTBP2_1].miptbp2 = value; break;
    case TEXA: s.texa = value; break;
    case FOGCOL: s.fogcol = value; break;
    case SCISSOR_1: case SCISSOR_2: s.ctx[addr - SCISSOR_1].scissor = value; break;
    case ALPHA_1: case ALPHA_2: s.ctx[addr - ALPHA_1].alpha = value; break;
    case DTHE: s.dthe = value; break;
    case COLCLAMP: s.colclamp = value; break;
    case TEST_1: case TEST_2: s.ctx[addr - TEST_1].test = value; break;
    case PABE: s.pabe = value; break;
    case FBA_1: case FBA_2: s.ctx[addr - FBA_1].fba = value; break;
    case FRAME_1: case FRAME_2: s.ctx[addr - FRAME_1].frame = value; break;
    case ZBUF_1: case ZBUF_2: s.ctx[addr - ZBUF_1].zbuf = value; break;
    case SCANMSK: s.scanmsk = value; break;
    case BITBLTBUF: s.bitbltbuf = value; break;
    case TRXPOS: s.trxpos = value; break;
    case TRXREG: s.trxreg = value; break;
    case FINISH: s.finish = true; break;
    case SIGNAL: s.signal = true; break;
    default: break;
    }
}

uint64_t RegisterValue(uint32_t addr) { return State().regs[addr & 0xFF]; }

void WriteImageData(const uint8_t* data, size_t bytes) {
    GsState& s = State();
    if (s.trx.dir != 0) return;
    const uint32_t bits = TransferBits(uint32_t(Bits(s.bitbltbuf, 56, 6)));
    if (s.trxQueued) {
        QueueImageBytes(s, bits, data, bytes);
        return;
    }
    WriteImageBytes(s.trx, bits, data, bytes, Rasterising());
}

size_t ReadBackAvailable() {
    const GsState& s = State();
    return s.readback.size() - s.readbackPos;
}

size_t ReadBack(uint8_t* out, size_t bytes) {
    GsState& s = State();
    size_t n = std::min(bytes, ReadBackAvailable());
    std::memcpy(out, s.readback.data() + s.readbackPos, n);
    s.readbackPos += n;
    return n;
}

uint8_t* LocalMemory() {
    JoinDrawing(State());
    return State().mem.data();
}

uint32_t ReadPixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) {
    JoinDrawing(State());
    return detail::ReadPixel(State().mem.data(), psm, bp, bw, x, y);
}

void WritePixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t value) {
    JoinDrawing(State());
    detail::WritePixel(State().mem.data(), psm, bp, bw, x, y, value);
}

void WritePrivileged(uint32_t address, uint64_t value) {
    GsState& s = State();
    // The display registers are written every field; only a new value changes the picture.
    const auto display = [&s, value](uint64_t& reg) {
        if (reg != value) ++s.displayChanges;
        reg = value;
    };
    switch (address) {
    case GS_PMODE: display(s.pmode); break;
    case GS_SMODE2: display(s.smode2); break;
    case GS_DISPFB1: display(s.dispfb[0]); break;
    case GS_DISPLAY1: display(s.display[0]); break;
    case GS_DISPFB2: display(s.dispfb[1]); break;
    case GS_DISPLAY2: display(s.display[1]); break;
    case GS_BGCOLOR: display(s.bgcolor); break;
    case GS_CSR:
        if (value & 2) s.finish = false;
        if (value & 1) s.signal = false;
        if (value & 0x200) ResetDrawing();
        break;
    case GS_IMR: s.imr = value; break;
    case GS_BUSDIR: s.busdir = value; break;
    default: break;
    }
}

uint64_t ReadPrivileged(uint32_t address) {
    const GsState& s = State();
    switch (address) {
    case GS_PMODE: return s.pmode;
    case GS_SMODE2: return s.smode2;
    case GS_DISPFB1: return s.dispfb[0];
    case GS_DISPLAY1: return s.display[0];
    case GS_DISPFB2: return s.dispfb[1];
    case GS_DISPLAY2: return s.display[1];
    case GS_BGCOLOR: return s.bgcolor;
    case GS_CSR:
        // FIFO empty (bit 14), the field bit, FINISH and SIGNAL events.
        return (uint64_t(s.signal) << 0) | (uint64_t(s.finish) << 1) | (uint64_t(1) << 14) |
               (uint64_t(hw::FieldBit()) << 13);
    case GS_IMR: return s.imr;
    case GS_BUSDIR: return s.busdir;
    default: return 0;
    }
}

bool FinishPending() { return State().finish; }
uint64_t PixelsWritten() {
    JoinDrawing(State());
    return State().pixelsWritten;
}

void ResetDrawing() {
    GsState& s = State();
    JoinDrawing(s);
    auto mem = std::move(s.mem);
    uint64_t pmode = s.pmode, smode2 = s.smode2, dispfb0 = s.dispfb[0], dispfb1 = s.dispfb[1];
    uint64_t display0 = s.display[0], display1 = s.display[1], pixels = s.pixelsWritten;
    const ScannedField scanned[2] = {s.scanned[0], s.scanned[1]};
    s = GsState{};
    s.scanned[0] = scanned[0];
    s.scanned[1] = scanned[1];
    s.mem = std::move(mem);
    s.pmode = pmode;
    s.smode2 = smode2;
    s.dispfb[0] = dispfb0;
    s.dispfb[1] = dispfb1;
    s.display[0] = display0;
    s.display[1] = display1;
    s.pixelsWritten = pixels;
}

void Reset() {
    GsState& s = State();
    JoinDrawing(s);
    // The memory keeps its buffer: only its bytes go back to zero.
    auto mem = std::move(s.mem);
    s = GsState{};
    mem.assign(gslayout::kLocalMemoryBytes + kLocalMemoryPadding, 0);
    s.mem = std::move(mem);
    hw::gif::ResetPaths();
    SetPictureOffset(0, 0);
}

} // namespace hw::gs
