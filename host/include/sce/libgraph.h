// The graphics library of the virtual console: GS reset, double-buffered display and drawing
// environments, path synchronisation. Register records are 64-bit words with the GS's own field
// layout, so a record can be copied into an A+D packet as it is. Environments live in main
// memory (they are sent by DMA): allocate them in the arena.
#pragma once

#include <cstdint>

#include "sce/libdma.h"

// Display registers.
struct sceGsPmode { uint64_t EN1 : 1, EN2 : 1, CRTMD : 3, MMOD : 1, AMOD : 1, SLBG : 1, ALP : 8, p0 : 48; };
struct sceGsSmode2 { uint64_t INT : 1, FFMD : 1, DPMS : 2, p0 : 60; };
struct sceGsDispfb { uint64_t FBP : 9, FBW : 6, PSM : 5, p0 : 12, DBX : 11, DBY : 11, p1 : 10; };
struct sceGsDisplay { uint64_t DX : 12, DY : 11, MAGH : 4, MAGV : 2, p0 : 3, DW : 12, DH : 11, p1 : 9; };
struct sceGsBgcolor { uint64_t R : 8, G : 8, B : 8, p0 : 40; };

// Drawing registers.
struct sceGsFrame { uint64_t FBP : 9, p0 : 7, FBW : 6, p1 : 2, PSM : 6, p2 : 2, FBMSK : 32; };
struct sceGsZbuf { uint64_t ZBP : 9, p0 : 15, PSM : 4, p1 : 4, ZMSK : 1, p2 : 31; };
struct sceGsXyoffset { uint64_t OFX : 16, p0 : 16, OFY : 16, p1 : 16; };
struct sceGsScissor { uint64_t SCAX0 : 11, p0 : 5, SCAX1 : 11, p1 : 5, SCAY0 : 11, p2 : 5, SCAY1 : 11, p3 : 5; };
struct sceGsPrmodecont { uint64_t AC : 1, p0 : 63; };
struct sceGsColclamp { uint64_t CLAMP : 1, p0 : 63; };
struct sceGsDthe { uint64_t DTHE : 1, p0 : 63; };
struct sceGsTest {
    uint64_t ATE : 1, ATST : 3, AREF : 8, AFAIL : 2, DATE : 1, DATM : 1, ZTE : 1, ZTST : 2, p0 : 45;
};
struct sceGsAlpha { uint64_t A : 2, B : 2, C : 2, D : 2, p0 : 24, FIX : 8, p1 : 24; };
struct sceGsPabe { uint64_t PABE : 1, p0 : 63; };
struct sceGsTexa { uint64_t TA0 : 8, p0 : 7, AEM : 1, p1 : 16, TA1 : 8, p2 : 24; };
struct sceGsPrim { uint64_t PRIM : 3, IIP : 1, TME : 1, FGE : 1, ABE : 1, AA1 : 1, FST : 1, CTXT : 1, FIX : 1, p0 : 53; };
struct sceGsRgbaq { uint64_t R : 8, G : 8, B : 8, A : 8, Q : 32; };
struct sceGsXyz { uint64_t X : 16, Y : 16, Z : 32; };
struct sceGsFba { uint64_t FBA : 1, p0 : 63; };

// A GIF tag (the low 64 bits; REGS follow in the second word).
struct alignas(16) sceGifTag {
    uint64_t NLOOP : 15, EOP : 1, p0 : 30, PRE : 1, PRIM : 11, FLG : 2, NREG : 4;
    uint64_t REGS;
};
static_assert(sizeof(sceGifTag) == 16);
constexpr uint64_t SCE_GIF_PACKED_AD = 0xE;

struct sceGsDispEnv {
    sceGsPmode pmode;
    sceGsSmode2 smode2;
    sceGsDispfb dispfb;
    sceGsDisplay display;
    sceGsBgcolor bgcolor;
};

// The drawing environment: eight A+D pairs (value, register address), sent behind a GIF tag.
struct alignas(16) sceGsDrawEnv1 {
    sceGsFrame frame1; uint64_t frame1addr;
    sceGsZbuf zbuf1; uint64_t zbuf1addr;
    sceGsXyoffset xyoffset1; uint64_t xyoffset1addr;
    sceGsScissor scissor1; uint64_t scissor1addr;
    sceGsPrmodecont prmodecont; uint64_t prmodecontaddr;
    sceGsColclamp colclamp; uint64_t colclampaddr;
    sceGsDthe dthe; uint64_t dtheaddr;
    sceGsTest test1; uint64_t test1addr;
};

