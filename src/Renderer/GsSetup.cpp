/*
 * Builds the GS register packets in one static block and sends them over DMA channel 2, waiting
 * for each transfer to finish. initDoubleBuffer has to run first: initGS sends the VRAM clear
 * packet it builds, and setGsContextRestore copies values out of the drawing packet. After that,
 * most functions just send a finished packet, while a few patch it first because a colour, a
 * cheat, the screen offsets or the lighting table may have changed. The display registers are
 * written by the CPU instead, and grabVRAM runs the other way, borrowing channel 1 to read VRAM
 * back.
 */
#include "Renderer/GsSetup.h"

#include <cmath>
#include <cstring>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "hw/registers.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "sce/kernel.h"
#include "sce/libgraph.h"

u32 defaultBackgroundColour_g = 0;
s32 lightingThreshold_g = 44;
float lightingParams[3] = {0.0f, 1.0f, 1.0f};

namespace {

// Changing these shows only after setFrameBuffer has rebuilt the DISPLAY values and setGSPriv has
// then written them.
int xOffset = 128, yOffset = 0;

// DMA moves whole quadwords, so each [2] pair is one quadword and the block is 16-aligned. The pad
// fills out the first quadword; without it every packet behind it would be misaligned.
struct alignas(16) GsPackets {
    u32 magic;
    u32 pad[3];
    u64 drawing[kDrawingEnvQwords][2];
    u64 clear[kClearQwords][2];
    u64 alphaClear[kAlphaClearQwords][2];
    u64 zClear[kZClearQwords][2];
    u64 copy[kCopyQwords][2];
    u64 shrink[kShrinkQwords][2];
    u64 clut[kLightingClutQwords][2];
    u64 clearVram[kClearVramQwords][2];
    u64 xyOffset[2][2][2];
    u64 priv[2][6];
    u64 grab[7][2];
};

GsPackets* P() {
    static GsPackets* p = nullptr;
    // A block whose marker has gone is allocated again. Only the marker is written here, so the
    // packets need initDoubleBuffer before they are sent.
    if (!p || p->magic != 0x53504753) {
        p = static_cast<GsPackets*>(hw::StaticAlloc(sizeof(GsPackets), 16, "GS packets"));
        p->magic = 0x53504753;
    }
    return p;
}

constexpr u64 kTestDraw = 0x5360D, kTestZAlways = 0x30000;
// Vertex coordinates have four fraction bits, so 0x7000 is 1792 pixels. A vertex at pixel x must
// be sent as (x << 4) + 0x7000 while this offset is set.
constexpr u64 kXYOffset = 0x7000 | 0x7000ull << 32;

// Bounds are inclusive: 0 to 511 covers 512 pixels.
u64 scissor(u32 x0, u32 x1, u32 y0, u32 y1) {
    return x0 | static_cast<u64>(x1) << 16 | static_cast<u64>(y0) << 32 | static_cast<u64>(y1) << 48;
}
u64 xyz(u32 x, u32 y, u32 z) { return (x & 0xFFFF) | static_cast<u64>(y & 0xFFFF) << 16 | static_cast<u64>(z) << 32; }
u64 uv(u32 u, u32 v) { return (u & 0x3FFF) | static_cast<u64>(v & 0x3FFF) << 16; }

// A builder of one A+D packet: the tag's NLOOP is filled in by end().
struct AD {
    // Quadword 0 is kept for the tag, so writes start at 1. Nothing checks the array's end: each
    // k...Qwords constant must equal the number of writes plus one.
    u64 (*q)[2];
    int n = 0;
    explicit AD(u64 (*packet)[2]) : q(packet) {}
    void operator()(u64 reg, u64 value) {
        ++n;
        q[n][0] = value;
        q[n][1] = reg;
    }
    int end(bool eop = true) {
        gifTagAD(q[0], static_cast<u32>(n), eop);
        return n + 1;
    }
};

// 16 page-wide strips of 32 pixels; coordinates in pixels from the drawing offset.
void strips(AD& ad, u32 height) {
    // Emits 32 writes, two corners per strip. The corners carry no 0x7000, so the caller sets
    // XYOFFSET to 0 before and puts it back after.
    for (u32 i = 0; i < 16; ++i) {
        ad(GS_XYZ2, xyz((32 * i) << 4, 0, 0));
        ad(GS_XYZ2, xyz((32 * i + 32) << 4, height << 4, 0));
    }
}

// The plain clear makes 40 writes and the alpha clear 41, the extra one being ALPHA_1; with the
// tag that gives the 41 and 42 quadwords of the two arrays.
void buildClear(u64 (*q)[2], bool alphaOnly) {
    AD ad(q);
    ad(GS_TEST_1, kTestZAlways);
    if (alphaOnly) ad(GS_ALPHA_1, 0x8000000065ull);
    // The alpha clear blends so the colour is kept; a plain sprite would wipe the picture.
    ad(GS_PRIM, alphaOnly ? 0x46 : 6);
    // The background colour is baked in at build time, so a later change needs a rebuild.
    ad(GS_RGBAQ, alphaOnly ? 0xFF000000ull : defaultBackgroundColour_g);
    ad(GS_SCISSOR_1, scissor(0, 511, 0, 511));
    ad(GS_XYOFFSET_1, 0);
    strips(ad, 512);
    ad(GS_SCISSOR_1, scissor(0, 511, 0, 511));
    ad(GS_XYOFFSET_1, kXYOffset);
    ad(GS_TEST_1, kTestDraw);
    ad.end();
}

// With the starting offsets the position is 748, 50. The width field holds video clocks less one:
// 640 pixels at 4 clocks each is 2560, hence 2559.
u64 display() {
    return static_cast<u64>(xOffset + 620) | static_cast<u64>(yOffset + 50) << 12 | 3ull << 23 | 2559ull << 32 |
           510ull << 44;
}

} // namespace

