/*
 * Builds one VIF1 packet per frame out of texture uploads and GS register writes, and sends it by
 * DMA when the frame is presented. A frame runs BeginScene, the drawing calls, EndScene and
 * Present; in between, the packet's direct code stays open, and UploadTexture closes and reopens
 * it around its transfers. The built-in memory requester hands out one shared address, so
 * pLastUpload records whose texels occupy it. A renderer with its own display checks that before
 * it describes a primitive as textured.
 */
#include "felib/System/renderer/Render.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "felib/Source/feIcon.h"
#include "felib/System/renderer/RLE.h"
#include "hw/gslayout.h"
#include "hw/memory.h"
#include "sce/libdev.h"
#include "sce/kernel.h"

float Y_ADJUST = 1920.0f;
int felibScreenXPos = 0, felibScreenYPos = 0, felibScreenXOffset = 0, felibScreenYOffset = 0;
// Compared by address to skip a repeated upload; it must be cleared whenever that texture dies or
// loses its data.
CTexture* pLastUpload = nullptr;
u16 CRender::vrampos = 0;

namespace {

constexpr u64 kAD = 0xE;

// The upper word is 1.0f, the Q that goes with the colour.
u64 Rgbaq(unsigned r, unsigned g, unsigned b, unsigned a) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | (static_cast<u64>(a & 0xFF) << 24) |
           (0x3F800000ull << 32);
}

// Texel coordinates become fixed point with four fraction bits, moved to the texel's centre by the
// 8: u = 639 gives 639 * 16 + 8 = 10232.
u64 Uv(float u, float v, int nudge) {
    u32 iu = static_cast<u32>(static_cast<s32>(u * 16.0f) + 8 + nudge);
    u32 iv = static_cast<u32>(static_cast<s32>(v * 16.0f) + 8 + nudge);
    return (iu & 0x3FFF) | (static_cast<u64>(iv & 0x3FFF) << 16);
}

// Places a 640 x 512 screen around the GS centre at 2048: x = 320 gives 1728 + 320 and y = 256
// gives 1920 + 128. Y is halved because each buffer holds one field, half the height. A negative z
// becomes 0, since the register field is unsigned.
u64 Xyz(float x, float y, float z) {
    u32 ix = static_cast<u32>(static_cast<s32>((x + 1728.0f) * 16.0f));
    u32 iy = static_cast<u32>(static_cast<s32>((Y_ADJUST + y * 0.5f) * 16.0f));
    u32 iz = z > 0.0f ? static_cast<u32>(z) : 0u;
    return (ix & 0xFFFF) | (static_cast<u64>(iy & 0xFFFF) << 16) | (static_cast<u64>(iz) << 32);
}

// Only palette 1 selects the second palette address; other values fall back to the first. Bit 34
// takes alpha from the texture, and bit 61 reloads the palette buffer on this write, so a sprite
// that changes only its palette still gets the right colours.
u64 Tex0(const externalTextureInfo& t, s32 palette) {
    u32 cbp = t.cbp[palette == 1 ? 1 : 0];
    return (t.tbp & 0x3FFFull) | (static_cast<u64>(t.tbw & 0x3F) << 14) | (static_cast<u64>(t.tpsm & 0x3F) << 20) |
           (static_cast<u64>(t.tw & 0xF) << 26) | (static_cast<u64>(t.th & 0xF) << 30) | (1ull << 34) |
           (static_cast<u64>(cbp & 0x3FFF) << 37) | (static_cast<u64>(t.cpsm & 0xF) << 51) |
           (static_cast<u64>(t.csm & 1) << 55) | (1ull << 61);
}

// A PACKED GIF tag of A+D writes; closing it counts them.
u64 GifTagAD(bool eop) { return (eop ? 0x8000ull : 0) | (1ull << 60); }

// Blocks from the texture's base that its image really covers in the GS's swizzled layout: the
// block count of the texture record assumes blocks in a row, but a 4-bit image of 128 x 32 (and
// other shapes that are not whole pages) reaches past it, and a palette placed at the record's
// count would overwrite the image's own texels.
u32 ImageFootprint(const CTexture& t) {
    const gslayout::Geometry g = gslayout::GeometryOf(t.m_uPsm);
    u32 last = 0;
    // Every block is visited because in a swizzled layout the highest block number need not belong
    // to the bottom right corner.
    for (u32 y = 0; y < t.m_uStoredHeight; y += g.blockH)
        for (u32 x = 0; x < t.m_uStoredWidth; x += g.blockW)
            last = std::max(last, gslayout::BlockNumber(t.m_uPsm, x, y, 0, t.m_uTbw));
    return t.m_uStoredWidth && t.m_uStoredHeight ? last + 1 : 0;
}

