// The graphics library: GS reset, the double buffer, path synchronisation.
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/registers.h"
#include "sce/libgraph.h"

#include <cstring>

namespace {

// Word and Reg move a register's 64 bits to and from its bit-field struct by memcpy, which avoids
// the aliasing trouble of a pointer cast.
template <class T> uint64_t Word(const T& reg) {
    static_assert(sizeof(T) == 8);
    uint64_t v;
    std::memcpy(&v, &reg, 8);
    return v;
}
template <class T> T Reg(uint64_t v) {
    T r;
    std::memcpy(&r, &v, 8);
    return r;
}

// Busy while either DMA channel runs or VIF1 still holds work: the mask takes its FIFO count (bits
// 24-28) and its pipeline status (bits 0-1), which can outlast the DMA.
bool PathBusy() {
    return hw::dmac::ChannelRunning(1) || hw::dmac::ChannelRunning(2) ||
           (hw::Read32(hw::VIF1_STAT) & 0x1F000003u) != 0;
}

void SendPacket(const void* packet, uint32_t qwords) { hw::gif::Send(3, packet, qwords); }

} // namespace

// Only mode 0 touches the display. sceGsSetDefDBuff reads the video mode and SMODE2 back, so this
// has to run before it.
int sceGsResetGraph(short mode, short inter, short omode, short ffmode) {
    sceGsResetPath();
    hw::gs::ResetDrawing();
    if (mode == 0) {
        hw::SetPalMode(omode == SCE_GS_PAL);
        hw::Write64(hw::GS_PMODE, 0);
        hw::Write64(hw::GS_SMODE2, uint64_t(inter & 1) | uint64_t(ffmode & 1) << 1);
    }
    return 0;
}

// The channels stop first, so that they feed nothing more into VIF1 and the GIF as those are
// reset.
void sceGsResetPath() {
    hw::Write32(hw::D1_CHCR, 0);
    hw::Write32(hw::D2_CHCR, 0);
    hw::Write32(hw::VIF1_FBRST, 1);
    hw::Write32(hw::GIF_CTRL, 1);
}