const u64* gsFramebufferRegs() { return P()->drawing[0]; }
const u64* gsFramebufferClearRegs() { return P()->clear[0]; }
const u64* gsFramebufferAlphaClearRegs() { return P()->alphaClear[0]; }
const u64* gsZbufferClearRegs() { return P()->zClear[0]; }
const u64* gsFramebufferCopyRegs() { return P()->copy[0]; }
const u64* gsFramebufferShrinkRegs() { return P()->shrink[0]; }
const u64* lightingCLUTLoaderRegs() { return P()->clut[0]; }
const u64* gsDisplayPrivRegs(int field) { return P()->priv[field & 1]; }

// bytes must be a multiple of 16, as the channel counts quadwords. CHCR is written last because it
// starts the transfer; the wait lets callers rewrite the packet as soon as this returns.
void sendToGS(const void* packet, int bytes) {
    hw::Write32(hw::D2_QWC, static_cast<u32>(bytes / 16));
    hw::Write32(hw::D2_MADR, hw::ToGuest(packet));
    hw::Write32(hw::D2_CHCR, 0x101);
    int spins = 0;
    while (hw::Read32(hw::D2_CHCR) & 0x100) dmaWaitStep(spins);
}

void initDoubleBuffer() {
    GsPackets* p = P();
    for (int f = 0; f < 2; ++f) {
        u64* r = p->priv[f];
        // Field 0 shows read circuit 2 alone; field 1 turns on both circuits and mixes them about
        // half and half.
        r[0] = f ? 0x8067 : 0x66;
        r[1] = 3;
        r[2] = 0x1480;
        r[3] = display();
        // In field 1 circuit 2 starts one line lower than circuit 1, so the mix averages
        // neighbouring lines and shifts the picture by half a line.
        r[4] = f ? 0x80000001480ull : 0x1480;
        r[5] = display();
        gifTagAD(p->xyOffset[f][0], 1, true);
        p->xyOffset[f][1][0] = kXYOffset;
        p->xyOffset[f][1][1] = GS_XYOFFSET_1;
    }
    {
        // The order is relied on elsewhere: setFrameBuffer patches quadword 8 (PABE), and
        // setGsContextRestore reads 1, 2, 3 and 7.
        AD ad(p->drawing);
        ad(GS_FRAME_1, 0x80000);
        ad(GS_ZBUF_1, 0x310000D0);
        ad(GS_SCISSOR_1, scissor(0, 511, 0, 511));
        ad(GS_PRMODECONT, 1);
        ad(GS_COLCLAMP, 1);
        ad(GS_DTHE, 0);
        ad(GS_TEST_1, kTestDraw);
        ad(GS_PABE, renderer_m().cheats.vozove2 ? 1 : 0);
        ad.end();
    }
    buildClear(p->clear, false);
    buildClear(p->alphaClear, true);
    {
        AD ad(p->zClear);
        // Frame page 0x110 is block 0x2200, halfway through the z-buffer that starts at 0x1A00.
        // One 256-row pass thus covers all 512 rows: z writes fill the first half and colour
        // writes the second.
        ad(GS_FRAME_1, 0x110 | 8ull << 16);
        ad(GS_ZBUF_1, 0x310000D0);
        ad(GS_TEST_1, kTestZAlways);
        ad(GS_PRIM, 6);
        ad(GS_SCISSOR_1, scissor(0, 511, 0, 255));
        ad(GS_XYOFFSET_1, 0);
        strips(ad, 256);
        ad(GS_FRAME_1, 0x80000);
        ad(GS_SCISSOR_1, scissor(0, 511, 0, 511));
        ad(GS_XYOFFSET_1, kXYOffset);
        ad(GS_TEST_1, kTestDraw);
        ad.end();
    }
    // Both passes read buffer 0. The copy stretches 512 x 256 into the 640-wide buffer 1; the
    // shrink squeezes 512 rows into 256 within buffer 0.
    for (int shrink = 0; shrink < 2; ++shrink) {
        AD ad(shrink ? p->shrink : p->copy);
        ad(GS_TEST_1, kTestZAlways);
        ad(GS_FRAME_1, shrink ? 0x80000 : 0xA0080);
        ad(GS_TEX0_1, 0x6A8020000ull);
        ad(GS_TEX1_1, 0x61);
        ad(GS_SCISSOR_1, scissor(0, shrink ? 511 : 639, 0, 255));
        ad(GS_PRIM, 0x116);
        ad(GS_RGBAQ, 0x808080);
        // Texel centres in sixteenths: +8 is half a texel. The stretch's last strip ends a
        // quarter texel short: its last column would otherwise take a fifth of texel 512, which
        // in the 512-wide picture's memory is column 0 of the row 32 lower (the next row of
        // pages), a shade of the picture a dozen lines down on the screen's right edge.
        for (u32 i = 0; i < 16; ++i) {
            // The copy maps 32 texels onto 40 pixels: strip 1 takes texels 32 to 64 to pixels 40
            // to 80.
            u32 x0 = shrink ? 32 * i : 40 * i, x1 = shrink ? 32 * i + 32 : 40 * i + 40;
            u32 u1 = !shrink && i == 15 ? 512 * i + 516 : 512 * i + 520;
            // The shrink starts v at 16, the edge between texel rows 0 and 1, and moves two rows
            // per line, so bilinear filtering averages each pair of rows.
            ad(GS_UV, uv(512 * i + 8, shrink ? 16 : 8));
            ad(GS_XYZ2, xyz((x0 << 4) + 0x7000, 0x7000, 0));
            ad(GS_UV, uv(u1, shrink ? 8208 : 4104));
            ad(GS_XYZ2, xyz((x1 << 4) + 0x7000, (256 << 4) + 0x7000, 0));
        }
        ad(GS_FRAME_1, 0x80000);
        ad(GS_SCISSOR_1, scissor(0, 511, 0, 511));
        ad(GS_TEST_1, kTestDraw);
        ad.end();
    }
    {
        u64(*q)[2] = p->clut;
        // No EOP here, since the IMAGE tag at quadword 5 continues the packet and carries it.
        gifTagAD(q[0], 4, false);
        q[1][0] = static_cast<u64>(lightingCLUT_g) << 32 | 1ull << 48;
        q[1][1] = GS_BITBLTBUF;
        q[2][0] = 0; q[2][1] = GS_TRXPOS;
        q[3][0] = 16 | 16ull << 32; q[3][1] = GS_TRXREG;
        q[4][0] = 0; q[4][1] = GS_TRXDIR;
        // 64 quadwords hold 256 four-byte entries, the 16 x 16 rectangle set above.
        // fillLightingClut writes them from quadword 6 on.
        q[5][0] = 64 | GIF_EOP | GIF_FLG_IMAGE;
        q[5][1] = 0;
    }
    {
        AD ad(p->clearVram);
        // One 1,024 x 1,024 sprite over all 4 MiB, then the drawing environment back.
        ad(GS_FRAME_1, 16ull << 16);
        ad(GS_ZBUF_1, 0x310000D0ull);
        ad(GS_TEST_1, kTestZAlways);
        ad(GS_SCISSOR_1, scissor(0, 1023, 0, 1023));
        ad(GS_XYOFFSET_1, 0);
        ad(GS_PRIM, 6);
        ad(GS_RGBAQ, 0);
        ad(GS_XYZ2, xyz(0, 0, 0));
        ad(GS_XYZ2, xyz(1024 << 4, 1024 << 4, 0));
        ad(GS_FRAME_1, 0x80000);
        ad(GS_SCISSOR_1, scissor(0, 511, 0, 511));
        ad(GS_XYOFFSET_1, kXYOffset);
        ad(GS_TEST_1, kTestDraw);
        ad.end();
    }
}

