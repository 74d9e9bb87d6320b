/*
 * Shows movie pictures on the GS and lays subtitles over them. init checks the size and builds a
 * drawing chain in each half of the tag buffer, send_mb uploads the picture in 16 x 16 macroblocks
 * to the texture at dbp, and display runs the current half's chain, swaps the buffers and moves to
 * the other half. Subtitle packets go behind the picture chain of the same half, between
 * loadSubtitles and end. The chains built here go out through dma_to_gs, which waits for them to
 * finish.
 */
#include "xavstr/ee/GSDisp.h"

#include "Frontend/UserOptions.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/memory.h"
#include "hw/registers.h"
#include "sce/kernel.h"

#include "Subtitles/Subtitles.h"
#include "System/File.h"
#include "System/FileName.h"

#include <cctype>
#include <cstdio>
#include <cstring>

using namespace gsp;

volatile bool GSDisp::vynsc_unsynced = false;

namespace {

unsigned int Physical(const void* p) { return hw::ToGuest(p) & 0x0FFFFFFF; }

} // namespace

GSDisp::GSDisp(int mode) : drawid(0), pSubtitles(nullptr), m_bSubtitles(false) {
    MAX_HEIGHT = displayHeight(mode);
    // Frame mode: the picture's buffer is shown whole, every line of it, in both video modes.
    // The vertical-blank rate stays what start-up chose from the boot file's video mode: the
    // streamer is always made for PAL, and the game's timing must not follow it.
    const bool bPal = hw::IsPalMode();
    sceGsResetGraph(0, SCE_GS_INTERLACE, (short)(mode == MODE_PAL ? SCE_GS_PAL : SCE_GS_NTSC), SCE_GS_FRAME);
    hw::SetPalMode(bPal);
    sceGsResetPath();
    cls();
    sceGsSetDefDBuff(&db, SCE_GS_PSMCT32, 640, (short)MAX_HEIGHT, SCE_GS_ZNOUSE, 0, SCE_GS_CLEAR);
    // Frame pages are 64 x 32 pixels in 32-bit colour, ten to a 640-pixel row: 512 lines give 16 x
    // 10 = 160 and 448 give 140. Only disp[0] and draw1 are moved there, so each pair draws into
    // one buffer while it shows the other.
    const unsigned int secondPage = (unsigned int)((MAX_HEIGHT + 31) / 32) * 10;
    db.disp[0].dispfb.FBP = secondPage;
    db.disp[0].dispfb.FBW = 10;
    db.disp[1].dispfb.FBW = 10;
    db.draw1.frame1.FBP = secondPage;
    db.draw1.frame1.FBW = 10;
    db.draw0.frame1.FBW = 10;
    // The default position is kept so that init adds the screen offset to it afresh, not on top of
    // an earlier one.
    screenXOffset = (int)db.disp[0].display.DX;
    screenYOffset = (int)db.disp[0].display.DY;
    FlushCache(0);
    sceGsSwapDBuff(&db, 0);
    vsync_handler_id = AddIntcHandler(INTC_VBLANK_S, vsync_handler, 0);
    EnableIntc(INTC_VBLANK_S);
    draw_tags[0] = &draw_tag_buffer[0];
    draw_tags[1] = &draw_tag_buffer[HALF_BYTES / 16];
    pBuf[0] = draw_tags[0] + PICTURE_CHAIN_QW;
    pBuf[1] = draw_tags[1] + PICTURE_CHAIN_QW;
    pBufferBase = pBuffer = pBuf[0];
    m_iDropped = 0;
    m_szSubtitles[0] = 0;
    iFrame = 0;
    gameFrame = 0;
    video_width = 640;
    video_height = (unsigned int)MAX_HEIGHT;
    // Two 640-pixel buffers of 4 bytes a pixel take MAX_HEIGHT x 20 blocks of 256 bytes: with 512
    // lines they end at 10240, the font gets the next 512 blocks and the picture starts at 10752.
    fontbp = (unsigned int)MAX_HEIGHT * 20;
    dbp = fontbp + 512;
}

