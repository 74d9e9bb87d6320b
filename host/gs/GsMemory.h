// Pixel access to the GS local memory in any storage format, for the rasterizer, the transfers
// and the tests. Values are the stored bits; 24-bit and high-byte formats leave the rest of their
// 32-bit word alone.
#pragma once

#include "hw/gslayout.h"

#include <cstdint>
#include <cstring>

namespace hw::gs::detail {

inline uint32_t Load32(const uint8_t* mem, uint32_t a) {
    uint32_t v;
    std::memcpy(&v, mem + a, 4);
    return v;
}
inline void Store32(uint8_t* mem, uint32_t a, uint32_t v) { std::memcpy(mem + a, &v, 4); }
inline uint16_t Load16(const uint8_t* mem, uint32_t a) {
    uint16_t v;
    std::memcpy(&v, mem + a, 2);
    return v;
}
inline void Store16(uint8_t* mem, uint32_t a, uint16_t v) { std::memcpy(mem + a, &v, 2); }

// The pixel of format psm at its address a (PixelAddress's, in the format's units).
inline uint32_t ReadPixelAt(const uint8_t* mem, uint32_t psm, uint32_t a) {
    using namespace gslayout;
    switch (psm) {
    case PSMCT32: case PSMZ32: return Load32(mem, a);
    case PSMCT24: case PSMZ24: return Load32(mem, a) & 0xFFFFFF;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: return Load16(mem, a);
    case PSMT8: return mem[a];
    case PSMT4: return (mem[a >> 1] >> ((a & 1) * 4)) & 0xF;
    case PSMT8H: return mem[a + 3];
    case PSMT4HL: return mem[a + 3] & 0xF;
    case PSMT4HH: return mem[a + 3] >> 4;
    default: return Load32(mem, a);
    }
}

inline uint32_t ReadPixel(const uint8_t* mem, uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x,
                          uint32_t y) {
    return ReadPixelAt(mem, psm, gslayout::PixelAddress(psm, x, y, bp, bw));
}

inline void WritePixel(uint8_t* mem, uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x,
                       uint32_t y, uint32_t v) {
    using namespace gslayout;
    uint32_t a = PixelAddress(psm, x, y, bp, bw);
    switch (psm) {
    case PSMCT32: case PSMZ32: Store32(mem, a, v); break;
    case PSMCT24: case PSMZ24: Store32(mem, a, (Load32(mem, a) & 0xFF000000u) | (v & 0xFFFFFF)); break;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: Store16(mem, a, uint16_t(v)); break;
    case PSMT8: mem[a] = uint8_t(v); break;
    case PSMT4: {
        uint8_t& b = mem[a >> 1];
        b = (a & 1) ? uint8_t((b & 0x0F) | ((v & 0xF) << 4)) : uint8_t((b & 0xF0) | (v & 0xF));
        break;
    }
    case PSMT8H: mem[a + 3] = uint8_t(v); break;
    case PSMT4HL: mem[a + 3] = uint8_t((mem[a + 3] & 0xF0) | (v & 0xF)); break;
    case PSMT4HH: mem[a + 3] = uint8_t((mem[a + 3] & 0x0F) | ((v & 0xF) << 4)); break;
    default: Store32(mem, a, v); break;
    }
}

// 16-bit colour (5:5:5:1) to 32-bit with the alpha bit as 0x80, and back.
inline uint32_t Expand16(uint32_t c) {
    uint32_t r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
    return r | (g << 8) | (b << 16) | ((c & 0x8000) ? 0x80000000u : 0);
}
inline uint32_t Pack16(uint32_t c) {
    return ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10) |
           ((c >> 31) << 15);
}

} // namespace hw::gs::detail

namespace hw::gs::detail {

// A buffer of one storage format in local memory, with per-format address tables: in every
// format except PSMT8 and PSMT4 the x and y coordinates contribute independent bits to a
// pixel's address, so an address is base + xo[x] + yo[y] (wrapped at 4 MiB).
struct Surface {
    uint8_t* mem = nullptr;
    uint32_t psm = 0, bp = 0, bw = 0;
    uint32_t base = 0;
    const uint32_t* xo = nullptr; // null: a format without tables (PSMT8, PSMT4)
    const uint32_t* yo = nullptr;

    uint32_t Addr(uint32_t x, uint32_t y) const {
        return (base + xo[x & 2047] + yo[y & 2047]) & (gslayout::kLocalMemoryBytes - 1);
    }
    uint32_t Read(uint32_t x, uint32_t y) const {
        if (!xo) return ReadPixel(mem, psm, bp, bw, x & 2047, y & 2047);
        return ReadAt(Addr(x, y));
    }
    void Write(uint32_t x, uint32_t y, uint32_t v) const {
        if (!xo) {
            WritePixel(mem, psm, bp, bw, x & 2047, y & 2047, v);
            return;
        }
        WriteAt(Addr(x, y), v);
    }