// Palette `which` follows the image, four blocks apart.
u32 PaletteBlock(const CTexture& t, int which) {
    // LoadTexture stores this address for drawing and UploadTexture sends the palette to it, so
    // both must go through this function. Four blocks hold 1024 bytes, a full palette of 256
    // entries. With a base of 10240 and an image of 256 blocks, the palettes land at 10496 and
    // 10500.
    return t.m_uTbp + std::max(t.m_uVramBlocks, ImageFootprint(t)) + 4u * static_cast<u32>(which);
}

void OpenAD(sceVif1Packet* p) { sceVif1PkOpenGifTag(p, GifTagAD(false), kAD); }

FeSentLog s_sentLog;

} // namespace

// ---- Built-in routines -----------------------------------------------------------------------

void internalDrawSprite(FE_SPRITE* s, externalTextureInfo* info) {
    // The global shift is subtracted from the sprite's alpha; at zero or below nothing is drawn.
    int a = static_cast<int>(s->colour.a) - static_cast<int>(alphaShift);
    if (a <= 0 || !info || !info->gifPacket) return;
    sceVif1Packet* p = info->gifPacket;
    OpenAD(p);
    // A zero log2 width marks a primitive without texture, as left by a caller that did not fill
    // the texture fields.
    if (info->tw != 0) {
        // A fadeShift of zero counts as 1, which avoids a division by zero. A value of 2 turns a
        // colour of 128 into 64.
        unsigned f = fadeShift ? fadeShift : 1;
        // PRIM selects a sprite with texture, blending and UV coordinates, so two opposite corners
        // are enough.
        sceVif1PkAddGsAD(p, GS_PRIM, 0x156);
        sceVif1PkAddGsAD(p, GS_TEX0_1, Tex0(*info, s->palID));
        sceVif1PkAddGsAD(p, GS_RGBAQ, Rgbaq(s->colour.r / f, s->colour.g / f, s->colour.b / f, static_cast<unsigned>(a)));
        sceVif1PkAddGsAD(p, GS_UV, Uv(s->u0, s->v0, 0));
        sceVif1PkAddGsAD(p, GS_XYZ2, Xyz(s->x0, s->y, s->z));
        // The far corner is nudged by a sixteenth of a texel so that the last texel is reached.
        sceVif1PkAddGsAD(p, GS_UV, Uv(s->u1, s->v1, 1));
        sceVif1PkAddGsAD(p, GS_XYZ2, Xyz(s->x1, s->yy, s->z));
    } else {
        // Here PRIM selects a blended triangle strip, which needs all four corners in zigzag
        // order: top left, top right, bottom left, bottom right.
        sceVif1PkAddGsAD(p, GS_PRIM, 0x44);
        sceVif1PkAddGsAD(p, GS_RGBAQ, Rgbaq(s->colour.r, s->colour.g, s->colour.b, s->colour.a));
        sceVif1PkAddGsAD(p, GS_XYZ2, Xyz(s->x0, s->y, s->z));
        sceVif1PkAddGsAD(p, GS_XYZ2, Xyz(s->x1, s->y, s->z));
        sceVif1PkAddGsAD(p, GS_XYZ2, Xyz(s->x0, s->yy, s->z));
        sceVif1PkAddGsAD(p, GS_XYZ2, Xyz(s->x1, s->yy, s->z));
    }
    sceVif1PkCloseGifTag(p);
}

// The four points go out as a triangle strip in the order given, so the caller must supply them in
// zigzag order, not around the outline. Unlike the sprite, neither alphaShift nor fadeShift is
// applied.
void internalDrawPoly(POLY* q, externalTextureInfo* info) {
    if (!info || !info->gifPacket) return;
    sceVif1Packet* p = info->gifPacket;
    const float xs[4] = {q->x0, q->x1, q->x2, q->x3}, ys[4] = {q->y, q->yy, q->y2, q->y3};
    const float us[4] = {q->u0, q->u1, q->u2, q->u3}, vs[4] = {q->v0, q->v1, q->v2, q->v3};
    OpenAD(p);
    sceVif1PkAddGsAD(p, GS_PRIM, info->tw != 0 ? 0x154 : 0x44);
    if (info->tw != 0) sceVif1PkAddGsAD(p, GS_TEX0_1, Tex0(*info, q->palID));
    sceVif1PkAddGsAD(p, GS_RGBAQ, Rgbaq(q->colour.r, q->colour.g, q->colour.b, q->colour.a));
    for (int i = 0; i < 4; ++i) {
        if (info->tw != 0) sceVif1PkAddGsAD(p, GS_UV, Uv(us[i], vs[i], 0));
        sceVif1PkAddGsAD(p, GS_XYZ2, Xyz(xs[i], ys[i], 0.0f));
    }
    sceVif1PkCloseGifTag(p);
}

unsigned short internalRequestTextMemPos() { return CRender::vrampos; }

// ---- Display and frame ---------------------------------------------------------------------

CRender::CRender() = default;