int sceGsSetDefDBuff(sceGsDBuff* db, short psm, short w, short h, short ztest, short zpsm, short clear) {
    std::memset(db, 0, sizeof *db);
    // FFMD, bit 1 of SMODE2. When set, the display height below is twice h: 224 lines give DH =
    // 447.
    bool field = (hw::Read64(hw::GS_SMODE2) >> 1) & 1;
    bool pal = hw::IsPalMode();
    uint32_t fbw = uint32_t(w + 63) / 64;
    uint32_t bytesPerPixel = psm == SCE_GS_PSMCT16 ? 2 : 4;
    // Frame size in 8 KB pages, rounded up, the unit of FBP and ZBP. 640 x 224 at 4 bytes has fbw
    // 10 and takes 573,440 / 8192 = 70 pages.
    uint32_t pages = (fbw * 64 * uint32_t(h) * bytesPerPixel + 8191) / 8192;
    uint32_t frameLines = field ? uint32_t(h) * 2 : uint32_t(h);
    for (int i = 0; i < 2; ++i) {
        sceGsDispEnv& d = db->disp[i];
        d.pmode = Reg<sceGsPmode>(0x66); // circuit 2, fixed alpha
        d.smode2 = Reg<sceGsSmode2>(hw::Read64(hw::GS_SMODE2));
        // Side i draws buffer i and shows the other one.
        d.dispfb.FBP = uint64_t(i == 0 ? pages : 0);
        d.dispfb.FBW = fbw;
        d.dispfb.PSM = uint64_t(psm);
        // The magnification that stretches a line over about 2560 video clocks, stored less one: w
        // = 640 gives 3 and DW = 2559, w = 512 gives 4 and again 2559. The test on w avoids a
        // division by zero.
        uint32_t magh = w > 0 ? 2560 / uint32_t(w) - 1 : 3;
        d.display.DX = pal ? 652 : 636;
        d.display.DY = pal ? 72 : 50;
        d.display.MAGH = magh;
        d.display.DW = (magh + 1) * uint32_t(w) - 1;
        d.display.DH = frameLines - 1;
    }
    sceGifTag tag{};
    // One A+D register write per loop: eight for the drawing environment, six more for the clear.
    // The clear packets are filled in below either way; this count alone decides whether they are
    // sent.
    tag.NLOOP = clear ? 14 : 8;
    tag.EOP = 1;
    tag.NREG = 1;
    tag.REGS = SCE_GIF_PACKED_AD;
    db->giftag0 = tag;
    db->giftag1 = tag;
    // Depth follows both frames and is shared by them: with 70-page frames, the frames start at
    // pages 0 and 70 and depth at 140.
    uint32_t zbp = 2 * pages;
    for (int i = 0; i < 2; ++i) {
        sceGsDrawEnv1& e = i == 0 ? db->draw0 : db->draw1;
        e.frame1 = Reg<sceGsFrame>(uint64_t(i == 0 ? 0 : pages) | uint64_t(fbw) << 16 | uint64_t(psm) << 24);
        e.frame1addr = hw::gs::FRAME_1;
        // Bit 32 masks depth writes, so with SCE_GS_ZNOUSE nothing is written at zbp.
        e.zbuf1 = Reg<sceGsZbuf>(uint64_t(zbp) | uint64_t(zpsm & 0xF) << 24 |
                                 uint64_t(ztest == SCE_GS_ZNOUSE) << 32);
        e.zbuf1addr = hw::gs::ZBUF_1;
        // Inclusive bounds, hence the -1. This must precede sceGsSetHalfOffset, which takes the
        // frame's size from the scissor.
        e.scissor1 = Reg<sceGsScissor>(uint64_t(w - 1) << 16 | uint64_t(h - 1) << 48);
        e.scissor1addr = hw::gs::SCISSOR_1;
        sceGsSetHalfOffset(&e, 2048, 2048, 0);
        e.prmodecont = Reg<sceGsPrmodecont>(1);
        e.prmodecontaddr = hw::gs::PRMODECONT;
        e.colclamp = Reg<sceGsColclamp>(1);
        e.colclampaddr = hw::gs::COLCLAMP;
        e.dthe = Reg<sceGsDthe>(0);
        e.dtheaddr = hw::gs::DTHE;
        // Without a depth buffer the test stays enabled but is set to 1, which always passes.
        uint64_t ztst = ztest == SCE_GS_ZNOUSE ? 1 : uint64_t(ztest);
        e.test1 = Reg<sceGsTest>(uint64_t(1) << 16 | ztst << 17);
        e.test1addr = hw::gs::TEST_1;

        sceGsClear& c = i == 0 ? db->clear0 : db->clear1;
        // The clear must reach every pixel whatever depth is there, so its test always passes;
        // testb then puts the environment's own test back.
        c.testa = Reg<sceGsTest>(uint64_t(1) << 16 | uint64_t(1) << 17);
        c.testaaddr = hw::gs::TEST_1;
        // A sprite, drawn from the two opposite corners xyz2a and xyz2b.
        c.prim = Reg<sceGsPrim>(6);
        c.primaddr = hw::gs::PRIM;
        c.rgbaq = Reg<sceGsRgbaq>(uint64_t(0x3F800000) << 32);
        c.rgbaqaddr = hw::gs::RGBAQ;
        // The same corner that sceGsSetHalfOffset makes the window's origin: for w = 640, ox =
        // 1728, and the sprite runs to 2368, covering pixels 0 to 639. Z is left at 0 in both
        // corners, so depth clears to 0.
        uint64_t ox = 2048 - uint64_t(w) / 2, oy = 2048 - uint64_t(h) / 2;
        c.xyz2a = Reg<sceGsXyz>((ox << 4) | (oy << 4) << 16);
        c.xyz2aaddr = hw::gs::XYZ2;
        c.xyz2b = Reg<sceGsXyz>(((ox + uint64_t(w)) << 4) | ((oy + uint64_t(h)) << 4) << 16);
        c.xyz2baddr = hw::gs::XYZ2;
        c.testb = e.test1;
        c.testbaddr = hw::gs::TEST_1;
    }
    return 0;
}

