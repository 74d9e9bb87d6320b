// One texture of the library's table: its storage sizes and modes as the graphics synthesizer
// wants them, where its pixels and palettes are in main memory, and where it goes in video memory.
#pragma once

#include "felib/Source/feServices.h"

unsigned GETPOWER(unsigned n); // log2 rounded up; 0 for 0
unsigned GETBITS(unsigned n);  // index of the lowest set bit; 0 for 0

// The 68-byte texture record of a ".PST" file, seventeen u32.
struct FE_TEXTURE_RECORD {
    u32 storedWidth, storedHeight, bpp, width, height, log2Width, log2Height, psm, cpsm, tbw, cbw, csm, cw, ch,
        vramBlocks, imageUnits, codedSize;
};
static_assert(sizeof(FE_TEXTURE_RECORD) == 68);

class CTexture {
    FE_HEAP_NEW
    CTexture() = default;
    ~CTexture();

    // Fills the sizes and modes for a width x height image of bpp bits; false for another depth.
    bool CreateTexture(int width, int height, int bpp);
    void FromRecord(const FE_TEXTURE_RECORD& r);
    FE_TEXTURE_RECORD ToRecord() const;
    // Bytes the image takes in an image file: the coded size, or the plain size.
    u32 ImageBytes() const;
    u32 PlainBytes() const { return m_uImageUnits * 16u; }
    // Points the image (and the palette of an indexed texture) at the cursor and advances it, as
    // long as everything fits before end; false (and nothing assigned) otherwise.
    bool SetImagePointers(u8*& cursor, const u8* end);
    void ReleaseTextureData(); // frees the palette copies and the image

    u32 m_uNumber = 0;
    u16 m_uTbp = 0xFFFF;
    u16 m_uCbp[2] = {0, 0};
    u32 m_uTbw = 0;
    u32 m_uLog2Width = 0, m_uLog2Height = 0;
    u32 m_uPsm = 0;
    u32 m_uCbw = 1;
    u32 m_uCsm = 0;
    u32 m_uCw = 0, m_uCh = 0;
    u32 m_uCpsm = 0;
    u8* m_pPalette[2] = {nullptr, nullptr};
    bool m_bOwnsPalette[2] = {false, false};
    u32 m_uStoredWidth = 0;
    u32 m_uBpp = 0;
    u32 m_uWidth = 0, m_uHeight = 0;
    u8* m_pImage = nullptr;
    bool m_bOwnsImage = false;
    u8* m_pDecoded = nullptr;
    u32 m_uStoredHeight = 0;
    u32 m_uImageUnits = 0;
    u32 m_uVramBlocks = 0;
    u32 m_uCodedSize = 0;
};