CRender::~CRender() {
    CloseDisplay();
    // CloseDisplay destroys the textures only when there was a packet buffer, so a renderer that
    // never opened a display needs this call.
    DestroyTextures();
    // Only a renderer with a display of its own decodes images; another instance drawing through
    // the game's routines must not take the ring away from it.
    if (m_iInitMethod == 1) DeallocateDecompressionBuffer();
}

FeSentLog& feSentLog() { return s_sentLog; }
void feSentLogReset() { s_sentLog = FeSentLog{}; }

// Measured from the write pointer, so it grows with each register added; without a buffer it is 0,
// which also keeps PacketFull false.
unsigned CRender::PacketSize() const {
    if (!m_pPacketBuffer || !m_Packet.pCurrent) return 0;
    return static_cast<unsigned>(reinterpret_cast<const u8*>(m_Packet.pCurrent) - m_pPacketBuffer);
}

// Closes an earlier display first, which also deletes its textures, so textures must be created
// after this call. Returns false when either buffer cannot be allocated.
bool CRender::OpenDisplay(DISPLAY_SETTINGS* settings) {
    CloseDisplay();
    m_iInitMethod = 1;
    m_Settings = *settings;
    if (m_Settings.reset) {
        sceDevVif0Reset();
        sceDevVu0Reset();
        sceGsResetPath();
        sceDmaReset(1);
        sceGsResetGraph(0, SCE_GS_INTERLACE, m_Settings.videoMode == 0 ? SCE_GS_PAL : SCE_GS_NTSC, SCE_GS_FIELD);
        Y_ADJUST = 1920.0f;
    }
    m_pDBuff = static_cast<sceGsDBuff*>(feAlloc(sizeof(sceGsDBuff), 16));
    if (!m_pDBuff) return false;
    // Each buffer covers one interlaced field: 640 x 512 gives two drawing buffers of 640 x 256.
    sceGsSetDefDBuff(m_pDBuff, SCE_GS_PSMCT32, static_cast<short>(m_Settings.width),
                     static_cast<short>(m_Settings.height / 2), SCE_GS_ZGEQUAL, SCE_GS_PSMZ32, SCE_GS_CLEAR);
    sceGsSetHalfOffset(&m_pDBuff->draw0, 2048, 2048, 0);
    sceGsSetHalfOffset(&m_pDBuff->draw1, 2048, 2048, 0);
    FlushCache(0);
    // The default position is kept as the base for ScreenAdjust, which then reapplies the offset
    // chosen before the display was reopened.
    felibScreenXPos = static_cast<int>(m_pDBuff->disp[0].display.DX);
    felibScreenYPos = static_cast<int>(m_pDBuff->disp[0].display.DY);
    ScreenAdjust(felibScreenXOffset, felibScreenYOffset);
    sceDmaEnv env;
    sceDmaGetEnv(&env);
    sceDmaPutEnv(&env);
    m_pDmaChan = sceDmaGetChan(SCE_DMA_VIF1);
    m_pPacketBuffer = static_cast<u8*>(feAlloc(FE_PACKET_BYTES + FE_PACKET_SLACK, 16));
    if (!m_pPacketBuffer) return false;
    sceVif1PkInit(&m_Packet, m_pPacketBuffer);
    sceVif1PkCnt(&m_Packet, 0);
    sceVif1PkOpenDirectCode(&m_Packet, 0);
    sceVif1PkOpenGifTag(&m_Packet, GifTagAD(true), kAD);
    sceVif1PkAddGsAD(&m_Packet, GS_TEX1_1, 0x261);
    // Blending starts as source colour times source alpha, with nothing added from the frame; the
    // first UploadTexture replaces this with the default alpha environment.
    sceVif1PkAddGsAD(&m_Packet, GS_ALPHA_1, 0x88 | (128ull << 32));
    sceVif1PkCloseGifTag(&m_Packet);
    sceVif1PkCloseDirectCode(&m_Packet);
    sceVif1PkEnd(&m_Packet, 0);
    sceVif1PkTerminate(&m_Packet);
    // The DMA controller reads main memory, not the data cache, so the packet has to be written
    // back before Send.
    FlushCache(0);
    Send();
    // Textures start behind the area set aside for the frame, counted in blocks of 64 32-bit
    // pixels: 640 * 512 / 64 * 2 = 10240.
    vrampos = static_cast<u16>((m_Settings.width * m_Settings.height / 64) * 2);
    m_DrawList.reserve(400);
    // Leaves a finished, empty frame in the packet instead of the register setup above.
    for (int i = 0; i < 2; ++i) {
        BeginScene();
        EndScene();
    }
    return true;
}