GSDisp::~GSDisp() {
    delete pSubtitles;
    RemoveIntcHandler(INTC_VBLANK_S, vsync_handler_id);
}

// A picture that does not fit is refused before any state changes. Enable reaches only a subtitle
// object that an earlier loadSubtitles has made.
bool GSDisp::init(const char*, sceIpuRGB32*, int width, int height) {
    if (const char* pszWhy = pictureFault(MAX_HEIGHT, width, height)) {
        printf("GSDisp: pictures of %d x %d do not fit the picture area: %s\n", width, height, pszWhy);
        return false;
    }
    video_width = (unsigned int)width;
    video_height = (unsigned int)height;
    for (int i = 0; i < 2; ++i) draw_tag_setup(draw_tags[i], dbp, MAX_HEIGHT, width, height);
    iFrame = 0;
    if (pSubtitles) pSubtitles->Enable(SubtitlesEnabled() != 0);
    int x = 0, y = 0;
    GetScreenOffset(x, y);
    for (int i = 0; i < 2; ++i) {
        db.disp[i].display.DX = (unsigned int)(screenXOffset + x) & 0xFFF;
        db.disp[i].display.DY = (unsigned int)(screenYOffset + y) & 0x7FF;
    }
    return true;
}

const char* GSDisp::pictureFault(int maxHeight, int width, int height) {
    if (width < 16) return "narrower than a 16-pixel macroblock";
    if (width > 640) return "wider than the display's 640 pixels";
    if (height < 16) return "lower than a 16-line macroblock";
    if (height > maxHeight) return maxHeight == 512 ? "higher than the display's 512 lines" : "higher than the display's 448 lines";
    return nullptr;
}

void GSDisp::letterbox(int maxHeight, int width, int height, int* shown, int* top) {
    // The height is scaled by 448 over three quarters of the width: 512 x 288 gives 288 x 448 /
    // 384 = 336 lines, and the 64 added on a 512-line display make 400, with top at 56.
    const int across = 3 * width / 4 < 448 ? 3 * width / 4 : 448;
    // A picture narrower than 4:3 would reach past the display: it fills the height instead (so
    // does one too narrow to have a width of 4:3 at all, which the division cannot take).
    int h = across < 1 ? maxHeight : height * 448 / across + (maxHeight == 512 ? 64 : 0);
    if (h > maxHeight) h = maxHeight;
    *shown = h;
    *top = (maxHeight - h) / 2;
}

void GSDisp::draw_tag_setup(GSQword* tags, unsigned int dbp, int maxHeight, int width, int height) {
    int shown = 0, top = 0;
    letterbox(maxHeight, width, height, &shown, &top);
    GSQword* p = tags;
    // The DMA count covers the GIF tag and its 14 registers, so adding a register means raising
    // both numbers.
    addDMAscTag(p, 15, DMA_CNT, 0);
    addGIFtag(p, 14, 1, 0, 0, GIF_PACKED, 1, GIF_AD);
    addXYOFFSET(p, 0, 0);
    addZBUF(p, 0x180, 0, 1);
    addPRMODECONT(p, 1);
    addTEXFLUSH(p);
    addTEST(p, 0x30002);
    addCLAMP(p, 0);
    addTEX0(p, dbp, 10, 0, 10, 10, 1, 1, 0, 0, 0, 0, 0);
    addTEX1(p, 0x61);
    addALPHA(p, 0x20);
    addPRIM(p, 0x116);
    // Both corners sit half a texel inside the picture, in 1/16 units: 8 is 0.5, and 640 x 16 - 8
    // is 639.5, so filtering does not reach past its edges.
    addUV(p, 8, 8);
    addXYZ2(p, 0, (unsigned int)top * 16, 0);
    addUV(p, (unsigned int)width * 16 - 8, (unsigned int)height * 16 - 8);
    addXYZ2(p, 640 * 16, (unsigned int)(top + shown) * 16, 0);
    addDMAscTag(p, 0, DMA_END, 0);
}