// The clear: a Z-always sprite over the buffer, then the drawing test restored (eight A+D pairs).
struct alignas(16) sceGsClear {
    sceGsTest testa; uint64_t testaaddr;
    sceGsPrim prim; uint64_t primaddr;
    sceGsRgbaq rgbaq; uint64_t rgbaqaddr;
    sceGsXyz xyz2a; uint64_t xyz2aaddr;
    sceGsXyz xyz2b; uint64_t xyz2baddr;
    sceGsTest testb; uint64_t testbaddr;
};

// Two buffers: side i displays disp[i] (the other buffer) while drawing through draw<i>.
struct alignas(16) sceGsDBuff {
    sceGsDispEnv disp[2];
    sceGifTag giftag0;
    sceGsDrawEnv1 draw0;
    sceGsClear clear0;
    sceGifTag giftag1;
    sceGsDrawEnv1 draw1;
    sceGsClear clear1;
};

struct alignas(16) sceGsAlphaEnv {
    sceGsAlpha alpha1; uint64_t alpha1addr;
    sceGsAlpha alpha2; uint64_t alpha2addr;
    sceGsPabe pabe; uint64_t pabeaddr;
    sceGsFba fba1; uint64_t fba1addr;
    sceGsFba fba2; uint64_t fba2addr;
};

constexpr short SCE_GS_INTERLACE = 1, SCE_GS_NOINTERLACE = 0;
constexpr short SCE_GS_NTSC = 2, SCE_GS_PAL = 3;
constexpr short SCE_GS_FRAME = 0, SCE_GS_FIELD = 1;
constexpr short SCE_GS_PSMCT32 = 0, SCE_GS_PSMCT24 = 1, SCE_GS_PSMCT16 = 2;
constexpr short SCE_GS_PSMZ32 = 0, SCE_GS_PSMZ24 = 1, SCE_GS_PSMZ16 = 2;
constexpr short SCE_GS_ZNOUSE = 0, SCE_GS_ZALWAYS = 1, SCE_GS_ZGEQUAL = 2, SCE_GS_ZGREATER = 3;
constexpr short SCE_GS_NOCLEAR = 0, SCE_GS_CLEAR = 1;

// mode 0: full reset (drawing state, display off, video mode set); mode 1: drawing state only.
// inter: SCE_GS_INTERLACE or not; omode: SCE_GS_NTSC or SCE_GS_PAL (sets the vertical-blank
// rate); ffmode: SCE_GS_FIELD or SCE_GS_FRAME. Returns 0.
int sceGsResetGraph(short mode, short inter, short omode, short ffmode);
// Stops DMA channels 1 and 2, resets VIF1 and the GIF paths.
void sceGsResetPath();
// Fills db for two psm buffers of w x h pixels (h per field in field mode), one after the other
// from page 0, with a Z buffer (zpsm) behind them unless ztest is SCE_GS_ZNOUSE. Returns 0.
int sceGsSetDefDBuff(sceGsDBuff* db, short psm, short w, short h, short ztest, short zpsm, short clear);
// Shows side id's display environment and sends its drawing environment (and its clear when
// the buffer was set up with one). Returns 0.
int sceGsSwapDBuff(sceGsDBuff* db, int id);
// Centres drawing at (centerx, centery) in 12.4 units; halfoff 1 shifts half a line down for
// the odd field.
void sceGsSetHalfOffset(sceGsDrawEnv1* draw, short centerx, short centery, short halfoff);
// Writes a display environment's registers.
void sceGsPutDispEnv(const sceGsDispEnv* disp);
// Sends a GIF packet (tag and data) through path 3 at once and waits for it.
int sceGsPutDrawEnv(const sceGifTag* packet);
// ALPHA_1/2 = (Cs - Cd) * As + Cd, PABE pabe, FBA 0. Returns the number of quadwords (5).
int sceGsSetDefAlphaEnv(sceGsAlphaEnv* ap, short pabe);
// Waits for the next vertical blank; returns the field then shown (0 even, 1 odd).
int sceGsSyncV(int mode);
// mode 0: waits until DMA channels 1 and 2 and VIF1 are idle; returns 0, or -1 when
// `timeout` vertical blanks pass first (0 = no limit). mode 1: returns 1 while busy, else 0.
int sceGsSyncPath(int mode, unsigned short timeout);