// Logs a copy of the packet, starts the transfer and waits until the path is idle, so BeginScene
// can overwrite the buffer afterwards. The packet must already be terminated.
void CRender::Send() {
    if (!m_pPacketBuffer || !m_pDmaChan) return;
    // The limit keeps the copy inside the allocated buffer.
    const unsigned bytes = std::min(PacketSize(), FE_PACKET_BYTES + FE_PACKET_SLACK);
    auto& log = s_sentLog.packets;
    log.emplace_back(m_pPacketBuffer, m_pPacketBuffer + bytes);
    // Only the latest frames matter to a reader; keep the log from growing without end.
    if (log.size() > 8) log.erase(log.begin());
    sceDmaSend(m_pDmaChan, m_pPacketBuffer);
    sceGsSyncPath(0, 0);
}

// Can be called repeatedly, since each pointer is cleared. Closing an open display also deletes
// all textures in the table, so pointers from GetTexture end here.
void CRender::CloseDisplay() {
    if (m_pPacketBuffer) {
        feFree(m_pPacketBuffer);
        m_pPacketBuffer = nullptr;
        m_Packet = sceVif1Packet{};
        DestroyTextures();
    }
    feFree(m_pDBuff);
    m_pDBuff = nullptr;
    m_pDmaChan = nullptr;
}

// Switches primitive attributes over to PRMODE and back. The last write must leave PRIM in
// control, because the drawing routines put their texture and blend bits there.
void CRender::FixGSBug() {
    sceVif1PkOpenGifTag(&m_Packet, GifTagAD(false), kAD);
    sceVif1PkAddGsAD(&m_Packet, GS_PRMODECONT, 0);
    sceVif1PkAddGsAD(&m_Packet, GS_PRMODE, 0);
    sceVif1PkAddGsAD(&m_Packet, GS_PRMODECONT, 1);
    sceVif1PkCloseGifTag(&m_Packet);
}

// Rewinds the packet and leaves its direct code open for the drawing calls; EndScene must close it
// before Present.
void CRender::BeginScene() {
    if (!m_pPacketBuffer) return;
    sceVif1PkReset(&m_Packet);
    sceVif1PkCnt(&m_Packet, 0);
    sceVif1PkOpenDirectCode(&m_Packet, 0);
    FixGSBug();
}

void CRender::EndScene() {
    if (!m_pPacketBuffer) return;
    sceVif1PkCloseDirectCode(&m_Packet);
    sceVif1PkEnd(&m_Packet, 0);
    sceVif1PkTerminate(&m_Packet);
    // The limit is the frame's 65536 bytes, not the larger allocation, so an overrun is detected
    // while the data still lies in the slack.
    if (PacketSize() > FE_PACKET_BYTES) {
        std::printf("WARNING: Exceeded VIF packet size!\n");
        feFatal();
    }
}

// The four arguments are ignored. Without display buffers the call still waits for the vertical
// sync, then returns without sending.
void CRender::Present(int, int, int, int) {
    FlushCache(0);
    int field = sceGsSyncV(0);
    if (!m_pDBuff) return;
    // The field number picks the drawing environment here and the buffer in the swap below, so the
    // half-line offset lands in the one about to be used.
    sceGsSetHalfOffset(field ? &m_pDBuff->draw1 : &m_pDBuff->draw0, 2048, 2048, static_cast<short>(field));
    sceGsSwapDBuff(m_pDBuff, field);
    ++s_sentLog.swaps;
    // Sent after the swap, so the primitives go to the newly selected drawing buffer.
    Send();
}

// Offsets count from the base position, not from the last adjustment: calling twice with x = 5
// still moves the picture by 5. They are stored even with no display open, for OpenDisplay to
// apply.
void CRender::ScreenAdjust(int x, int y) {
    if (m_pDBuff) {
        for (sceGsDispEnv& d : m_pDBuff->disp) {
            d.display.DX = static_cast<u64>(felibScreenXPos + x) & 0xFFF;
            d.display.DY = static_cast<u64>(felibScreenYPos + y) & 0x7FF;
        }
    }
    felibScreenXOffset = x;
    felibScreenYOffset = y;
}
void CRender::GetScreenAdjust(int* x, int* y) {
    // Either pointer may be null when the caller wants only one value.
    if (x) *x = felibScreenXOffset;
    if (y) *y = felibScreenYOffset;
}

// ---- Textures ------------------------------------------------------------------------------

u32 CRender::CreateTexture(int width, int height, int bitsPerPixel) {
    CTexture* t = new CTexture;
    if (!t) return FE_NO_TEXTURE;
    if (!t->CreateTexture(width, height, bitsPerPixel)) {
        delete t;
        return FE_NO_TEXTURE;
    }
    AddTexture(*t);
    return t->m_uNumber;
}

// The number is the index in the table, so entries must never be removed or reordered singly.
// DestroyTextures deletes the object, so it has to come from new.
void CRender::AddTexture(CTexture& texture) {
    texture.m_uNumber = static_cast<u32>(m_Textures.size());
    m_Textures.push_back(&texture);
}