void GSDisp::cls() {
    DIntr();
    hw::Write64(hw::GS_PMODE, 0);
    GSQword* p = tBuf;
    addDMAscTag(p, 14, DMA_CNT, 0);
    addGIFtag(p, 13, 1, 0, 0, GIF_PACKED, 1, GIF_AD);
    // A frame 1024 pixels wide and 1024 high at 4 bytes each covers all 4 MB of GS memory, so one
    // black sprite clears every buffer.
    addFRAME(p, 0, 16, 0, 0);
    addSCISSOR(p, 0, 1023, 0, 1023);
    addSCANMSK(p, 0);
    addXYOFFSET(p, 0, 0);
    addZBUF(p, 0, 0, 1);
    addPRMODECONT(p, 1);
    addTEST(p, 0x30000);
    addPRIM(p, 6);
    addRGBAQ(p, 0, 0, 0, 0);
    addXYZ2(p, 0, 0, 0);
    addXYZ2(p, 1024 * 16, 1024 * 16, 0);
    addFRAME(p, 0, 10, 0, 0);
    addSCISSOR(p, 0, 1, 0, 1);
    addDMAscTag(p, 0, DMA_END, 0);
    dma_to_gs(tBuf);
    EIntr();
}

// x and y count macroblocks, not pixels. The chain sets the transfer registers, opens an IMAGE tag
// for 64 quadwords (16 x 16 x 4 = 1024 bytes) and refers to the pixels where they lie. mb may be
// reused on return, since dma_to_gs waits for the channel.
void GSDisp::send_mb(sceIpuRGB32* mb, int x, int y, int last) {
    GSQword* p = mb_tag;
    addDMAscTag(p, 3, DMA_CNT, 0);
    addGIFtag(p, 2, 0, 0, 0, GIF_PACKED, 1, GIF_AD);
    addBITBLTBUF(p, 0, 0, 0, dbp, 10, 0);
    addTRXREG(p, 16, 16);
    addDMAscTag(p, 4, DMA_CNT, 0);
    addGIFtag(p, 2, 0, 0, 0, GIF_PACKED, 1, GIF_AD);
    addTRXPOS(p, 0, 0, (unsigned int)x * 16, (unsigned int)y * 16, 0);
    addTRXDIR(p, 0);
    addGIFtag(p, 64, last ? 1 : 0, 0, 0, GIF_IMAGE, 0, 0);
    addDMAscTag(p, 64, DMA_REF, Physical(mb));
    addDMAscTag(p, 0, DMA_END, 0);
    dma_to_gs(mb_tag);
}

void GSDisp::display(bool wait, int frames) {
    // The subtitles draw behind the picture chain of this half; a movie without any keeps the
    // chain's own END tag.
    if (m_bSubtitles) {
        setBuffer(drawid);
        drawSubtitles(this, iFrame);
        terminateBuffer();
    }
    gameFrame = 0;
    iFrame += frames;
    dma_to_gs(draw_tags[drawid]);
    if (wait) vsync();
    sceGsSwapDBuff(&db, drawid);
    drawid = 1 - drawid;
}

// The flag goes up before the wait and the vertical-blank handler takes it down, so this waits for
// the next blank even if one has just passed. Interrupts must be on.
void GSDisp::vsync() {
    vynsc_unsynced = true;
    while (vynsc_unsynced) hw::Idle();
}

int GSDisp::vsync_handler(int) {
    vynsc_unsynced = false;
    return 0;
}

void GSDisp::dma_to_gs(const void* chain) {
    DIntr();
    // The DMA reads main memory, so the chain and the data it refers to must leave the cache
    // first.
    FlushCache(0);
    hw::RunDeviceWork();
    while (hw::Read32(hw::D2_CHCR) & 0x100) hw::Idle();
    hw::Write32(hw::D2_CHCR, 0);
    // Resetting the GIF would lose data still on its way, hence the wait for the channel above.
    // With QWC at 0 the channel starts by fetching the first tag.
    hw::Write32(hw::GIF_CTRL, 1);
    hw::Write32(hw::GIF_MODE, 4);
    hw::Write32(hw::D2_QWC, 0);
    hw::Write32(hw::D2_TADR, Physical(chain));
    // 0x105 means from memory, chain mode, start. Bit 0x100 stays set until the chain has ended,
    // which the loop below waits for.
    hw::Write32(hw::D2_CHCR, 0x105);
    // The chain ends on its own: a macroblock's upload costs no virtual time.
    hw::RunDeviceWork();
    while (hw::Read32(hw::D2_CHCR) & 0x100) hw::Idle();
    EIntr();
}