void clearVRAM() { sendToGS(P()->clearVram, sizeof P()->clearVram); }

void initGS() {
    // Interlaced, NTSC output timing, field mode. The console's vertical-blank rate stays what
    // start-up chose from the boot file's video mode.
    bool pal = hw::IsPalMode();
    sceGsResetGraph(0, 1, 2, 1);
    hw::SetPalMode(pal);
    hw::Write64(hw::GS_CSR, 0x100);
    clearVRAM();
}

void initialiseDisplay() {
    initDoubleBuffer();
    initGS();
    setGsContextRestore(reinterpret_cast<GsContextRestorerData*>(rendererStatics()->gsContextRestorerData), 0);
}

// These are privileged registers, which GIF packets can't reach, so the CPU writes them in the
// order initDoubleBuffer stored them.
void setGSPriv(int field) {
    const u64* r = P()->priv[field & 1];
    hw::Write64(hw::GS_PMODE, r[0]);
    hw::Write64(hw::GS_SMODE2, r[1]);
    hw::Write64(hw::GS_DISPFB1, r[2]);
    hw::Write64(hw::GS_DISPLAY1, r[3]);
    hw::Write64(hw::GS_DISPFB2, r[4]);
    hw::Write64(hw::GS_DISPLAY2, r[5]);
}

