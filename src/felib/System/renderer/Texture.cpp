/*
 * Works out how a texture is laid out in main and video memory and manages the pointers to its
 * pixels and palettes. CreateTexture derives the layout from a size and depth, while FromRecord
 * takes it over from a stored record. SetImagePointers then points into a loaded block, and
 * ReleaseTextureData frees only what is flagged as owned.
 */
#include "felib/System/renderer/Texture.h"

// Smallest power whose value reaches n: 100 gives 7, while 0 and 1 give 0.
unsigned GETPOWER(unsigned n) {
    unsigned p = 0;
    while (p < 32 && (1ull << p) < n) ++p;
    return p;
}

// Position of the lowest set bit, so 12 gives 2; zero returns early because the loop would find no
// bit.
unsigned GETBITS(unsigned n) {
    if (!n) return 0;
    unsigned b = 0;
    while (!(n & (1u << b))) ++b;
    return b;
}

CTexture::~CTexture() { ReleaseTextureData(); }

bool CTexture::CreateTexture(int width, int height, int bpp) {
    if (width <= 0 || height <= 0 || width > 2048 || height > 2048) return false;
    u32 w = static_cast<u32>(width), h = static_cast<u32>(height);
    u32 storedH = 1u << GETPOWER(h);
    switch (bpp) {
    case 8:
    case 4:
        // Widths round up to 128 texels and heights to a power of two: 100 x 30 at 4 bits is
        // stored as 128 x 32, taking 8 blocks and 128 transfer units.
        m_uStoredWidth = (w + 127) & ~127u;
        m_uPsm = bpp == 8 ? 19 : 20;
        m_uCw = bpp == 8 ? 16 : 8;
        m_uCh = bpp == 8 ? 16 : 2;
        m_uTbw = m_uStoredWidth / 64;
        m_uVramBlocks = (m_uStoredWidth / 64 * storedH) / (bpp == 8 ? 4 : 8);
        m_uImageUnits = m_uStoredWidth * storedH / (bpp == 8 ? 16 : 32);
        break;
    case 24:
    case 32:
        m_uStoredWidth = (w + 63) & ~63u;
        m_uPsm = 0;
        m_uCw = m_uCh = 0;
        m_uTbw = (w + 63) / 64;
        m_uVramBlocks = m_uTbw * storedH;
        m_uImageUnits = m_uStoredWidth * storedH / 4;
        break;
    default:
        return false;
    }
    m_uStoredHeight = storedH;
    m_uBpp = static_cast<u32>(bpp);
    m_uWidth = w;
    m_uHeight = h;
    m_uLog2Width = GETPOWER(m_uStoredWidth);
    m_uLog2Height = GETPOWER(h);
    m_uCpsm = 0;
    m_uCbw = 1;
    m_uCsm = 0;
    m_uCodedSize = 0;
    return true;
}

void CTexture::FromRecord(const FE_TEXTURE_RECORD& r) {
    m_uStoredWidth = r.storedWidth;
    m_uStoredHeight = r.storedHeight;
    m_uBpp = r.bpp;
    m_uWidth = r.width;
    m_uHeight = r.height;
    m_uLog2Width = r.log2Width;
    m_uLog2Height = r.log2Height;
    m_uPsm = r.psm;
    m_uCpsm = r.cpsm;
    m_uTbw = r.tbw;
    m_uCbw = r.cbw;
    m_uCsm = r.csm;
    m_uCw = r.cw;
    m_uCh = r.ch;
    m_uVramBlocks = r.vramBlocks;
    m_uImageUnits = r.imageUnits;
    m_uCodedSize = r.codedSize;
}

FE_TEXTURE_RECORD CTexture::ToRecord() const {
    return {m_uStoredWidth, m_uStoredHeight, m_uBpp, m_uWidth, m_uHeight, m_uLog2Width, m_uLog2Height, m_uPsm,
            m_uCpsm, m_uTbw, m_uCbw, m_uCsm, m_uCw, m_uCh, m_uVramBlocks, m_uImageUnits, m_uCodedSize};
}

u32 CTexture::ImageBytes() const {
    if (m_uCodedSize) return m_uCodedSize;
    u64 n = static_cast<u64>(m_uStoredWidth) * m_uStoredHeight;
    if (m_uBpp == 4) n /= 2;
    else if (m_uBpp == 24 || m_uBpp == 32) n *= 4;
    return n > 0xFFFFFFF0ull ? 0xFFFFFFF0u : static_cast<u32>(n);
}

// Nothing changes unless image and palette both fit before `end`. The cursor then moves past them,
// ready for the next texture; the image size is rounded up to 16 bytes, so 100 becomes 112.
bool CTexture::SetImagePointers(u8*& cursor, const u8* end) {
    u64 image = (static_cast<u64>(ImageBytes()) + 15) & ~15ull;
    u64 palette = m_uBpp == 4 ? 64 : m_uBpp == 8 ? 1024 : 0;
    if (cursor > end || static_cast<u64>(end - cursor) < image + palette) return false;
    m_pImage = cursor;
    cursor += image;
    if (palette) {
        m_pPalette[0] = cursor;
        cursor += palette;
    }
    return true;
}

void CTexture::ReleaseTextureData() {
    for (int i = 0; i < 2; ++i) {
        if (m_bOwnsPalette[i]) feFree(m_pPalette[i]);
        m_pPalette[i] = nullptr;
        m_bOwnsPalette[i] = false;
    }
    if (m_bOwnsImage) feFree(m_pImage);
    m_pImage = nullptr;
    m_bOwnsImage = false;
    // Decoded pixels lie in the shared ring, so the pointer is only forgotten.
    m_pDecoded = nullptr;
}
