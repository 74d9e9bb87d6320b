// CSubtitles: the subtitles of a movie or a fly-by. The whole .SBN file stays loaded with one read
// position for each of its twelve lines; each frame draws, in the subtitle font on a shaded box,
// the records whose time span holds the frame's time, and steps each line past at most one record
// whose span has ended.
#pragma once

#include "Subtitles/GSWrapper.h"
#include "Subtitles/SubtitleFile.h"
#include "System/Heap/HeapNew.h"

class CSubFont;

struct COORD_2D {
    int x, y;
};

class CSubtitles {
    KV_HEAP_NEW
    CSubtitles(bool pal, int fps);
    ~CSubtitles();
    CSubtitles(const CSubtitles&) = delete;
    CSubtitles& operator=(const CSubtitles&) = delete;

    bool LoadFont(const char* name);
    void ReleaseFont();
    void UploadFont(unsigned int addr);
    bool LoadSubtitles(const char* name);
    void ReleaseSubtitles();
    void Update(unsigned int frame);
    void Enable(bool on) { bEnabled = on; }
    void SetTransparencyValue(unsigned char v) { mv_transparency = v; }
    void SetRenderer(CGSWrapper* r);
    float FrameToTime(int frame) const { return static_cast<float>(frame) * fTimeStep; }
    int GetX(int style) const;
    int GetY(int slot) const;

    CGSWrapper* pRenderer;
    CSubFont* pFont;
    unsigned char* pSubBuffer;
    unsigned char* pSubtitles;
    unsigned int nSubtitles;
    SUBTITLE* pSubLine[SUBTITLE_LINES];
    float fTimeStep;
    float fCurrentTime;
    unsigned int iCurrentSub;
    COORD_2D subCoords[6];
    unsigned char mv_transparency;
    bool bEnabled;
    bool bFontLoaded;
    unsigned int topPos;
    unsigned int botPos;
    unsigned int uSubBytes; // the loaded file's size: no line reads past it

private:
    void AddSubtitle(const SUBTITLE& s);
    void DrawShadow(int x, int y, int w, int h, const u8* bgcolour);
};