    // Spans look a row up once: a pixel's address is then the row plus the x table (the same sum
    // as Addr). Without tables the "row" is just y, for the per-pixel formula.
    uint32_t Row(uint32_t y) const { return xo ? base + yo[y & 2047] : (y & 2047); }
    uint32_t AddrIn(uint32_t row, uint32_t x) const {
        return (row + xo[x & 2047]) & (gslayout::kLocalMemoryBytes - 1);
    }
    uint32_t ReadIn(uint32_t row, uint32_t x) const {
        if (!xo) return ReadPixel(mem, psm, bp, bw, x & 2047, row);
        return ReadAt(AddrIn(row, x));
    }
    void WriteIn(uint32_t row, uint32_t x, uint32_t v) const {
        if (!xo) {
            WritePixel(mem, psm, bp, bw, x & 2047, row, v);
            return;
        }
        WriteAt(AddrIn(row, x), v);
    }

    uint32_t ReadAt(uint32_t a) const {
        using namespace gslayout;
        switch (psm) {
        case PSMCT32: case PSMZ32: return Load32(mem, a);
        case PSMCT24: case PSMZ24: return Load32(mem, a) & 0xFFFFFF;
        case PSMT8H: return mem[a + 3];
        case PSMT4HL: return mem[a + 3] & 0xF;
        case PSMT4HH: return mem[a + 3] >> 4;
        default: return Load16(mem, a);
        }
    }
    void WriteAt(uint32_t a, uint32_t v) const {
        using namespace gslayout;
        switch (psm) {
        case PSMCT32: case PSMZ32: Store32(mem, a, v); break;
        case PSMCT24: case PSMZ24: Store32(mem, a, (Load32(mem, a) & 0xFF000000u) | (v & 0xFFFFFF)); break;
        case PSMT8H: mem[a + 3] = uint8_t(v); break;
        case PSMT4HL: mem[a + 3] = uint8_t((mem[a + 3] & 0xF0) | (v & 0xF)); break;
        case PSMT4HH: mem[a + 3] = uint8_t((mem[a + 3] & 0x0F) | ((v & 0xF) << 4)); break;
        default: Store16(mem, a, uint16_t(v)); break;
        }
    }
};

Surface MakeSurface(uint8_t* mem, uint32_t psm, uint32_t bp, uint32_t bw);

// PSMT8 and PSMT4 have no single x table: a column's bytes swap their word halves on alternate
// pairs of rows. Within rows of one kind x and y still add, so a row reads through one of two x
// tables. Addresses are bytes for PSMT8 and nibbles for PSMT4, wrapped at `mask`.
struct SwizzledSurface {
    uint32_t base = 0, mask = 0;
    const uint32_t* xo[2] = {nullptr, nullptr};
    const uint32_t* yo = nullptr;

    uint32_t Row(uint32_t y) const { return base + yo[y & 2047]; }
    const uint32_t* XoOf(uint32_t y) const { return xo[((y >> 1) ^ (y >> 2)) & 1]; }
};
SwizzledSurface MakeSwizzledSurface(uint32_t psm, uint32_t bp, uint32_t bw); // PSMT8 or PSMT4

// A buffer of any storage format, addressed through its tables (PSMT8 and PSMT4 through their
// two x tables), for transfers that walk it pixel by pixel. Unknown formats go through the
// per-pixel formula.
struct AnySurface {
    Surface plain;
    SwizzledSurface swizzled;
    bool isSwizzled = false;

    uint32_t Read(uint32_t x, uint32_t y) const {
        if (!isSwizzled) return plain.Read(x, y);
        const uint32_t a = (swizzled.Row(y) + swizzled.XoOf(y)[x & 2047]) & swizzled.mask;
        if (plain.psm == gslayout::PSMT8) return plain.mem[a];
        return (plain.mem[a >> 1] >> ((a & 1) * 4)) & 0xF;
    }
    void Write(uint32_t x, uint32_t y, uint32_t v) const {
        if (!isSwizzled) {
            plain.Write(x, y, v);
            return;
        }
        const uint32_t a = (swizzled.Row(y) + swizzled.XoOf(y)[x & 2047]) & swizzled.mask;
        if (plain.psm == gslayout::PSMT8) {
            plain.mem[a] = uint8_t(v);
            return;
        }
        uint8_t& b = plain.mem[a >> 1];
        b = (a & 1) ? uint8_t((b & 0x0F) | ((v & 0xF) << 4)) : uint8_t((b & 0xF0) | (v & 0xF));
    }
};
AnySurface MakeAnySurface(uint8_t* mem, uint32_t psm, uint32_t bp, uint32_t bw);

// The bytes a buffer's rows y0..y1, columns x0..x1 may touch: whole pages, from the first page
// of the first row to the last page of the last row. length 0: all of memory.
struct MemorySpan {
    uint32_t start;
    uint64_t length;
};
MemorySpan SpanOf(const Surface& sf, int x0, int x1, int y0, int y1);
// Whether two spans share no byte.
bool Apart(const MemorySpan& a, const MemorySpan& b);

} // namespace hw::gs::detail