void CRender::ReserveTextureContainer(unsigned n) { m_Textures.reserve(n); }

CTexture* CRender::GetTexture(unsigned int number) {
    return number < m_Textures.size() ? m_Textures[number] : nullptr;
}

// Assigns addresses only and transfers nothing. The size fields must be set beforehand, because
// the palettes are placed behind the image.
void CRender::LoadTexture(CTexture& t) {
    t.m_uTbp = m_pTextMemRequester();
    for (int i = 0; i < 2; ++i) t.m_uCbp[i] = static_cast<u16>(PaletteBlock(t, i));
}

void CRender::LoadTexture(unsigned int number, void* pixels) {
    CTexture* t = GetTexture(number);
    if (!t) return;
    LoadTexture(*t);
    // An image already present wins over the new pointer. The ownership flag is not set, so the
    // caller's pixels must outlive their use and are not freed here.
    if (!t->m_pImage) t->m_pImage = static_cast<u8*>(pixels);
}

void CRender::LoadAllTextures() {
    for (CTexture* t : m_Textures)
        if (t) LoadTexture(*t);
}

// Makes its own copy with the first and third colour bytes swapped, so the caller may discard the
// entries afterwards. Counts above 256 are cut.
void CRender::AddTexturePalette(unsigned int number, int which, void* entries, int count) {
    CTexture* t = GetTexture(number);
    if (!t || which < 0 || which > 1 || !entries || count <= 0) return;
    if (count > 256) count = 256;
    if (t->m_bOwnsPalette[which]) feFree(t->m_pPalette[which]);
    u8* copy = static_cast<u8*>(feAlloc(static_cast<size_t>(count) * 4, 16));
    t->m_pPalette[which] = copy;
    t->m_bOwnsPalette[which] = copy != nullptr;
    if (!copy) return;
    const u8* src = static_cast<const u8*>(entries);
    for (int i = 0; i < count; ++i) {
        copy[i * 4 + 0] = src[i * 4 + 2];
        copy[i * 4 + 1] = src[i * 4 + 1];
        copy[i * 4 + 2] = src[i * 4 + 0];
        // Alpha is halved because 128 stands for one on the GS: 255 becomes 127.
        copy[i * 4 + 3] = static_cast<u8>(src[i * 4 + 3] / 2);
    }
}

// Drops the palettes and a borrowed image but keeps an image the texture owns. The table entry
// stays, so other numbers remain valid.
void CRender::ReleaseTexture(unsigned int number) {
    CTexture* t = GetTexture(number);
    if (!t) return;
    for (int i = 0; i < 2; ++i) {
        if (t->m_bOwnsPalette[i]) feFree(t->m_pPalette[i]);
        t->m_pPalette[i] = nullptr;
        t->m_bOwnsPalette[i] = false;
    }
    if (!t->m_bOwnsImage) t->m_pImage = nullptr;
    // Forces a new upload the next time this texture is drawn.
    if (pLastUpload == t) pLastUpload = nullptr;
}

void CRender::DestroyTextures() {
    for (CTexture*& t : m_Textures) {
        // Without this, a later texture allocated at the same address would pass for already
        // uploaded.
        if (pLastUpload == t) pLastUpload = nullptr;
        delete t;
        t = nullptr;
    }
    m_Textures.clear();
}

// Forgets decoded images that begin in the overwritten range, so they are decoded again when
// needed. Checking the beginning is enough because UploadTexture fills the ring front to back: an
// image that begins earlier was decoded in this pass and ends before `start`.
void CRender::CheckResidentTextures(CTexture* texture, const u8* start, unsigned length) {
    for (CTexture* t : m_Textures)
        if (t && t != texture && t->m_pDecoded && t->m_pDecoded >= start && t->m_pDecoded < start + length)
            t->m_pDecoded = nullptr;
}

