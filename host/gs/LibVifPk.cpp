// The VIF1 packet builder.
#include "hw/gs.h"
#include "hw/memory.h"
#include "sce/libvifpk.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kNop = 0;
constexpr uint32_t kMaxImageQwords = 0x7FFF; // a GIF tag's NLOOP is 15 bits

size_t WordIndex(const sceVif1Packet* p) { return size_t(p->pCurrent - p->pBase); }

// Alignment is counted in words from pBase, not from address zero, so the buffer itself must start
// on a quadword for the DMA tags to be aligned. modulo has to be below 4 or the loop never ends.
void PadToWord(sceVif1Packet* p, size_t modulo) {
    while (WordIndex(p) % 4 != modulo) *p->pCurrent++ = kNop;
}

// Fills in the open tag's quadword count, known only now and exclusive of the tag: 12 words from
// the tag on give 12 / 4 - 1 = 2. With no tag open it does nothing, so closing twice is harmless.
void CloseTag(sceVif1Packet* p) {
    if (!p->pDmaTag) return;
    PadToWord(p, 0);
    uint32_t qwc = uint32_t((p->pCurrent - p->pDmaTag) / 4 - 1);
    p->pDmaTag[0] = (p->pDmaTag[0] & 0xFFFF0000u) | (qwc & 0xFFFF);
    p->pDmaTag = nullptr;
}

void Put64(sceVif1Packet* p, uint64_t v) {
    std::memcpy(p->pCurrent, &v, 8);
    p->pCurrent += 2;
}

// Writes half a quadword; each caller must add the other two words. The tag is not recorded as
// open here, so only sceVif1PkCnt's tags have their count patched later.
void Tag(sceVif1Packet* p, uint32_t id, uint32_t qwc, uint32_t addr) {
    PadToWord(p, 0);
    p->pCurrent[0] = qwc | id << 28;
    p->pCurrent[1] = addr;
    p->pCurrent += 2; // the two VIF code slots are filled by what follows
}

} // namespace

void sceVif1PkInit(sceVif1Packet* p, void* base) {
    p->pBase = static_cast<uint32_t*>(base);
    sceVif1PkReset(p);
}

// Drops any open tag or section without patching its count; the buffer is kept for the next
// packet.
void sceVif1PkReset(sceVif1Packet* p) {
    p->pCurrent = p->pBase;
    p->pDmaTag = p->pDirect = p->pGifTag = nullptr;
}

void sceVif1PkCnt(sceVif1Packet* p, uint32_t opt1) {
    CloseTag(p);
    // Taken before Tag pads, so the packet must already stand on a quadword here; CloseTag's
    // padding sees to that when a tag was open.
    p->pDmaTag = p->pCurrent;
    Tag(p, 1, 0, 0);
    *p->pCurrent++ = opt1;
}

void sceVif1PkOpenDirectCode(sceVif1Packet* p, int irq) {
    if (!p->pDmaTag) sceVif1PkCnt(p, kNop);
    // The DIRECT code takes the last word of a quadword so that its data starts on the next.
    // Straight after sceVif1PkCnt that is the tag's free fourth word, and no padding is needed.
    PadToWord(p, 3);
    p->pDirect = p->pCurrent;
    *p->pCurrent++ = 0x50000000u | (irq ? 0x80000000u : 0);
}

void sceVif1PkCloseDirectCode(sceVif1Packet* p) {
    if (!p->pDirect) return;
    PadToWord(p, 0);
    // Less one for the code itself: code at word 3 and the end at word 12 give (12 - 3 - 1) / 4 =
    // 2 quadwords.
    uint32_t qw = uint32_t((p->pCurrent - p->pDirect - 1) / 4);
    *p->pDirect = (*p->pDirect & 0xFFFF0000u) | (qw & 0xFFFF);
    p->pDirect = nullptr;
}

void sceVif1PkOpenGifTag(sceVif1Packet* p, uint64_t tagLow, uint64_t tagRegs) {
    PadToWord(p, 0);
    p->pGifTag = p->pCurrent;
    Put64(p, tagLow);
    Put64(p, tagRegs);
}

