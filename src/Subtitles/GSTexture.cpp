/*
 * Works out a texture's sizes and formats from its width, height and depth, converts palettes into
 * 32-bit words and hands out video-memory addresses. The constructor fixes tSize and vSize, on
 * which the rest depends: vSize sets how much AddPalette allocates and copies, and a vSize of 0
 * means no palettes at all. VRAMBlocks and SetVRAMAddress use the same rounding, so the space
 * asked for equals the space taken.
 */
#include "Subtitles/GSTexture.h"

#include <cstdio>
#include <cstring>

#include "System/Heap/Heap.h"

namespace {
// Pixel formats of the graphics synthesizer.
constexpr uint16_t PSMCT32 = 0, PSMT8 = 19, PSMT4 = 20;
constexpr unsigned BLOCK_BYTES = 256;
// Each palette is given four blocks, room for 256 colours.
constexpr unsigned PALETTE_BLOCKS = 4;
} // namespace

// 100 gives 7, since 64 is too small and 128 is enough; 1 or less gives 0. The limit of 31 keeps
// the shift within an int.
int CGSTexture::GETPOWER(int n) {
    int p = 0;
    while (p < 31 && (1 << p) < n) ++p;
    return p;
}

CGSTexture::CGSTexture()
    : tbp(0), tbw(0), tpsm(PSMCT32), tw(0), th(0), cbp{0, 0}, cbw(0), cpsm(0), csm(0), cw(0), ch(0), tSize(0), vSize(0),
      pPalette{nullptr, nullptr}, pImage(nullptr), aWidth(0), aHeight(0), dwWidth(0), dwHeight(0), dwBPP(0) {}

// The image pointer is shared with the source. A palette that finds no room stays null in the
// copy.
CGSTexture::CGSTexture(const CGSTexture& o)
    : tbp(o.tbp), tbw(o.tbw), tpsm(o.tpsm), tw(o.tw), th(o.th), cbp{o.cbp[0], o.cbp[1]}, cbw(o.cbw), cpsm(o.cpsm),
      csm(o.csm), cw(o.cw), ch(o.ch), tSize(o.tSize), vSize(o.vSize), pPalette{nullptr, nullptr}, pImage(o.pImage),
      aWidth(o.aWidth), aHeight(o.aHeight), dwWidth(o.dwWidth), dwHeight(o.dwHeight), dwBPP(o.dwBPP) {
    for (int i = 0; i < 2; ++i) {
        if (!o.pPalette[i]) continue;
        pPalette[i] = static_cast<uint32_t*>(HeapAllocate(vSize * 4, 16, __LINE__, "CGSTexture"));
        if (pPalette[i]) std::memcpy(pPalette[i], o.pPalette[i], vSize * 4);
    }
}

CGSTexture::CGSTexture(int width, int height, int bpp)
    : tbp(0), tbw(0), tpsm(PSMCT32), tw(0), th(0), cbp{0, 0}, cbw(1), cpsm(0), csm(0), cw(0), ch(0), tSize(0),
      vSize(0), pPalette{nullptr, nullptr}, pImage(nullptr), aWidth(0), aHeight(0), dwWidth(0), dwHeight(0),
      dwBPP(0) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    dwWidth = static_cast<uint32_t>(width);
    dwHeight = static_cast<uint32_t>(height);
    dwBPP = bpp == 4 || bpp == 8 ? static_cast<uint32_t>(bpp) : 32;
    // Buffer widths count in 64-pixel units.
    aWidth = (dwWidth + 63) & ~63u;
    aHeight = dwHeight;
    // A width of 100 is padded to 128, which makes tbw 2.
    tbw = static_cast<uint16_t>(aWidth / 64);
    tw = static_cast<uint8_t>(GETPOWER(width));
    th = static_cast<uint8_t>(GETPOWER(height));
    tpsm = dwBPP == 4 ? PSMT4 : dwBPP == 8 ? PSMT8 : PSMCT32;
    // Padded width counts here: 100 by 64 at 8 bits is 128 * 64 bytes, or 512 quadwords.
    tSize = aWidth * aHeight * dwBPP / 8 / 16;
    if (dwBPP == 4) {
        vSize = 16;
        cw = 8;
        ch = 2;
    } else if (dwBPP == 8) {
        vSize = 256;
        cw = 16;
        ch = 16;
    }
}

CGSTexture::~CGSTexture() {
    for (uint32_t*& p : pPalette) {
        HeapFree(p, __LINE__, "CGSTexture");
        p = nullptr;
    }
}

bool CGSTexture::AddPalette(int id, const unsigned char* data, int count) {
    if (id < 0 || id > 1 || !data || !vSize) return false;
    // A negative or too large count means the full palette, so data must then hold vSize * 4
    // bytes.
    if (count < 0 || static_cast<uint32_t>(count) > vSize) count = static_cast<int>(vSize);
    if (!pPalette[id]) {
        // Zeroed, so entries beyond a short count read as 0. A later call for the same id
        // overwrites only the entries it brings.
        pPalette[id] = static_cast<uint32_t*>(HeapAllocateZeroed(vSize * 4, 16, __LINE__, "CGSTexture"));
        if (!pPalette[id]) {
            std::printf("CGSTexture: no room for a palette of %u colours\n", vSize);
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = data + 4 * i;
        // Bytes 0x10, 0x20, 0x30, 0xFF become 0x7F102030.
        pPalette[id][i] = static_cast<uint32_t>(e[3] / 2) << 24 | static_cast<uint32_t>(e[0]) << 16 |
                          static_cast<uint32_t>(e[1]) << 8 | e[2];
    }
    return true;
}

unsigned int CGSTexture::VRAMBlocks() const {
    // Rounds up to whole blocks: 512 quadwords are 8192 bytes, or 32 blocks, and the palettes of
    // an 8-bit texture make it 40.
    const unsigned image = (tSize * 16 + BLOCK_BYTES - 1) / BLOCK_BYTES;
    return image + (vSize ? 2 * PALETTE_BLOCKS : 0);
}

void CGSTexture::SetVRAMAddress(unsigned int* pAddr) {
    if (!pAddr) return;
    tbp = static_cast<uint16_t>(*pAddr);
    *pAddr += (tSize * 16 + BLOCK_BYTES - 1) / BLOCK_BYTES;
    if (!vSize) return;
    // Both palettes get a place whether or not they were added. Starting at 100 with a 32-block
    // image, they land at 132 and 136, and *pAddr ends at 140.
    for (uint16_t& c : cbp) {
        c = static_cast<uint16_t>(*pAddr);
        *pAddr += PALETTE_BLOCKS;
    }
}