void sceGsSetHalfOffset(sceGsDrawEnv1* draw, short centerx, short centery, short halfoff) {
    uint32_t w = uint32_t(draw->scissor1.SCAX1) + 1, h = uint32_t(draw->scissor1.SCAY1) + 1;
    // A scissor of all zeros counts as not set rather than as one pixel, so the offset becomes the
    // centre itself.
    if (draw->scissor1.SCAX1 == 0 && draw->scissor1.SCAY1 == 0) w = h = 0;
    // In 1/16 pixels: the centre times 16 less half the size (w * 8). With 2048 and w = 640 that
    // is 32768 - 5120 = 27648, or pixel 1728. halfoff adds 8, half a pixel, to y only.
    uint64_t ofx = (uint64_t(uint16_t(centerx)) << 4) - (uint64_t(w) << 3);
    uint64_t ofy = (uint64_t(uint16_t(centery)) << 4) - (uint64_t(h) << 3) + (halfoff ? 8 : 0);
    draw->xyoffset1 = Reg<sceGsXyoffset>((ofx & 0xFFFF) | (ofy & 0xFFFF) << 32);
    draw->xyoffset1addr = hw::gs::XYOFFSET_1;
}

// Both read circuits get the same buffer and display area, so the picture is the same whichever of
// them PMODE enables.
void sceGsPutDispEnv(const sceGsDispEnv* disp) {
    hw::Write64(hw::GS_PMODE, Word(disp->pmode));
    hw::Write64(hw::GS_SMODE2, Word(disp->smode2));
    hw::Write64(hw::GS_DISPFB1, Word(disp->dispfb));
    hw::Write64(hw::GS_DISPLAY1, Word(disp->display));
    hw::Write64(hw::GS_DISPFB2, Word(disp->dispfb));
    hw::Write64(hw::GS_DISPLAY2, Word(disp->display));
    hw::Write64(hw::GS_BGCOLOR, Word(disp->bgcolor));
}

int sceGsPutDrawEnv(const sceGifTag* packet) {
    // The tag itself plus NLOOP * NREG quadwords, NREG 0 standing for 16. That holds for PACKED
    // data, which must follow the tag directly in memory: NLOOP 14 sends 15 quadwords.
    SendPacket(packet, 1 + uint32_t(packet->NLOOP) * (packet->NREG ? uint32_t(packet->NREG) : 16));
    return 0;
}

int sceGsSwapDBuff(sceGsDBuff* db, int id) {
    id &= 1;
    sceGsPutDispEnv(&db->disp[id]);
    sceGsPutDrawEnv(id == 0 ? &db->giftag0 : &db->giftag1);
    return 0;
}

int sceGsSetDefAlphaEnv(sceGsAlphaEnv* ap, short pabe) {
    std::memset(ap, 0, sizeof *ap);
    // (source - destination) * source alpha + destination, the usual blend. The FBA values stay 0
    // from the memset.
    ap->alpha1 = Reg<sceGsAlpha>(0x44);
    ap->alpha1addr = hw::gs::ALPHA_1;
    ap->alpha2 = Reg<sceGsAlpha>(0x44);
    ap->alpha2addr = hw::gs::ALPHA_2;
    ap->pabe = Reg<sceGsPabe>(uint64_t(pabe & 1));
    ap->pabeaddr = hw::gs::PABE;
    ap->fba1addr = hw::gs::FBA_1;
    ap->fba2addr = hw::gs::FBA_2;
    return 5;
}

int sceGsSyncV(int) {
    // Waits for the count to change, so a call just after a blank waits for the next one. The
    // result is the field bit of CSR.
    uint64_t v = hw::VBlankCount();
    while (hw::VBlankCount() == v) hw::Idle();
    return (hw::Read64(hw::GS_CSR) >> 13) & 1;
}

int sceGsSyncPath(int mode, unsigned short timeout) {
    if (mode) return PathBusy() ? 1 : 0;
    uint64_t start = hw::VBlankCount();
    hw::RetryGuard guard("sceGsSyncPath");
    // A packet drains in a small part of a field. One turn of the devices with time held (an
    // event due now keeps Idle from running on to the next vertical blank) finishes it, so a
    // frame that sends and waits still swaps at every field; only a path that stays busy after
    // that waits for the next event.
    if (PathBusy()) {
        hw::ScheduleEvent(0, [] {});
        hw::Idle();
    }
    while (PathBusy()) {
        // The timeout is in vertical blanks since the call; 0 waits without limit.
        if (timeout && hw::VBlankCount() - start >= timeout) return -1;
        hw::Idle();
        guard.Failed();
    }
    return 0;
}
