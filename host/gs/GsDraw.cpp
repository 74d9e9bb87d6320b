// The rasterizer and the per-pixel pipeline. Pixels are sampled at integer positions of the
// 12.4 window coordinates, with the top-left rule, so that sprites and triangles sharing an edge
// never overlap or leave a gap. The pipeline runs in the hardware's order: texture and fog,
// alpha test, destination alpha test, depth test, blending, clamp, FBA, masked write.
#include "GsDraw.h"
#include "GsThreads.h"

#include <algorithm>
#include <cmath>

namespace hw::gs::detail {

using namespace gslayout;

// The general pipeline, for any state; spans take shortcuts only where they give its pixels.
void Fragment(const Draw& d, int x, uint32_t fRow, uint32_t zRow, uint32_t z, uint32_t col, uint8_t fog) {
    // Fog is ignored here because a quick Draw never has it on. QuickFragment returns true only
    // when the frame was written, so both paths count the same pixels.
    if (d.quick) {
        if (QuickFragment(QuickOf(d), d.frameSurf.AddrIn(fRow, uint32_t(x)), d.zSurf.AddrIn(zRow, uint32_t(x)), z, col))
            ++*d.pixels;
        return;
    }
    if (d.fge) {
        uint32_t out = col & 0xFF000000u;
        // Dividing by 256 rather than 255 loses a little even at full weight: fog 255 on a channel
        // of 255 gives 65025 >> 8 = 254. Alpha is not fogged.
        for (int sh = 0; sh < 24; sh += 8) {
            int c = (col >> sh) & 255, fc = (d.fogcol >> sh) & 255;
            out |= uint32_t((fog * c + (255 - fog) * fc) >> 8) << sh;
        }
        col = out;
    }
    uint32_t as = col >> 24;
    bool fbWrite = true, zWrite = !d.zmsk, alphaWrite = true;
    if (d.ate && !AlphaPasses(d.atst, as, d.aref)) {
        // A failed alpha test drops the pixel (0), writes only the frame (1), only the depth (2),
        // or only the frame's RGB (3). The later tests still apply to what remains.
        switch (d.afail) {
        case 0: return;
        case 1: zWrite = false; break;
        case 2: fbWrite = false; break;
        default: zWrite = false; alphaWrite = false; break;
        }
    }
    const bool is16 = d.is16, is24 = d.is24;
    // The destination is read only when something needs it.
    uint32_t dstRaw = d.needDst ? d.frameSurf.ReadIn(fRow, uint32_t(x)) : 0;
    // The test compares the destination's top alpha bit with DATM. A 24-bit frame stores no alpha,
    // so there it passes.
    if (d.date && !is24) {
        bool bit = is16 ? (dstRaw & 0x8000) != 0 : (dstRaw & 0x80000000u) != 0;
        if (bit != d.datm) return;
    }
    if (d.zte && d.ztst == 0) return;
    // Depth too large for the format saturates instead of losing its high bits: 0x12345 in a
    // 16-bit buffer becomes 0xFFFF, not 0x2345.
    uint32_t zs = std::min(z, d.zmax);
    if (d.zRead) {
        uint32_t zd = d.zSurf.ReadIn(zRow, uint32_t(x));
        // Larger depth is nearer: mode 2 passes on greater or equal, mode 3 only on greater.
        if (d.ztst == 2 ? zs < zd : zs <= zd) return;
    }
    // Depth is stored before the frame mask is considered, so a pixel that writes only depth
    // leaves here uncounted.
    if (zWrite) d.zSurf.WriteIn(zRow, uint32_t(x), zs);
    if (!fbWrite) return;

    // Blending works on the 32-bit form. A 24-bit frame's alpha reads as 0x80, which the blend's
    // shift by 7 makes a factor of one.
    uint32_t dst = is16 ? Expand16(dstRaw) : is24 ? (dstRaw | 0x80000000u) : dstRaw;
    uint32_t rgb = col & 0xFFFFFF;
    // With PABE on, only sources whose alpha has its top bit set are blended. Blending sees the
    // alpha before FBA forces that bit below.
    if (d.abe && (!d.pabe || (as & 0x80))) rgb = BlendRgb(BlendOf(d), col, dst);
    uint32_t outA = as;
    if (d.fba) outA |= 0x80;
    uint32_t out = rgb | outA << 24;
    // Set bits in this mask keep the destination. Whenever it is not zero, needDst has had the
    // destination read.
    uint32_t keep = d.fbmsk;
    if (!alphaWrite) keep |= 0xFF000000u;
    if (is16) {
        // The mask is packed like the colour so that their bits line up, and kept bits come from
        // the raw word rather than its expanded form.
        uint32_t packed = Pack16(out), mask16 = Pack16(keep);
        if (!alphaWrite) mask16 |= 0x8000;
        packed = (packed & ~mask16) | (dstRaw & mask16);
        d.frameSurf.WriteIn(fRow, uint32_t(x), packed);
    } else {
        out = (out & ~keep) | (dst & keep);
        d.frameSurf.WriteIn(fRow, uint32_t(x), out);
    }
    ++*d.pixels;
}

// The Draw holds pointers into the state's memory, CLUT and pixel counter, so the state must
// outlive it. Register changes made afterwards do not reach it.
Draw Setup(GsState& s) {
    Draw d{};
    d.pixels = &s.pixelsWritten;
    d.clut = s.clut.data();
    d.texa = s.texa;
    d.mem = s.mem.data();
    d.type = int(Bits(s.prim, 0, 3));
    // The primitive type comes from PRIM in either case; PRMODECONT chooses only where the
    // attribute bits and the context number are read.
    uint64_t attr = s.prmodecont ? s.prim : s.prmode;
    d.iip = Bits(attr, 3, 1);
    d.tme = Bits(attr, 4, 1);
    d.fge = Bits(attr, 5, 1);
    d.abe = Bits(attr, 6, 1);
    d.fst = Bits(attr, 8, 1);
    const Context& c = s.ctx[Bits(attr, 9, 1)];
    // The register counts in 8 KiB pages while surfaces use 256-byte blocks, 32 to a page.
    d.fbp = uint32_t(Bits(c.frame, 0, 9)) * 32;
    d.fbw = uint32_t(Bits(c.frame, 16, 6));
    d.fpsm = uint32_t(Bits(c.frame, 24, 6));
    d.fbmsk = uint32_t(Bits(c.frame, 32, 32));
    d.zbp = uint32_t(Bits(c.zbuf, 0, 9)) * 32;
    // The register has only the low four bits of the format; 0x30 places them among the depth
    // formats, so 1 becomes 0x31, PSMZ24.
    d.zpsm = 0x30 | uint32_t(Bits(c.zbuf, 24, 4));
    d.zmax = (d.zpsm == PSMZ32) ? 0xFFFFFFFFu : (d.zpsm == PSMZ24) ? 0xFFFFFFu : 0xFFFFu;
    d.zmsk = Bits(c.zbuf, 32, 1);
    d.frameSurf = MakeSurface(d.mem, d.fpsm, d.fbp, d.fbw);
    // Comparing the low four bits also catches the 16-bit depth formats used as a frame.
    d.is16 = (d.fpsm & 0xF) == PSMCT16 || (d.fpsm & 0xF) == PSMCT16S;
    d.is24 = d.fpsm == PSMCT24 || d.fpsm == PSMZ24;
    d.zSurf = MakeSurface(d.mem, d.zpsm, d.zbp, d.fbw);
    d.ate = Bits(c.test, 0, 1);
    d.atst = int(Bits(c.test, 1, 3));
    d.aref = uint32_t(Bits(c.test, 4, 8));
    d.afail = int(Bits(c.test, 12, 2));
    d.date = Bits(c.test, 14, 1);
    d.datm = Bits(c.test, 15, 1);
    // A depth test switched off behaves as "always" (the hardware forbids ZTE = 0).
    d.zte = Bits(c.test, 16, 1);
    d.ztst = int(Bits(c.test, 17, 2));
    d.ba = int(Bits(c.alpha, 0, 2));
    d.bb = int(Bits(c.alpha, 2, 2));
    d.bc = int(Bits(c.alpha, 4, 2));
    d.bd = int(Bits(c.alpha, 6, 2));
    d.fix = int(Bits(c.alpha, 32, 8));
    d.pabe = Bits(s.pabe, 0, 1);
    d.clamp = Bits(s.colclamp, 0, 1);
    d.fba = Bits(c.fba, 0, 1);
    // Each case that mixes old bits into the result must be listed here, or Fragment would use
    // zero as the destination. Failure mode 3 counts because it keeps the old alpha.
    d.needDst = d.date || d.abe || d.fbmsk != 0 || (d.ate && d.afail == 3);
    d.zRead = d.zte && d.ztst >= 2;
    d.plain = !d.fge && !d.ate && !d.date && d.fbmsk == 0 && d.fpsm == PSMCT32 &&
              (!d.zte || d.ztst == 1) && d.frameSurf.xo && !gGeneralPathOnly;
    d.simple = d.plain && !d.abe;
    // Unlike plain, this admits the alpha test, any depth test and 24-bit frames, all of which
    // QuickFragment handles itself.
    d.quick = !d.fge && !d.date && d.fbmsk == 0 && (d.fpsm == PSMCT32 || d.is24) && d.frameSurf.xo &&
              d.zSurf.xo && !gGeneralPathOnly;
    d.sx0 = int(Bits(c.scissor, 0, 11));
    d.sx1 = int(Bits(c.scissor, 16, 11));
    d.sy0 = int(Bits(c.scissor, 32, 11));
    d.sy1 = int(Bits(c.scissor, 48, 11));
    d.fogcol = uint32_t(Bits(s.fogcol, 0, 24));
    if (d.tme) {
        d.tex0 = c.tex0;
        d.tex1 = c.tex1;
        d.clampReg = c.clamp;
        d.wms = int(Bits(c.clamp, 0, 2));
        d.wmt = int(Bits(c.clamp, 2, 2));
        d.minu = int(Bits(c.clamp, 4, 10));
        d.maxu = int(Bits(c.clamp, 14, 10));
        d.minv = int(Bits(c.clamp, 24, 10));
        d.maxv = int(Bits(c.clamp, 34, 10));
        d.tpsm = uint32_t(Bits(c.tex0, 20, 6));
        // The four-bit field can hold up to 15; the cap limits a side to 1024 texels.
        d.tw = std::min<uint32_t>(uint32_t(Bits(c.tex0, 26, 4)), 10);
        d.th = std::min<uint32_t>(uint32_t(Bits(c.tex0, 30, 4)), 10);
        d.tcc = uint32_t(Bits(c.tex0, 34, 1));
        d.tfx = uint32_t(Bits(c.tex0, 35, 2));
        d.cpsm = uint32_t(Bits(c.tex0, 51, 4));
        d.csa = uint32_t(Bits(c.tex0, 56, 5));
        d.lcm = Bits(c.tex1, 0, 1);
        // Levels run from 0 to 6, so a field value of 7 would index past the arrays.
        d.mxl = std::min(int(Bits(c.tex1, 2, 3)), 6);
        d.mmag = int(Bits(c.tex1, 5, 1));
        d.mmin = int(Bits(c.tex1, 6, 3));
        d.lodL = int(Bits(c.tex1, 19, 2));
        int k = int(Bits(c.tex1, 32, 12));
        // K is a signed 12-bit number with four fraction bits: 0xFF0 becomes -16, that is -1.0.
        if (k & 0x800) k -= 0x1000;
        d.lodK = float(k) / 16.0f;
        uint32_t w = 1u << d.tw, h = 1u << d.th;
        d.levels[0] = {uint32_t(Bits(c.tex0, 0, 14)), uint32_t(Bits(c.tex0, 14, 6)), w, h};
        bool mtba = Bits(c.tex1, 9, 1);
        // A 24-bit texel still takes a whole 32-bit word in memory, which matters for the level
        // sizes below.
        uint32_t bpp = GeometryOf(d.tpsm).bitsPerPixel == 24 ? 32 : GeometryOf(d.tpsm).bitsPerPixel;
        for (int l = 1; l <= 6; ++l) {
            uint32_t lw = std::max(1u, w >> l), lh = std::max(1u, h >> l);
            TexLevel lv{};
            if (mtba) {
                const TexLevel& prev = d.levels[l - 1];
                // Each level follows the one before, rounded up to a whole block, so the loop must
                // run upwards. A 64 x 64 level of 8-bit texels at block 100 takes 16 blocks and
                // puts the next at 116.
                lv.tbp = prev.tbp + (prev.w * prev.h * bpp / 8 + 255) / 256;
                lv.tbw = std::max(1u, prev.tbw / 2);
            } else {
                // Each register describes three levels in 20 bits apiece, 14 of base and 6 of
                // width: level 5 is the second entry of MIPTBP2.
                uint64_t r = l <= 3 ? c.miptbp1 : c.miptbp2;
                int i = (l - 1) % 3;
                lv.tbp = uint32_t(Bits(r, i * 20, 14));
                lv.tbw = uint32_t(Bits(r, i * 20 + 14, 6));
            }
            lv.w = lw;
            lv.h = lh;
            d.levels[l] = lv;
        }
        // Surfaces above the maximum level stay zeroed, so sampling must not go beyond mxl.
        for (int l = 0; l <= d.mxl; ++l) d.texSurf[l] = MakeSurface(d.mem, d.tpsm, d.levels[l].tbp, d.levels[l].tbw);
    }
    return d;
}

namespace {

void DrawLine(const Draw& d, const Vertex& a, const Vertex& b) {
    int dx = b.x - a.x, dy = b.y - a.y;
    // One step per whole pixel of the longer axis. The end point is left out, so joined segments
    // do not draw it twice: x from 0 to 160 gives pixels 0 to 9, and a line shorter than a pixel
    // gives none.
    int steps = std::max(std::abs(dx), std::abs(dy)) >> 4;
    for (int i = 0; i < steps; ++i) {
        double f = steps ? double(i) / steps : 0.0;
        // Adding 8 sixteenths before the shift rounds to the nearest pixel: 23 gives 1, 24 gives
        // 2.
        int px = (a.x + int(dx * f) + 8) >> 4, py = (a.y + int(dy * f) + 8) >> 4;
        if (px < d.sx0 || px > d.sx1 || py < d.sy0 || py > d.sy1) continue;
        uint32_t col = b.rgba;
        if (d.iip) {
            col = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                double c = ((a.rgba >> sh) & 255) * (1 - f) + ((b.rgba >> sh) & 255) * f;
                col |= uint32_t(std::clamp(int(c), 0, 255)) << sh;
            }
        }
        // Doubles hold every 32-bit depth exactly, which floats would not.
        uint32_t z = uint32_t(double(a.z) * (1 - f) + double(b.z) * f);
        Fragment(d, px, d.frameSurf.Row(uint32_t(py)), d.zSurf.Row(uint32_t(py)), z, col, b.fog);
    }
}

} // namespace

