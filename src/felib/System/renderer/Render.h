// The library's renderer: the texture table, one VIF1 packet per frame that carries texture
// uploads and primitives, the frame's icon draw list, and three replaceable entries (sprite,
// polygon, video-memory requester). With the built-in entries it draws GS primitives itself;
// with the game's entries it only describes each primitive and lets the game draw it.
#pragma once

#include "felib/Source/feServices.h"
#include "felib/System/renderer/FontRenderer.h"
#include "felib/System/renderer/Texture.h"
#include "sce/libdma.h"
#include "sce/libgraph.h"
#include "sce/libvifpk.h"

#include <vector>

class CfeIcon;

constexpr unsigned FE_PACKET_BYTES = 65536;
// Room behind the 64 KB a frame may use: the builders write before anyone can measure, so a
// frame that has passed the limit stops taking primitives and the last one still lands in memory
// of its own; EndScene then reports the overrun.
constexpr unsigned FE_PACKET_SLACK = 4096;

// GS registers the library writes through A+D.
enum {
    GS_PRIM = 0x00, GS_RGBAQ = 0x01, GS_UV = 0x03, GS_XYZ2 = 0x05, GS_TEX0_1 = 0x06, GS_TEX1_1 = 0x14,
    GS_PRMODECONT = 0x1A, GS_PRMODE = 0x1B, GS_TEXA = 0x3B, GS_TEXFLUSH = 0x3F, GS_ALPHA_1 = 0x42,
    GS_PABE = 0x49, GS_FBA_1 = 0x4A,
};

// What Present handed to the hardware: the buffer swaps and the latest frame packets (their own
// bytes), kept for tests and for a look at the frame from outside.
struct FeSentLog {
    int swaps = 0;
    std::vector<std::vector<u8>> packets;
};
FeSentLog& feSentLog();
void feSentLogReset();

// DISPLAY register fields.
inline u64 feDisplayDX(u64 d) { return d & 0xFFF; }
inline u64 feDisplayDY(u64 d) { return (d >> 12) & 0x7FF; }

extern float Y_ADJUST;
extern int felibScreenXPos, felibScreenYPos, felibScreenXOffset, felibScreenYOffset;
extern CTexture* pLastUpload;

void internalDrawSprite(FE_SPRITE* sprite, externalTextureInfo* info);
void internalDrawPoly(POLY* poly, externalTextureInfo* info);
unsigned short internalRequestTextMemPos();

class CRender : public CFontRenderer {
    FE_HEAP_NEW
    CRender();
    ~CRender() override;

    // Display and frame.
    bool OpenDisplay(DISPLAY_SETTINGS* settings);
    void CloseDisplay();
    void BeginScene();
    void EndScene();
    void Present(int x, int y, int w, int h);
    void Clear() {}
    void SetTexture(int) {}
    void DrawLine() {}
    int LoadTextureRect() { return 0; }
    void ScreenAdjust(int x, int y);
    void GetScreenAdjust(int* x, int* y);

    // Textures.
    u32 CreateTexture(int width, int height, int bitsPerPixel) override;
    void LoadTexture(unsigned int number, void* pixels) override;
    void LoadTexture(CTexture& texture);
    void LoadAllTextures();
    void AddTexturePalette(unsigned int number, int which, void* entries, int count) override;
    void ReleaseTexture(unsigned int number) override;
    CTexture* GetTexture(unsigned int number);
    void AddTexture(CTexture& texture);
    void ReserveTextureContainer(unsigned n);
    unsigned TextureCount() const { return static_cast<unsigned>(m_Textures.size()); }
    // Reads a Windows bitmap (4, 8 or 24 bits) into a new texture; FE_NO_TEXTURE on failure.
    u32 ReadBMP(const char* path);
    // The bitmap reader itself: fills a texture that is in no table (its own image and palette).
    static bool ReadBMPData(const u8* file, unsigned size, CTexture& texture);
    void UploadTexture(CTexture* texture);
    void CheckResidentTextures(CTexture* texture, const u8* start, unsigned length);
    void DestroyTextures();

    // Drawing.
    void DrawSprite(FE_SPRITE* sprite) override;
    void DrawPoly(POLY* poly) override;
    void DrawSprite(float x, float y, float w, float h, CTexture* texture); // the loading picture
    void ShowMovie(bool fullScreen, int x, int y, int w, int h);
    int getInitMethod() override { return m_iInitMethod; }

    // Draw list.
    void ClearDrawList() { m_DrawList.clear(); }
    void AddToDrawList(CfeIcon* icon) { m_DrawList.push_back(icon); }
    void SortDrawList(bool descending);
    void DrawDrawList();
    unsigned DrawListSize() const { return static_cast<unsigned>(m_DrawList.size()); }

    // Routines.
    void SetSpriteRoutine(FE_SPRITE_ROUTINE f) { m_pSpriteRoutine = f; }
    void SetPolyRoutine(FE_POLY_ROUTINE f) { m_pPolyRoutine = f; }
    void SetTextMemRequester(FE_TEXTMEM_ROUTINE f) { m_pTextMemRequester = f; }
    void SetDrawingRoutines(const FE_OVERLOAD_ROUTINES& r);

    int Width() const { return m_Settings.width; }
    int Height() const { return m_Settings.height; }
    void SetSize(int w, int h) { m_Settings.width = w; m_Settings.height = h; }
    sceVif1Packet& Packet() { return m_Packet; }
    // Bytes of this frame's packet so far.
    unsigned PacketSize() const;
    const u8* PacketData() const { return m_pPacketBuffer; }
    // The double-buffer settings (display registers of both buffers); null while no display is open.
    const sceGsDBuff* DBuff() const { return m_pDBuff; }

    static u16 vrampos;

private:
    void FillInfo(externalTextureInfo& info, CTexture* texture, s32 palette, u32 number);
    void FixGSBug();
    void Send(); // the packet on DMA channel 1, then wait for the path
    bool PacketFull() const { return PacketSize() > FE_PACKET_BYTES; }

    sceDmaChan* m_pDmaChan = nullptr;
    u8* m_pPacketBuffer = nullptr;
    sceGsDBuff* m_pDBuff = nullptr; // in main memory: the swap sends its drawing environments by DMA
    sceVif1Packet m_Packet{};
    feVector<CTexture*> m_Textures;
    int m_iInitMethod = 2;
    DISPLAY_SETTINGS m_Settings = {640, 512, 0, 0};
    FE_SPRITE_ROUTINE m_pSpriteRoutine = internalDrawSprite;
    FE_POLY_ROUTINE m_pPolyRoutine = internalDrawPoly;
    FE_TEXTMEM_ROUTINE m_pTextMemRequester = internalRequestTextMemPos;
    feVector<CfeIcon*> m_DrawList;
};