// The cheat flag and screen offsets can change after the packets are built, so they are refreshed
// here. The new DISPLAY values wait for setGSPriv; the lighting table is sent now.
void setFrameBuffer(int) {
    GsPackets* p = P();
    p->drawing[8][0] = renderer_m().cheats.vozove2 ? 1 : 0;
    for (int f = 0; f < 2; ++f) p->priv[f][3] = p->priv[f][5] = display();
    sendToGS(p->drawing, sizeof p->drawing);
    sendToGS(p->clut, sizeof p->clut);
}

void setXYOffset(int field) { sendToGS(P()->xyOffset[field & 1], 32); }
void clearFrameBuffer_gs() {
    // Rebuilt each time to pick up the current defaultBackgroundColour_g.
    buildClear(P()->clear, false);
    sendToGS(P()->clear, sizeof P()->clear);
}
void clearFrameBufferAlpha_gs() { sendToGS(P()->alphaClear, sizeof P()->alphaClear); }
void clearZBuffer() { sendToGS(P()->zClear, sizeof P()->zClear); }
void copyFramebuffer() { sendToGS(P()->copy, sizeof P()->copy); }

// Fills data but sends nothing. The last parameter is ignored.
void setGsContextRestore(GsContextRestorerData* data, int field, int) {
    const u64(*d)[2] = P()->drawing;
    gifTagAD(data->q[0], 5, true);
    data->q[1][0] = d[1][0]; data->q[1][1] = GS_FRAME_1;
    data->q[2][0] = d[2][0]; data->q[2][1] = GS_ZBUF_1;
    data->q[3][0] = d[3][0]; data->q[3][1] = GS_SCISSOR_1;
    data->q[4][0] = P()->xyOffset[field & 1][1][0]; data->q[4][1] = GS_XYOFFSET_1;
    data->q[5][0] = d[7][0]; data->q[5][1] = GS_TEST_1;
}