void DrawKick(GsState& s) {
    // The registers are decoded again only when one of them has changed.
    static Draw d{};
    static uint64_t version = 0;
    static bool general = false;
    // The general-path switch is not part of the register version, so it is compared too. The two
    // pointers catch another GsState whose version happens to match. These statics have no lock,
    // so calls must not overlap.
    if (version != s.drawVersion || general != gGeneralPathOnly || d.pixels != &s.pixelsWritten || d.mem != s.mem.data()) {
        d = Setup(s);
        // The stamp must follow Setup, whose result carries version 0.
        d.version = version = s.drawVersion;
        general = gGeneralPathOnly;
    }
    if (DrawingOnWorkers()) Submit(s, d, s.queue);
    else DrawPrimitive(d, s.queue);
}

// Strips and fans are drawn like separate triangles, so the queue must already hold the vertices
// of this one primitive: one for a point, two for a line or sprite, three for a triangle.
void DrawPrimitive(const Draw& d, const Vertex* q) {
    switch (d.type) {
    case 0: {
        int px = (q[0].x + 8) >> 4, py = (q[0].y + 8) >> 4;
        if (px >= d.sx0 && px <= d.sx1 && py >= d.sy0 && py <= d.sy1) {
            uint32_t c = q[0].rgba;
            if (d.tme) {
                // A point's S / Q truncates toward zero, within any texture's reach.
                auto truncated = [](float x) { return int32_t(TexelCoordinate(std::trunc(x))); };
                // The scale turns S / Q into sixteenths of a texel: 0.5 across 256 texels is 2048,
                // texel 128. A zero Q gives NaN or infinity, which TexelCoordinate turns into 0 or
                // a bound.
                int32_t u = d.fst ? int32_t(q[0].u) : truncated(q[0].s / q[0].q * float(16u << d.tw));
                int32_t v = d.fst ? int32_t(q[0].v) : truncated(q[0].t / q[0].q * float(16u << d.th));
                c = TexturedColour(d, c, u, v, q[0].q);
            }
            Fragment(d, px, d.frameSurf.Row(uint32_t(py)), d.zSurf.Row(uint32_t(py)), q[0].z, c, q[0].fog);
        }
        break;
    }
    case 1: case 2: DrawLine(d, q[0], q[1]); break;
    case 3: case 4: case 5: DrawTriangle(d, &q[0], &q[1], &q[2]); break;
    case 6: DrawSprite(d, q[0], q[1]); break;
    default: break;
    }
}