void GSDisp::setBuffer(int i) {
    pBufferBase = pBuffer = pBuf[i];
}

void GSDisp::terminateBuffer() {
    // reserve() always leaves this quadword free.
    addDMAscTag(pBuffer, 0, DMA_END, 0);
}

// Asks for one quadword more than the packet needs, the one terminateBuffer fills with the END
// tag. A packet is written whole or not at all, and only the first drop is reported.
bool GSDisp::reserve(int qw) {
    if (pBuffer + qw + 1 <= pBufferBase + PACKET_SPACE_QW) return true;
    if (m_iDropped++ == 0) printf("GSDisp: subtitle packets overflow their %d bytes; the rest are dropped\n", PACKET_SPACE_QW * 16);
    return false;
}

namespace {

uint64_t Tex0(const CGSTexture* t, int palID) {
    return uint64_t(t->tbp & 0x3FFF) | uint64_t(t->tbw & 0x3F) << 14 | uint64_t(t->tpsm & 0x3F) << 20 |
           uint64_t(t->tw & 0xF) << 26 | uint64_t(t->th & 0xF) << 30 | uint64_t(1) << 34 /* colour with alpha */ |
           uint64_t(t->cbp[palID & 1] & 0x3FFF) << 37 | uint64_t(t->cpsm & 0xF) << 51 | uint64_t(t->csm & 1) << 55 |
           uint64_t(1) << 61 /* load the palette */;
}

uint64_t Rgbaq(const SUBRGBA& c) { return uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24; }
uint64_t Uv(float u, float v) { return uint64_t(unsigned(u * 16.0f + 8.0f) & 0x3FFF) | uint64_t(unsigned(v * 16.0f + 8.0f) & 0x3FFF) << 16; }
uint64_t Xyz(float x, float y) { return uint64_t(unsigned(x * 16.0f) & 0xFFFF) | uint64_t(unsigned(y * 16.0f) & 0xFFFF) << 16; }

// A register-list packet of one loop: DMA CNT tag, GIF tag, the values (padded to a quadword).
void RegList(GSQword*& p, const uint64_t* regs, const uint64_t* values, int n) {
    uint64_t desc = 0;
    for (int i = n - 1; i >= 0; --i) desc = desc << 4 | (regs[i] & 0xF);
    const int qw = (n + 1) / 2;
    addDMAscTag(p, unsigned(qw + 1), DMA_CNT, 0);
    addGIFtag(p, 1, 1, 0, 0, GIF_REGLIST, unsigned(n), desc);
    for (int i = 0; i < qw; ++i) {
        (*p)[0] = values[2 * i];
        (*p)[1] = 2 * i + 1 < n ? values[2 * i + 1] : 0;
        ++p;
    }
}

const uint64_t NOP = 0xF;

} // namespace

void GSDisp::drawSprite(SUBSPRITE* s, CGSTexture* t) {
    if (t) {
        if (!reserve(6)) return;
        const uint64_t regs[8] = {GS_PRIM, GS_TEX0_1, GS_RGBAQ, GS_UV, GS_XYZ2, GS_UV, GS_XYZ2, NOP};
        const uint64_t values[8] = {0x156, Tex0(t, s->palID & 0xFF), Rgbaq(s->colour), Uv(s->u0, s->v0),
                                    Xyz(s->x0, s->y0), Uv(s->u1, s->v1), Xyz(s->x1, s->y1), 0};
        RegList(pBuffer, regs, values, 8);
        return;
    }
    if (!reserve(5)) return;
    // Without a texture the rectangle is a blended strip: left-top, right-top, left-bottom,
    // right-bottom make two triangles that fill it.
    const uint64_t regs[6] = {GS_PRIM, GS_RGBAQ, GS_XYZ2, GS_XYZ2, GS_XYZ2, GS_XYZ2};
    const uint64_t values[6] = {0x144, Rgbaq(s->colour), Xyz(s->x0, s->y0), Xyz(s->x1, s->y0), Xyz(s->x0, s->y1),
                                Xyz(s->x1, s->y1)};
    RegList(pBuffer, regs, values, 6);
}

