/*
 * Builds a DMA chain for VIF1 in a caller's buffer, one quadword at a time. Tags are written first
 * with provisional counts and patched on closing, when the distance from the tag to the current
 * size gives the real count. A CNT section holds a DIRECT block, which holds GIF tags, and opening
 * an inner level opens the outer ones it needs. The size advances even where a write is dropped,
 * which is how an overrun shows.
 */
#include "felib/System/renderer/ps2/Vif1Packet.h"

#include <cstring>

#include "hw/memory.h"

u64 GifTagAD(unsigned nloop, bool eop) {
    return (nloop & 0x7FFFu) | (eop ? 0x8000ull : 0) | (0ull << 58) | (1ull << 60);
}

u64 GifTagImage(unsigned qwc, bool eop) { return (qwc & 0x7FFFu) | (eop ? 0x8000ull : 0) | (2ull << 58); }

namespace {
// Bit 31 of addr is masked off because bit 63 of a DMA tag selects the scratchpad.
u64 DmaTag(unsigned qwc, unsigned id, u32 addr) {
    return (qwc & 0xFFFFu) | (static_cast<u64>(id & 7) << 28) | (static_cast<u64>(addr & 0x7FFFFFFF) << 32);
}
u32 VifCode(unsigned cmd, unsigned imm) { return (cmd << 24) | (imm & 0xFFFFu); }
constexpr u64 kAD = 0xE; // the A+D register descriptor
} // namespace

void CVif1Packet::sceVif1PkInit(void* buffer, unsigned capacity) {
    m_pBase = static_cast<u8*>(buffer);
    // With a null buffer the capacity is 0, so writes are dropped and the packet only counts its
    // size.
    m_uCapacity = buffer ? capacity : 0;
    sceVif1PkReset();
}

void CVif1Packet::sceVif1PkReset() {
    m_uSize = 0;
    m_uTag = m_uDirect = m_uGifTag = kNone;
}

void CVif1Packet::Put(u64 lo, u64 hi) {
    if (u64* p = At(m_uSize)) {
        p[0] = lo;
        p[1] = hi;
    }
    m_uSize += 16;
}

void CVif1Packet::CloseSection() {
    if (m_uTag == kNone) return;
    if (m_uDirect != kNone) sceVif1PkCloseDirectCode();
    unsigned qwc = (m_uSize - m_uTag - 16) / 16;
    if (u64* p = At(m_uTag)) p[0] = DmaTag(qwc, DMA_CNT, 0);
    m_uTag = kNone;
}

void CVif1Packet::sceVif1PkCnt() {
    CloseSection();
    m_uTag = m_uSize;
    Put(DmaTag(0, DMA_CNT, 0), VifCode(VIF_NOP, 0) | static_cast<u64>(VifCode(VIF_NOP, 0)) << 32);
}

void CVif1Packet::sceVif1PkOpenDirectCode() {
    if (m_uDirect != kNone) return;
    if (m_uTag == kNone) sceVif1PkCnt();
    m_uDirect = m_uSize;
}

void CVif1Packet::sceVif1PkCloseDirectCode() {
    if (m_uDirect == kNone) return;
    if (m_uGifTag != kNone) sceVif1PkCloseGifTag();
    // The DIRECT code shares the tag's quadword, so its data starts right behind the tag. With the
    // tag at 0, a GIF tag at 16 and four registers, the size is 96 and both counts are (96 - 16) /
    // 16 = 5.
    unsigned qwc = (m_uSize - m_uDirect) / 16;
    if (u64* p = At(m_uTag)) p[1] = VifCode(VIF_NOP, 0) | static_cast<u64>(VifCode(VIF_DIRECT, qwc)) << 32;
    m_uDirect = kNone;
    unsigned tag = m_uTag;
    m_uTag = kNone;
    if (u64* p = At(tag)) p[0] = DmaTag((m_uSize - tag - 16) / 16, DMA_CNT, 0);
}

void CVif1Packet::sceVif1PkOpenGifTag(u64 tagLow, u64 tagHigh) {
    if (m_uGifTag != kNone) sceVif1PkCloseGifTag();
    sceVif1PkOpenDirectCode();
    m_uGifTag = m_uSize;
    Put(tagLow, tagHigh);
}

void CVif1Packet::sceVif1PkCloseGifTag() {
    if (m_uGifTag == kNone) return;
    // The loop count given on opening is replaced here; one quadword per loop is assumed, as with
    // a single A+D register.
    unsigned n = (m_uSize - m_uGifTag - 16) / 16;
    if (u64* p = At(m_uGifTag)) p[0] = (p[0] & ~0x7FFFull) | (n & 0x7FFF);
    m_uGifTag = kNone;
}

void CVif1Packet::sceVif1PkAddGsAD(unsigned reg, u64 data) {
    if (m_uGifTag == kNone) sceVif1PkOpenGifTag(GifTagAD(0, false), kAD);
    Put(data, reg);
}

void CVif1Packet::sceVif1PkRefLoadImage(unsigned bp, unsigned psm, unsigned bw, const void* data, unsigned qwc,
                                        unsigned w, unsigned h) {
    CloseSection();
    sceVif1PkOpenDirectCode();
    sceVif1PkOpenGifTag(GifTagAD(4, false), kAD);
    sceVif1PkAddGsAD(GS_BITBLTBUF, (static_cast<u64>(bp & 0x3FFF) << 32) | (static_cast<u64>(bw & 0x3F) << 48) |
                                       (static_cast<u64>(psm & 0x3F) << 56));
    sceVif1PkAddGsAD(GS_TRXPOS, 0);
    sceVif1PkAddGsAD(GS_TRXREG, (w & 0xFFF) | (static_cast<u64>(h & 0xFFF) << 32));
    sceVif1PkAddGsAD(GS_TRXDIR, 0);
    sceVif1PkCloseGifTag();
    // The pixels of this tag arrive through the REF tag below, under a DIRECT code of their own.
    // NLOOP keeps 15 bits, so qwc must not exceed 0x7FFF.
    Put(GifTagImage(qwc, true), 0);
    sceVif1PkCloseDirectCode();
    u32 addr = data && hw::InMainMemory(data) ? hw::ToGuest(data) : 0;
    Put(DmaTag(qwc, DMA_REF, addr), VifCode(VIF_NOP, 0) | static_cast<u64>(VifCode(VIF_DIRECT, qwc)) << 32);
}

u64* CVif1Packet::sceVif1PkReserve(unsigned qwords) {
    u64* p = m_uSize + qwords * 16u <= m_uCapacity ? reinterpret_cast<u64*>(m_pBase + m_uSize) : nullptr;
    m_uSize += qwords * 16u;
    return p;
}

void CVif1Packet::sceVif1PkEnd() {
    CloseSection();
    Put(DmaTag(0, DMA_END, 0), 0);
}