void fillLightingClut(MAv4 ambient) {
    float largest = std::fmax(ambient[0], std::fmax(ambient[1], ambient[2]));
    // Quadword 6 is the first after the IMAGE tag. Only the packet changes here; setFrameBuffer
    // uploads it.
    u32* entries = reinterpret_cast<u32*>(P()->clut[6]);
    for (int i = 0; i < 256; ++i) {
        // Entries 128 to 255 repeat the first 128.
        int x = i & 127;
        float value = lightingParams[0] * 128.0f +
                      lightingParams[1] * 127.0f * std::pow(static_cast<float>(x) / 127.0f, lightingParams[2]);
        // The brightest ambient component sets a floor: at 0.25 no entry falls below 32.
        if (value < 128.0f * largest) value = 128.0f * largest;
        u32 a = static_cast<u32>(value + 0.5f);
        if (a > 255) a = 255;
        // The GS stores a 256-entry 32-bit CLUT with index bits 3 and 4 swapped: entry 8 goes to
        // position 16, and 16 to 8.
        int pos = (i & 0xE7) | (i & 8) << 1 | (i & 16) >> 1;
        entries[pos] = a << 24;
    }
}

void setScreenOffsets(int x, int y) {
    xOffset = x;
    yOffset = y;
}

void getScreenOffsets(int* x, int* y) {
    if (x) *x = xOffset;
    if (y) *y = yOffset;
}

// dest must hold width * height * 4 bytes, a whole number of quadwords that fits the 16-bit count;
// 640 x 256 gives 40,960.
void grabVRAM(char* dest, int block, int width, int height) {
    Renderer& r = renderer_m();
    int spins = 0;
    // Channel 1 and VIF1 are borrowed below, so the frame's chain, the VIF1 FIFO and the channel
    // must all be idle first.
    while (!isFinished(&r.sending->vif1Chain) || (hw::Read32(hw::VIF1_STAT) & 0x1F000003) != 0 ||
           (hw::Read32(hw::D1_CHCR) & 0x100))
        dmaWaitStep(spins);
    // The VIF1 interrupt handler also clears and waits on the FINISH flag, so it must not run in
    // between.
    DIntr();
    FlushCache(0);
    hw::Write64(hw::GS_CSR, 2);
    GsPackets* p = P();
    u32* v = reinterpret_cast<u32*>(p->grab[0]);
    v[0] = 0;                      // NOP
    v[1] = 0;                      // NOP
    v[2] = 0x13000000;             // FLUSHA
    v[3] = 0x50000000 | 6;         // DIRECT 6
    AD ad(p->grab + 1);
    ad(GS_BITBLTBUF, static_cast<u64>(block & 0x3FFF) | static_cast<u64>((width + 63) / 64) << 16);
    ad(GS_TRXPOS, 0);
    ad(GS_TRXREG, static_cast<u64>(width) | static_cast<u64>(height) << 32);
    // FINISH goes ahead of TRXDIR, so the wait below doesn't hang on a transfer that can't drain
    // until the bus is turned.
    ad(GS_FINISH, 1);
    ad(GS_TRXDIR, 1);
    ad.end();
    // One quadword of VIF codes plus the six that DIRECT passes on: a tag and five writes.
    hw::Write32(hw::D1_QWC, 7);
    hw::Write32(hw::D1_MADR, hw::ToGuest(p->grab));
    hw::Write32(hw::D1_CHCR, 0x101);
    spins = 0;
    while ((hw::Read32(hw::D1_CHCR) & 0x100) || !(hw::Read64(hw::GS_CSR) & 2)) dmaWaitStep(spins);
    // The bus turns round: the GS sends, channel 1 reads from VIF1 into main memory.
    hw::Write64(hw::GS_BUSDIR, 1);
    hw::Write32(hw::D1_QWC, static_cast<u32>(width) * static_cast<u32>(height) * 4 / 16);
    hw::Write32(hw::D1_MADR, hw::ToGuest(dest));
    // Without the direction bit of 0x101 the channel writes to memory.
    hw::Write32(hw::D1_CHCR, 0x100);
    spins = 0;
    while (hw::Read32(hw::D1_CHCR) & 0x100) dmaWaitStep(spins);
    // The bus is turned back before interrupts return, as their handler may start sending again.
    hw::Write64(hw::GS_BUSDIR, 0);
    EIntr();
}

void grabFrameBuffer(char* dest) { grabVRAM(dest, framebuffer1Addr_g, 640, 256); }