void sceVif1PkCloseGifTag(sceVif1Packet* p) {
    if (!p->pGifTag) return;
    PadToWord(p, 0);
    uint64_t low;
    std::memcpy(&low, p->pGifTag, 8);
    uint32_t nreg = uint32_t(low >> 60) ? uint32_t(low >> 60) : 16;
    uint32_t flg = uint32_t(low >> 58) & 3;
    uint32_t qw = uint32_t((p->pCurrent - p->pGifTag) / 4 - 1);
    // PACKED holds one register a quadword, REGLIST two, and IMAGE counts quadwords directly. Four
    // A+D writes with NREG 1 give 4 / 1 = 4 loops.
    uint32_t nloop = flg == 0 ? qw / nreg : flg == 1 ? qw * 2 / nreg : qw;
    low = (low & ~uint64_t(0x7FFF)) | (nloop & 0x7FFF);
    std::memcpy(p->pGifTag, &low, 8);
    p->pGifTag = nullptr;
}

void sceVif1PkAddGsData(sceVif1Packet* p, uint64_t data) { Put64(p, data); }

void sceVif1PkAddGsAD(sceVif1Packet* p, uint32_t addr, uint64_t data) {
    Put64(p, data);
    Put64(p, addr);
}

// Skips count 32-bit words and returns where they start, for the caller to fill in.
uint32_t* sceVif1PkReserve(sceVif1Packet* p, uint32_t count) {
    uint32_t* at = p->pCurrent;
    p->pCurrent += count;
    return at;
}

// Closes only the DMA tag, so an open DIRECT section must be closed before this.
void sceVif1PkEnd(sceVif1Packet* p, uint32_t opt2) {
    CloseTag(p);
    Tag(p, 7, 0, 0);
    *p->pCurrent++ = opt2;
    *p->pCurrent++ = kNop;
}

uint32_t sceVif1PkTerminate(sceVif1Packet* p) {
    // DIRECT closes first: its padding belongs to the data that the DMA tag then counts. The
    // result is the packet's length in quadwords.
    sceVif1PkCloseDirectCode(p);
    CloseTag(p);
    PadToWord(p, 0);
    return uint32_t(WordIndex(p) / 4);
}

void sceVif1PkRefLoadImage(sceVif1Packet* p, uint16_t bp, uint8_t psm, uint16_t bw, const void* image,
                           uint32_t size, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    sceVif1PkCloseDirectCode(p);
    sceVif1PkCnt(p, kNop);
    sceVif1PkOpenDirectCode(p, 0);
    sceVif1PkOpenGifTag(p, uint64_t(1) << 60, 0xE);
    sceVif1PkAddGsAD(p, hw::gs::BITBLTBUF, uint64_t(bp) << 32 | uint64_t(bw) << 48 | uint64_t(psm) << 56);
    sceVif1PkAddGsAD(p, hw::gs::TRXPOS, uint64_t(x) << 32 | uint64_t(y) << 48);
    sceVif1PkAddGsAD(p, hw::gs::TRXREG, uint64_t(w) | uint64_t(h) << 32);
    // Writing TRXDIR starts the transfer (0 is host to local), so it comes after the registers
    // that describe it.
    sceVif1PkAddGsAD(p, hw::gs::TRXDIR, 0);
    sceVif1PkCloseGifTag(p);
    // One GIF tag loops over at most 32,767 quadwords: a bigger image goes as several IMAGE tags,
    // each in its own DIRECT section followed by a reference to its slice.
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    uint32_t sent = 0;
    do {
        // size is in quadwords: 40,000 go as 32,767 and then 7,233.
        const uint32_t n = std::min<uint32_t>(size - sent, kMaxImageQwords);
        if (sent) {
            sceVif1PkCnt(p, kNop);
            sceVif1PkOpenDirectCode(p, 0);
        }
        Put64(p, uint64_t(n) | uint64_t(2) << 58); // IMAGE
        Put64(p, 0);
        sceVif1PkCloseDirectCode(p);
        // The cnt tag must be closed before the ref tag is written, or its count would take in the
        // ref tag as data.
        CloseTag(p);
        // The ref tag makes the DMAC read the slice from where it lies, so the image must stay
        // unchanged until the transfer ends. Its two spare words carry a NOP and the DIRECT code
        // for those n quadwords.
        Tag(p, 3, n, hw::ToGuest(bytes + size_t(sent) * 16));
        *p->pCurrent++ = kNop;
        *p->pCurrent++ = 0x50000000u | n;
        sent += n;
    } while (sent < size);
}
