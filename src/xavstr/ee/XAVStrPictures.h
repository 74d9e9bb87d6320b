// The streamer's picture side: the movie display and the picture decoder. The streamer reaches
// them through this one table so that its own behaviour (pacing, queue limits, deferred state
// changes, a failed decode) can be shown with a recording display in tests; the game's table,
// the one in use unless a test installs another, calls GSDisp and IPUDecoder.
#pragma once

class GSDisp;
class IPUDecoder;
class CGSWrapper;
struct sceIpuRGB32;

struct XAVStrPictures {
    // GSDisp
    GSDisp* (*newDisplay)(int iDisplayMode);
    void (*deleteDisplay)(GSDisp*);
    int (*maxHeight)(GSDisp*); // MAX_HEIGHT
    void (*loadSubtitles)(GSDisp*, const char* pszFile);
    void (*init)(GSDisp*, const char* pszFile, sceIpuRGB32* pMb, int iWidth, int iHeight);
    void (*end)(GSDisp*);
    void (*cls)(GSDisp*);
    void (*display)(GSDisp*, bool bWait, int iFrames);
    void (*vsync)(GSDisp*);
    void (*set_vram_addr)(GSDisp*, unsigned int uAddr);
    void (*frameSkip)(GSDisp*, int n);
    void (*updateSubtitles)(GSDisp*, CGSWrapper* r);
    // IPUDecoder
    IPUDecoder* (*newDecoder)(int iWidth, int iHeight);
    void (*deleteDecoder)(IPUDecoder*);
    bool (*input)(IPUDecoder*, char* pData, int iSize, int iFrames);
    int (*queued_frames)(IPUDecoder*);
    bool (*decode)(IPUDecoder*, GSDisp*, sceIpuRGB32* pMb);
};

// The table in use (the game's unless a test installed another); returns the previous one.
// Installing null puts the game's table back.
const XAVStrPictures& XAVStrGetPictures();
const XAVStrPictures* XAVStrSetPictures(const XAVStrPictures* pTable);
// The game's table.
const XAVStrPictures& XAVStrGamePictures();