void LoadClut(GsState& s, uint64_t tex0) {
    uint32_t cld = uint32_t(Bits(tex0, 61, 3));
    uint32_t cbp = uint32_t(Bits(tex0, 37, 14));
    // Modes 2 and 3 load and remember the base; 4 and 5 load only if the base differs from the
    // remembered one, so they do not notice new colours at the same address.
    switch (cld) {
    case 0: return;
    case 1: break;
    case 2: s.cbp0 = cbp; break;
    case 3: s.cbp1 = cbp; break;
    case 4: if (s.cbp0 == cbp) return; s.cbp0 = cbp; break;
    case 5: if (s.cbp1 == cbp) return; s.cbp1 = cbp; break;
    default: return;
    }
    uint32_t psm = uint32_t(Bits(tex0, 20, 6));
    uint32_t cpsm = uint32_t(Bits(tex0, 51, 4));
    bool csm2 = Bits(tex0, 55, 1);
    uint32_t csa = uint32_t(Bits(tex0, 56, 5));
    bool four = psm == PSMT4 || psm == PSMT4HL || psm == PSMT4HH;
    bool eight = psm == PSMT8 || psm == PSMT8H;
    if (!four && !eight) return;
    uint32_t n = four ? 16 : 256;
    bool c32 = cpsm == PSMCT32 || cpsm == PSMCT24;
    // Queued drawing that writes the CLUT's blocks finishes first, unless a queued transfer sent
    // every colour and nothing queued writes them since: the colours are then those it sent.
    const uint32_t cbw = csm2 ? uint32_t(Bits(s.regs[TEXCLUT], 0, 6)) : 1;
    // A CSM2 palette is a run along one row, placed by TEXCLUT in steps of 16 pixels across and
    // single rows down. Otherwise it starts at its base's origin.
    const int cx = csm2 ? int(Bits(s.regs[TEXCLUT], 6, 6)) * 16 : 0, cy = csm2 ? int(Bits(s.regs[TEXCLUT], 12, 10)) : 0;
    const uint32_t cpsmRead = c32 && !csm2 ? PSMCT32 : cpsm == PSMCT16S ? PSMCT16S : PSMCT16;
    // The colours read: a row for CSM2, else 8 x 2 for 16 colours, 16 x 16 for 256.
    const int rx1 = csm2 ? cx + int(n) - 1 : four ? 7 : 15, ry1 = csm2 ? cy : four ? 1 : 15;
    SentRectangle sent;
    const bool fromSent = QueuedTransferPixels(cpsmRead, cbp, cbw, cx, rx1, cy, ry1, sent);
    // Waiting must come before the reads below, or they could see colours from before the queued
    // drawing.
    if (!fromSent)
        JoinDrawingTouching(s, cpsmRead, cbp, cbw, cx, cx + (csm2 ? int(n) - 1 : 15), cy, cy + (csm2 ? 0 : 15), false);
    // The colours' addresses through the buffer's tables: a CLUT is loaded for most textured
    // primitives of a play frame.
    const Surface source = MakeSurface(s.mem.data(), cpsmRead, cbp, cbw);
    // Sent pixels are indexed from the corner of the rectangle asked for, memory from the buffer's
    // origin, hence the subtraction.
    auto colour = [&](uint32_t x, uint32_t y) {
        return fromSent ? sent.At(x - uint32_t(cx), y - uint32_t(cy)) : source.Read(x, y);
    };
    s.clutVersion = NewDrawVersion();
    // CSA picks a 16-entry slot for 16-colour palettes only. With 32-bit colours there are 16
    // slots, so 17 means offset 16; with 16-bit ones there are 32, and it means 272.
    uint32_t off = four ? (c32 ? (csa & 15) * 16 : csa * 16) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t x, y;
        if (csm2) {
            x = uint32_t(cx) + i;
            y = uint32_t(cy);
        } else if (four) {
            x = i & 7;
            y = i >> 3;
        } else {
            // CSM1 stores the 256 entries with bits 3 and 4 of the index swapped.
            uint32_t j = (i & ~0x18u) | ((i & 0x08) << 1) | ((i & 0x10) >> 1);
            // Index 8 becomes 16 and is read at (0, 1); index 16 becomes 8 and is read at (8, 0).
            x = j & 15;
            y = j >> 4;
        }
        const uint32_t c = colour(x, y);
        // A 32-bit colour is split across the buffer's halves: 0x80112233 for entry 5 puts 0x2233
        // in word 5 and 0x8011 in word 261. Entries wrap at 256 to keep the halves apart.
        if (c32 && !csm2) {
            uint32_t e = (off + i) & 255;
            s.clut[e] = uint16_t(c);
            s.clut[e + 256] = uint16_t(c >> 16);
        } else {
            // 16-bit colours use all 512 words as one range, and the mask wraps an offset that
            // runs past the end.
            s.clut[(off + i) & 511] = uint16_t(c);
        }
    }
}

} // namespace hw::gs::detail