// The corners must come in strip order, since the GS draws triangles 0-1-2 and 1-2-3.
void GSDisp::drawPoly(SUBPOLY* q, CGSTexture* t) {
    if (t) {
        if (!reserve(8)) return;
        const uint64_t regs[12] = {GS_PRIM, GS_TEX0_1, GS_RGBAQ, GS_UV, GS_XYZ2, GS_UV, GS_XYZ2,
                                   GS_UV,   GS_XYZ2,   GS_UV,    GS_XYZ2, NOP};
        const uint64_t values[12] = {0x154, Tex0(t, q->palID & 0xFF), Rgbaq(q->colour), Uv(q->u0, q->v0),
                                     Xyz(q->x0, q->y0), Uv(q->u1, q->v1), Xyz(q->x1, q->y1), Uv(q->u2, q->v2),
                                     Xyz(q->x2, q->y2), Uv(q->u3, q->v3), Xyz(q->x3, q->y3), 0};
        RegList(pBuffer, regs, values, 12);
        return;
    }
    if (!reserve(5)) return;
    const uint64_t regs[6] = {GS_PRIM, GS_RGBAQ, GS_XYZ2, GS_XYZ2, GS_XYZ2, GS_XYZ2};
    const uint64_t values[6] = {0x144, Rgbaq(q->colour), Xyz(q->x0, q->y0), Xyz(q->x1, q->y1), Xyz(q->x2, q->y2),
                                Xyz(q->x3, q->y3)};
    RegList(pBuffer, regs, values, 6);
}

void GSDisp::setAlpha(bool on) {
    if (!reserve(on ? 5 : 4)) return;
    addDMAscTag(pBuffer, on ? 4 : 3, DMA_CNT, 0);
    addGIFtag(pBuffer, on ? 3 : 2, 1, 0, 0, GIF_PACKED, 1, GIF_AD);
    addTEX1(pBuffer, 0x261);
    // 0xF lets only pixels with non-zero alpha through; 0 turns the test off.
    addTEST(pBuffer, on ? 0xF : 0);
    if (on) addALPHA(pBuffer, 0x44);
}

void GSDisp::uploadTexture(CGSTexture* t) {
    // One transfer: registers, the image tag, then a reference to the bytes.
    auto transfer = [&](unsigned dest, unsigned width, unsigned psm, unsigned w, unsigned h, const void* data,
                        unsigned qwc) {
        // Seven quadwords under the first tag, that tag and the reference tag make 9. The bytes
        // themselves are not copied, so the texture must stay in memory until the chain has run.
        if (!reserve(9)) return;
        addDMAscTag(pBuffer, 7, DMA_CNT, 0);
        addGIFtag(pBuffer, 5, 0, 0, 0, GIF_PACKED, 1, GIF_AD);
        addBITBLTBUF(pBuffer, 0, 0, 0, dest, width, psm);
        addTRXREG(pBuffer, w, h);
        addTRXPOS(pBuffer, 0, 0, 0, 0, 0);
        addTRXDIR(pBuffer, 0);
        addTEXFLUSH(pBuffer);
        addGIFtag(pBuffer, qwc, 1, 0, 0, GIF_IMAGE, 0, 0);
        addDMAscTag(pBuffer, qwc, DMA_REF, Physical(data));
    };
    if (t->pImage) transfer(t->tbp, t->tbw, t->tpsm, t->aWidth, t->aHeight, t->pImage, t->tSize);
    for (int i = 0; i < 2; ++i)
        if (t->pPalette[i]) transfer(t->cbp[i], t->cbw, 0, t->cw, t->ch, t->pPalette[i], (unsigned)(t->cw * t->ch * 4 + 15) / 16);
}

