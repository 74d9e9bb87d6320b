// The streamer's picture side: the movie display and the picture decoder, reached through this
// one table so that the streamer's behaviour can be shown with a recording display in tests. The
// game's table calls GSDisp and IPUDecoder; until those are in, a placeholder table (below) counts
// pictures without decoding them and paces them on the vertical blank as the display would.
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
const XAVStrPictures& XAVStrGetPictures();
const XAVStrPictures* XAVStrSetPictures(const XAVStrPictures* pTable);
// The placeholder table.
const XAVStrPictures& XAVStrPlaceholderPictures();
