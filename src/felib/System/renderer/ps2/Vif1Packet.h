// The frame packet of vector interface 1: a DMA chain of CNT sections, each carrying one DIRECT
// block of GIF data, with REF tags for image transfers. Writes never pass the buffer's capacity:
// the size keeps counting, so the caller's size checks see an overrun without memory being hit.
//
// Temporary: a packet builder of the library's own with the console builders' operations, until
// the console's VIF1 packet library exists on the host; the calls keep the console's names so
// that moving to it is a rename of the type.
#pragma once

#include "felib/Source/feTypes.h"

// GS registers written through A+D.
enum {
    GS_PRIM = 0x00, GS_RGBAQ = 0x01, GS_UV = 0x03, GS_XYZ2 = 0x05, GS_TEX0_1 = 0x06, GS_TEX1_1 = 0x14,
    GS_PRMODECONT = 0x1A, GS_PRMODE = 0x1B, GS_TEXA = 0x3B, GS_TEXFLUSH = 0x3F, GS_ALPHA_1 = 0x42,
    GS_PABE = 0x49, GS_FBA_1 = 0x4A, GS_BITBLTBUF = 0x50, GS_TRXPOS = 0x51, GS_TRXREG = 0x52, GS_TRXDIR = 0x53,
};

// DMA tag ids and VIF codes used in the chain.
enum { DMA_CNT = 1, DMA_REF = 3, DMA_END = 7 };
enum { VIF_NOP = 0x00, VIF_DIRECT = 0x50 };

// GIF tag in PACKED mode with one A+D register: nloop register writes follow.
u64 GifTagAD(unsigned nloop, bool eop);
// GIF tag in IMAGE mode: qwc quadwords of pixels follow.
u64 GifTagImage(unsigned qwc, bool eop);

class CVif1Packet {
public:
    // buffer: 16-byte aligned, in main memory; capacity in bytes.
    void sceVif1PkInit(void* buffer, unsigned capacity);
    void sceVif1PkReset();
    // Starts a CNT section (closing any open one).
    void sceVif1PkCnt();
    // Opens a DIRECT block: in an open CNT section, or in a new one.
    void sceVif1PkOpenDirectCode();
    // Closes the DIRECT block and its CNT section.
    void sceVif1PkCloseDirectCode();
    void sceVif1PkOpenGifTag(u64 tagLow, u64 tagHigh);
    void sceVif1PkCloseGifTag();
    void sceVif1PkAddGsAD(unsigned reg, u64 data);
    // Transfers qwc quadwords at data (main memory) to the GS local memory at block bp.
    void sceVif1PkRefLoadImage(unsigned bp, unsigned psm, unsigned bw, const void* data, unsigned qwc, unsigned w,
                               unsigned h);
    // n quadwords for the caller to fill, or null when they do not fit.
    u64* sceVif1PkReserve(unsigned qwords);
    void sceVif1PkEnd();
    void sceVif1PkTerminate() {}

    // Bytes the packet takes (may exceed the capacity after an overrun).
    unsigned Size() const { return m_uSize; }
    bool Overrun() const { return m_uSize > m_uCapacity; }
    const u8* Data() const { return m_pBase; }
    unsigned Capacity() const { return m_uCapacity; }

private:
    void Put(u64 lo, u64 hi);
    void CloseSection();
    u64* At(unsigned offset) { return offset + 16 <= m_uCapacity ? reinterpret_cast<u64*>(m_pBase + offset) : nullptr; }

    static constexpr unsigned kNone = 0xFFFFFFFFu;
    u8* m_pBase = nullptr;
    unsigned m_uCapacity = 0;
    unsigned m_uSize = 0;
    unsigned m_uTag = kNone;    // open CNT tag
    unsigned m_uDirect = kNone; // start of the open DIRECT block's data
    unsigned m_uGifTag = kNone; // open GIF tag
};
