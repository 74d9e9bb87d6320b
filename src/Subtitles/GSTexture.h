// CGSTexture: one texture page and its palettes as the graphics synthesizer takes them: where
// they go in video memory (in 256-byte blocks), their formats and transfer sizes. The image is
// the owner's; the converted palettes are the texture's.
#pragma once

#include <cstdint>

#include "System/Heap/HeapNew.h"

class CGSTexture {
    KV_HEAP_NEW
    // An empty record, all fields 0: for a texture described field by field.
    CGSTexture();
    // bpp 4 or 8 (a palette of 16 or 256 colours), else 32-bit colour without one.
    CGSTexture(int width, int height, int bpp);
    // A copy has palettes of its own.
    CGSTexture(const CGSTexture& other);
    CGSTexture& operator=(const CGSTexture&) = delete;
    ~CGSTexture();

    // Palette id (0 or 1) from count entries of (c0, c1, c2, alpha): each becomes the word
    // alpha / 2 << 24 | c0 << 16 | c1 << 8 | c2. False when it cannot be kept.
    bool AddPalette(int id, const unsigned char* data, int count);
    void AddImage(unsigned char* pixels) { pImage = pixels; }
    // Gives the image the block at *pAddr and each palette the next free block after it, moving
    // *pAddr past them.
    void SetVRAMAddress(unsigned int* pAddr);
    // The video-memory blocks the image and its two palettes take.
    unsigned int VRAMBlocks() const;
    // The smallest p with 2^p >= n.
    static int GETPOWER(int n);

    uint16_t tbp, tbw, tpsm; // base block, width in 64-pixel units, pixel format
    uint8_t tw, th;          // log2 of the width and height
    uint16_t cbp[2];         // base block of each palette
    uint16_t cbw, cpsm, csm, cw, ch;
    uint32_t tSize;           // image size in quadwords
    uint32_t vSize;           // palette size in words
    uint32_t* pPalette[2];    // 32-bit palette entries, or null
    uint8_t* pImage;          // image bytes, or null
    uint32_t aWidth, aHeight; // image transfer size in pixels
    uint32_t dwWidth, dwHeight, dwBPP;
};