// Queues the image and its palettes in the frame's packet, decoding a compressed image first.
// Success shows only in pLastUpload; on failure it keeps its old value, which DrawSprite tests.
void CRender::UploadTexture(CTexture* t) {
    if (!t || t == pLastUpload || !m_pPacketBuffer) return;
    // Image transfers need DMA tags of their own, so the open direct code ends here. Each way out
    // below must open it again, because the caller goes on adding registers.
    sceVif1PkCloseDirectCode(&m_Packet);
    const u8* source = t->m_pImage;
    u32 need = t->PlainBytes();
    if (t->m_uCodedSize && !t->m_pDecoded) {
        // An image larger than the ring, or no ring at all, cannot be decoded.
        if (!compressionBuffer || need > FE_DECOMPRESSION_BUFFER_SIZE || !t->m_pImage) {
            std::printf("[FELIB] UploadTexture : Decompression Error , aborting \n");
            sceVif1PkOpenDirectCode(&m_Packet, 0);
            return;
        }
        // An image must lie in one piece: with 1000 bytes left and 4096 needed, decoding restarts
        // at the front of the ring.
        if (static_cast<u32>(compressionBuffer + FE_DECOMPRESSION_BUFFER_SIZE - pCompressionBuffer) < need)
            pCompressionBuffer = compressionBuffer;
        if (DecodeTextureImage(t->m_pImage, pCompressionBuffer, t->m_uCodedSize, need) != RLE_OK) {
            std::printf("[FELIB] UploadTexture : Decompression Error , aborting \n");
            // The planes are interleaved, so a failed decode may have written anywhere in the
            // image's room, not just over as many bytes as it counted.
            CheckResidentTextures(t, pCompressionBuffer, need);
            sceVif1PkOpenDirectCode(&m_Packet, 0);
            return;
        }
        CheckResidentTextures(t, pCompressionBuffer, need);
        t->m_pDecoded = pCompressionBuffer;
        pCompressionBuffer += need;
    }
    if (t->m_uCodedSize) source = t->m_pDecoded;
    // The transfer reads the image by DMA: it must lie in main memory.
    if (!source || !hw::InMainMemory(source, t->m_uImageUnits * 16u)) {
        sceVif1PkOpenDirectCode(&m_Packet, 0);
        return;
    }
    // Set only once the source is known to be usable.
    pLastUpload = t;
    // The packet refers to the pixels instead of holding them, so they must stay unchanged until
    // the packet has been sent.
    sceVif1PkRefLoadImage(&m_Packet, t->m_uTbp, static_cast<u8>(t->m_uPsm), static_cast<u16>(t->m_uTbw), source,
                          t->m_uImageUnits, 0, 0, t->m_uStoredWidth, t->m_uStoredHeight);
    for (int i = 0; i < 2; ++i) {
        // Counted in 16-byte units: 16 x 16 entries give 64, 8 x 2 give 4.
        const unsigned units = t->m_uCw * t->m_uCh * 4 / 16;
        if (!t->m_pPalette[i] || !hw::InMainMemory(t->m_pPalette[i], units * 16u)) continue;
        unsigned bp = PaletteBlock(*t, i);
        sceVif1PkRefLoadImage(&m_Packet, static_cast<u16>(bp), static_cast<u8>(t->m_uCpsm), static_cast<u16>(t->m_uCbw),
                              t->m_pPalette[i], units, 0, 0, t->m_uCw, t->m_uCh);
    }
    sceVif1PkCnt(&m_Packet, 0);
    sceVif1PkOpenDirectCode(&m_Packet, 0);
    sceVif1PkOpenGifTag(&m_Packet, GifTagAD(false), kAD);
    sceGsAlphaEnv alpha;
    sceGsSetDefAlphaEnv(&alpha, 0);
    sceVif1PkAddGsAD(&m_Packet, GS_ALPHA_1, std::bit_cast<u64>(alpha.alpha1));
    sceVif1PkAddGsAD(&m_Packet, GS_PABE, std::bit_cast<u64>(alpha.pabe));
    // Texture alpha of 24-bit texels expands to 0x80 (one).
    sceVif1PkAddGsAD(&m_Packet, GS_TEXA, 0x80ull << 32);
    sceVif1PkAddGsAD(&m_Packet, GS_FBA_1, std::bit_cast<u64>(alpha.fba1));
    // The GS may still hold texels of the previous texture from the same address; the flush makes
    // it read the new ones.
    sceVif1PkAddGsAD(&m_Packet, GS_TEXFLUSH, 0);
    sceVif1PkCloseGifTag(&m_Packet);
    if (PacketFull()) std::printf("[FELIB.A] : Packet Buffer overrun ..\n");
}

// The palette argument is unused: both palette addresses are passed on, and the drawing routine
// chooses by the primitive's palID.
void CRender::FillInfo(externalTextureInfo& info, CTexture* t, s32, u32 number) {
    info.tbp = t->m_uTbp;
    info.tbw = t->m_uTbw;
    info.tpsm = t->m_uPsm;
    info.tw = t->m_uLog2Width;
    info.th = t->m_uLog2Height;
    info.cbp[0] = t->m_uCbp[0];
    info.cbp[1] = t->m_uCbp[1];
    info.cpsm = t->m_uCpsm;
    info.csm = t->m_uCsm;
    info.textID = static_cast<u16>(number);
    info.clut_raw = t->m_pPalette[0];
}

