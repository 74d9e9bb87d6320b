// The movie display: owns the GS while a movie plays. A 640-pixel-wide double buffer, a picture
// area behind the subtitle font into which every decoded macroblock is uploaded as it arrives,
// and one bilinear sprite that draws the finished picture letterboxed into the back buffer
// before the flip. Every packet leaves through DMA channel 2.
#pragma once

#include "System/Heap/HeapNew.h"
#include "sce/libgraph.h"
#include "sce/libipu.h"
#include "xavstr/ee/GSPackets.h"
#include "xavstr/ee/GSWrapper.h"

class CSubtitles;

class GSDisp : public CGSWrapper {
    KV_HEAP_NEW
public:
    // Display modes as the graphics library numbers its video modes.
    static constexpr int MODE_NTSC = 2;
    static constexpr int MODE_PAL = 3;
    static constexpr int HALF_BYTES = 16384;    // one buffer's packets: picture chain, then subtitles
    static constexpr int PICTURE_CHAIN_QW = 16; // the picture-drawing chain at the head of a half
    // The packet space behind the picture chain: 16,128 bytes.
    static constexpr int PACKET_SPACE_QW = HALF_BYTES / 16 - PICTURE_CHAIN_QW;

    explicit GSDisp(int mode);
    virtual ~GSDisp();

    // Finds and loads a movie's subtitles: the name without its disc prefix, upper-cased, cut at
    // ".XAV", with ".SBN" appended; music ("AUDIO\\" in the name) has none. The subtitle player
    // is made by the first movie that has a subtitle file and kept for the next ones; a movie
    // without one plays as it is, and one whose file or font does not load plays without them.
    void loadSubtitles(const char* file);
    // The subtitle file of a stream name, false for music or a name that does not fit.
    static bool subtitleName(const char* file, char* out, int size);
    const char* subtitleFile() const { return m_szSubtitles; }
    // The movie being shown has subtitles to draw.
    bool hasSubtitles() const { return m_bSubtitles; }
    // Releases the subtitle font and the subtitles.
    void end();
    // Draws the subtitles through the game's renderer while the movie's pictures are off, one
    // frame on from the last picture's for every call.
    void updateSubtitles(CGSWrapper* r);
    // Prepares a movie of width x height pictures. False (nothing changed) for a size the picture
    // area cannot hold: narrower than one macroblock, wider than 640, taller than the display.
    bool init(const char* name, sceIpuRGB32* mb, int width, int height);
    void cls();
    // Shows the picture uploaded so far; frames = pictures it stands for (the subtitle clock).
    void display(bool wait, int frames);
    // Uploads one decoded macroblock to (16 x, 16 y) of the picture area; virtual so that a test
    // can watch the decoder's calls.
    virtual void send_mb(sceIpuRGB32* mb, int x, int y, int last);
    void vsync();
    static int vsync_handler(int cause);
    void frameSkip(int n) { iFrame += n; }

    // The packet space being filled: where a buffer's packets go, choosing one, closing it.
    void setPacketBuffer(unsigned int* p, int i) { pBuf[i] = reinterpret_cast<GSQword*>(p); }
    void setBuffer(int i);
    void terminateBuffer();
    // Drawing through the interface appends to the packet space; what does not fit (with room
    // left for the END tag) is dropped, counted and reported once.
    void drawSprite(SUBSPRITE* s, CGSTexture* t) override;
    void drawPoly(SUBPOLY* p, CGSTexture* t) override;
    void setAlpha(bool on) override;
    void uploadTexture(CGSTexture* t) override;
    int droppedPackets() const { return m_iDropped; }
    void set_vram_addr(unsigned int a) { dbp = a; }

    // Lines of the display of a video standard (MAX_HEIGHT).
    static int displayHeight(int mode) { return mode == MODE_PAL ? 512 : 448; }
    // Why pictures of this size cannot be shown on a display maxHeight lines high, or null when
    // they can: the decoder gives whole 16 x 16 macroblocks (a smaller picture has none to show)
    // and the picture area is as wide as the display and as high as its lines. The streamer
    // refuses such a file with this reason, and kvcheck with it.
    static const char* pictureFault(int maxHeight, int width, int height);
    // The letterbox of a picture on this display: its shown height and top line.
    static void letterbox(int maxHeight, int width, int height, int* shown, int* top);
    static void draw_tag_setup(GSQword* tags, unsigned int dbp, int maxHeight, int width, int height);
    static void dma_to_gs(const void* chain);

    alignas(16) GSQword draw_tag_buffer[2 * HALF_BYTES / 16];
    GSQword* draw_tags[2];
    alignas(16) GSQword mb_tag[12];
    int drawid;
    unsigned int video_width;
    unsigned int video_height;
    unsigned int dbp;
    sceGsDBuff db;
    CSubtitles* pSubtitles;
    GSQword* pBuf[2];
    GSQword* pBufferBase;
    GSQword* pBuffer;
    int iFrame;
    int gameFrame;
    unsigned int fontbp;
    int MAX_HEIGHT;
    alignas(16) GSQword tBuf[20];
    int screenXOffset;
    int screenYOffset;
    int vsync_handler_id;

    static volatile bool vynsc_unsynced;

private:
    // Room for qw quadwords and the closing END tag; counts a refusal.
    bool reserve(int qw);
    // The subtitles of `frame` through r (this display: the font uploaded first).
    void drawSubtitles(CGSWrapper* r, int frame);
    int m_iDropped;
    bool m_bSubtitles;
    char m_szSubtitles[64];
};