// Upper-cases the name, cuts it at .XAV and adds the new ending: movies\intro.xav gives
// MOVIES\INTRO.SBN. Audio names and names too long for either buffer give false; out may then hold
// a cut name, which loadSubtitles clears.
bool GSDisp::subtitleName(const char* file, char* out, int size) {
    if (!file || !out || size < 1) return false;
    out[0] = 0;
    // Names are given with the disc prefix; one without it keeps all its characters.
    const char* prefix = GetFilePrefix();
    const size_t prefixLength = prefix ? strlen(prefix) : 0;
    if (prefixLength && strncmp(file, prefix, prefixLength) == 0) file += prefixLength;
    char name[FILENAME_SIZE + 8];
    size_t n = 0;
    for (; file[n] && n + 1 < sizeof name; ++n) name[n] = (char)toupper((unsigned char)file[n]);
    if (file[n]) return false;
    name[n] = 0;
    if (strstr(name, "AUDIO\\")) return false;
    if (char* xav = strstr(name, ".XAV")) *xav = 0;
    return snprintf(out, (size_t)size, "%s.SBN", name) < size;
}

void GSDisp::loadSubtitles(const char* file) {
    m_bSubtitles = false;
    if (!subtitleName(file, m_szSubtitles, (int)sizeof m_szSubtitles)) {
        m_szSubtitles[0] = 0;
        return;
    }
    // Most movies have no subtitle file: they play as they are, without a word about it, and
    // without the font ever being parked for them.
    CFile probe;
    if (!probe.Open(m_szSubtitles, CFILE_READ)) return;
    probe.Close();
    if (!pSubtitles) pSubtitles = new CSubtitles(MAX_HEIGHT == 512, 25);
    if (!pSubtitles) return;
    if (!pSubtitles->LoadFont(nullptr)) {
        printf("GSDisp: no subtitle font for %s; the movie plays without subtitles\n", m_szSubtitles);
        return;
    }
    if (!pSubtitles->LoadSubtitles(m_szSubtitles)) {
        printf("GSDisp: %s does not load; the movie plays without subtitles\n", m_szSubtitles);
        pSubtitles->ReleaseFont();
        return;
    }
    // Set only after the font and the text have both loaded, so the drawing code can rely on
    // pSubtitles while the flag is up.
    m_bSubtitles = true;
}

void GSDisp::end() {
    if (pSubtitles) {
        pSubtitles->ReleaseFont();
        pSubtitles->ReleaseSubtitles();
    }
    m_bSubtitles = false;
    m_szSubtitles[0] = 0;
    // The halves' subtitle packets point into the font just released: both chains end at their
    // pictures again until the next movie draws its own.
    for (int i = 0; i < 2; ++i) {
        GSQword* p = pBuf[i];
        addDMAscTag(p, 0, DMA_END, 0);
    }
}

// Callers check m_bSubtitles first, since pSubtitles is used unchecked here. The renderer is set
// for this call only.
void GSDisp::drawSubtitles(CGSWrapper* r, int frame) {
    pSubtitles->SetRenderer(r);
    // Over the movie the font goes to its blocks for every picture; the game's renderer has the
    // font's page in its own texture set.
    if (r == this) pSubtitles->UploadFont(fontbp);
    // A clock correction may take the counter below the movie's start: no subtitle is due there.
    pSubtitles->Update(frame > 0 ? (unsigned int)frame : 0u);
    pSubtitles->SetRenderer(nullptr);
}

void GSDisp::updateSubtitles(CGSWrapper* r) {
    if (!m_bSubtitles || !r) return;
    // Between pictures each call steps one frame on: with iFrame at 100 the calls draw 100, 101,
    // 102, until display moves iFrame on and returns gameFrame to 0.
    drawSubtitles(r, iFrame + gameFrame++);
}