// With its own display the renderer uploads the texture first; otherwise it only describes it and
// leaves the upload to the installed routine.
void CRender::DrawSprite(FE_SPRITE* s) {
    if (static_cast<int>(s->colour.a) - static_cast<int>(alphaShift) < 1) return;
    if (m_iInitMethod == 1 && PacketFull()) return; // EndScene reports the overrun
    externalTextureInfo info{};
    info.gifPacket = m_pPacketBuffer ? &m_Packet : nullptr;
    info.textID = static_cast<u16>(s->texID);
    CTexture* t = GetTexture(s->texID);
    if (t && m_iInitMethod == 1) {
        // A texture with no pixels of its own (or that did not decode) draws untextured.
        if (t->m_pImage) {
            UploadTexture(t);
            // After a failed upload the fields stay zero, and a zero width makes the built-in
            // routine draw without texture.
            if (t == pLastUpload) FillInfo(info, t, s->palID, s->texID);
        }
    } else if (t) {
        FillInfo(info, t, s->palID, s->texID);
    }
    m_pSpriteRoutine(s, &info);
}

void CRender::DrawPoly(POLY* q) {
    if (m_iInitMethod == 1 && PacketFull()) return;
    externalTextureInfo info{};
    info.gifPacket = m_pPacketBuffer ? &m_Packet : nullptr;
    info.textID = static_cast<u16>(q->texID);
    CTexture* t = GetTexture(q->texID);
    // Polygons never trigger an upload. With an own display, the texture applies only if it was
    // the last one uploaded.
    if (t && (m_iInitMethod != 1 || t == pLastUpload)) FillInfo(info, t, q->palID, q->texID);
    m_pPolyRoutine(q, &info);
}

void CRender::DrawSprite(float x, float y, float w, float h, CTexture* t) {
    if (!t) return;
    UploadTexture(t);
    FE_SPRITE s{};
    s.x0 = x;
    s.y = y;
    s.x1 = x + w;
    s.yy = y + h;
    // Clamping before the subtraction prevents a wrap: a shift of 28 gives 100, a shift of 200
    // gives 0.
    u8 c = static_cast<u8>(128 - (alphaShift > 128 ? 128 : alphaShift));
    s.colour = {c, c, c, 128};
    s.texID = t->m_uNumber;
    // V runs from 511 down to 0, which turns upright a picture whose rows are stored bottom first,
    // as ReadBMPData leaves them. The range is fixed for a 640 x 512 image, whatever w and h are.
    s.u0 = 0;
    s.v0 = 511;
    s.u1 = 639;
    s.v1 = 0;
    externalTextureInfo info{};
    info.gifPacket = m_pPacketBuffer ? &m_Packet : nullptr;
    if (t == pLastUpload) FillInfo(info, t, 0, t->m_uNumber);
    m_pSpriteRoutine(&s, &info);
}

void CRender::ShowMovie(bool fullScreen, int x, int y, int w, int h) {
    FE_SPRITE s{};
    if (fullScreen) {
        s.x0 = 0, s.y = 32, s.x1 = 640, s.yy = 480;
    } else {
        s.x0 = static_cast<float>(x), s.y = static_cast<float>(y);
        s.x1 = static_cast<float>(x + w), s.yy = static_cast<float>(y + h);
    }
    s.colour = {128, 128, 128, 128};
    s.u0 = 0, s.v0 = 0, s.u1 = 639, s.v1 = 447;
    externalTextureInfo info{};
    info.gifPacket = m_pPacketBuffer ? &m_Packet : nullptr;
    info.tbp = 11904;
    info.tbw = 10;
    info.tpsm = 0;
    info.tw = 10;
    info.th = 9;
    m_pSpriteRoutine(&s, &info);
}

// A null entry keeps the routine that is already set.
void CRender::SetDrawingRoutines(const FE_OVERLOAD_ROUTINES& r) {
    if (r.drawSprite) m_pSpriteRoutine = r.drawSprite;
    if (r.drawPoly) m_pPolyRoutine = r.drawPoly;
    if (r.textMemRequest) m_pTextMemRequester = r.textMemRequest;
}

// ---- Draw list ---------------------------------------------------------------------------

void CRender::SortDrawList(bool descending) {
    // The stable sort keeps icons of equal depth in the order they were added.
    std::stable_sort(m_DrawList.begin(), m_DrawList.end(), [descending](const CfeIcon* a, const CfeIcon* b) {
        return descending ? a->m_fZ > b->m_fZ : a->m_fZ < b->m_fZ;
    });
}

void CRender::DrawDrawList() {
    // The list is neither cleared nor owned, so the icons must stay alive until ClearDrawList.
    for (CfeIcon* icon : m_DrawList) icon->Draw(this);
}

// ---- Bitmaps -------------------------------------------------------------------------------

namespace {
// Copies the bytes because the header fields at offsets 18 and 22 are not aligned to four bytes.
s32 ReadS32(const u8* p) {
    s32 v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

u32 CRender::ReadBMP(const char* path) {
    int h = feOpen(path);
    if (h < 0) {
        std::printf("ERROR: Not a BMP file\n");
        return FE_NO_TEXTURE;
    }
    int size = feSeek(h, 0, 2);
    feSeek(h, 0, 0);
    u8* file = size > 0 ? static_cast<u8*>(feAlloc(static_cast<size_t>(size), 16)) : nullptr;
    int got = file ? feRead(h, file, size) : 0;
    feClose(h);
    CTexture* t = new CTexture;
    // Only the bytes really read count as the size, so a short read is rejected by the length
    // check.
    bool ok = t && ReadBMPData(file, got > 0 ? static_cast<unsigned>(got) : 0, *t);
    feFree(file);
    if (!ok) {
        // Also frees an image or palette that was already attached when the reader failed.
        delete t;
        return FE_NO_TEXTURE;
    }
    AddTexture(*t);
    return t->m_uNumber;
}

// Keeps the rows in file order, bottom line first. An image or palette is marked as owned as soon
// as it is attached, so after a failure the texture's destructor cleans up.
bool CRender::ReadBMPData(const u8* file, unsigned size, CTexture& tex) {
    CTexture* t = &tex;
    if (!file || size < 54 || file[0] != 'B' || file[1] != 'M') {
        std::printf("ERROR: Not a BMP file\n");
        return false;
    }
    s32 width = ReadS32(file + 18), height = ReadS32(file + 22);
    unsigned bpp = static_cast<unsigned>(file[28] | (file[29] << 8));
    if (bpp != 4 && bpp != 8 && bpp != 24) {
        std::printf("ERROR: Invalid BMP pixel depth!\n");
        return false;
    }
    // Pixels are taken to follow the 54-byte header and a full palette: 54 + 16 * 4 = 118, or 54 +
    // 256 * 4 = 1078.
    unsigned offset = bpp == 4 ? 118 : bpp == 8 ? 1078 : 54;
    // Top-down (negative height) bitmaps are not written for the library; rows must fit the file.
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) {
        std::printf("ERROR: Invalid BMP size!\n");
        return false;
    }
    // Bitmap rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
    u64 rowBytes = ((static_cast<u64>(width) * bpp + 31) / 32) * 4;
    if (offset + rowBytes * static_cast<u64>(height) > size) {
        std::printf("ERROR: BMP file is too short!\n");
        return false;
    }
    if (!t->CreateTexture(width, height, static_cast<int>(bpp))) return false;
    if (t->m_uImageUnits > 32767) std::printf("Warning: Texture too large to transfer.\n");
    u8* image = static_cast<u8*>(feAlloc(t->PlainBytes(), 16));
    if (!image) {
        std::printf("ERROR: Failed to allocate image buffer!\n");
        return false;
    }
    // The stored size is rounded up from the bitmap's, so the margins need a defined value.
    std::memset(image, 0, t->PlainBytes());
    t->m_pImage = image;
    t->m_bOwnsImage = true;
    unsigned stride = bpp == 4 ? t->m_uStoredWidth / 2 : bpp == 8 ? t->m_uStoredWidth : t->m_uStoredWidth * 4;
    for (s32 row = 0; row < height; ++row) {
        const u8* src = file + offset + rowBytes * static_cast<u64>(row);
        u8* dst = image + static_cast<size_t>(stride) * static_cast<size_t>(row);
        if (bpp == 4) {
            // A bitmap keeps the left pixel in the high half of the byte, the GS in the low half:
            // 0x12 becomes 0x21.
            for (s32 i = 0; i < (width + 1) / 2; ++i) dst[i] = static_cast<u8>((src[i] >> 4) | (src[i] << 4));
        } else if (bpp == 8) {
            std::memcpy(dst, src, static_cast<size_t>(width));
        } else {
            for (s32 x = 0; x < width; ++x) {
                u8 b = src[x * 3], g = src[x * 3 + 1], r = src[x * 3 + 2];
                dst[x * 4] = r, dst[x * 4 + 1] = g, dst[x * 4 + 2] = b;
                // Pure black becomes fully transparent, and other colours get 128, which is one.
                dst[x * 4 + 3] = (r | g | b) ? 128 : 0;
            }
        }
    }
    if (bpp != 24) {
        unsigned count = bpp == 4 ? 16 : 256;
        u8* palette = static_cast<u8*>(feAlloc(count * 4, 16));
        if (!palette) {
            std::printf("ERROR: Failed to allocate palette!\n");
            return false;
        }
        // The GS expects 256-entry palettes with the second and third group of eight swapped in
        // each 32: entry 8 is read from 16, and entry 16 from 8.
        static const unsigned kBlock[4] = {0, 16, 8, 24};
        for (unsigned i = 0; i < count; ++i) {
            unsigned src = count == 256 ? (i & ~31u) + kBlock[(i >> 3) & 3] + (i & 7) : i;
            const u8* e = file + 54 + src * 4;
            u8* d = palette + i * 4;
            d[0] = e[2], d[1] = e[1], d[2] = e[0];
            d[3] = (e[0] | e[1] | e[2]) ? 128 : 0;
        }
        t->m_pPalette[0] = palette;
        t->m_bOwnsPalette[0] = true;
    }
    return true;
}
