// CSubFont: the subtitle font, up to 2,048 Unicode glyphs on up to four 256 x 256 pages. While
// no subtitles show, the whole file waits in I/O-processor memory; it is fetched into main memory
// to measure and draw UTF-16 strings glyph by glyph through a CGSWrapper, with kerning, an italic
// slant, a colour, and in-text codes for spacing, alignment, colour and scale. One shared
// instance (get/release).
#pragma once

#include "Subtitles/GSWrapper.h"
#include "Subtitles/SubFontFile.h"
#include "System/Heap/HeapNew.h"

class CRemoteHeap;

class CSubFont {
    KV_HEAP_NEW
    static CSubFont* get();
    static void release();

    // With a name: reads the file and parks it in I/O-processor memory (a font already parked
    // stays as it is). Without: fetches the parked copy (GetFromIOP).
    bool LoadFont(const char* name);
    bool GetFromIOP();
    void ReleaseEEFont();
    void Upload(unsigned int addr);

    unsigned short UnicodeCharLookup(unsigned short code) const;
    float CheckKerning(unsigned short a, unsigned short b) const;
    void SetColour(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void SetItalic(bool on) { bItalics = on; }
    void SetScale(float s) { fXScaleFactor = fYScaleFactor = s; }
    void SetRenderer(CGSWrapper* r) { pGSd = r; }

    void GetDimensions(const unsigned short* text, float* width, float* height);
    float GetWidth(const unsigned short* text);
    float GetHeight(const unsigned short* text);
    int GetFontHeight() const { return iFontHeight; }
    void DrawString(const unsigned short* text, float x, float y);
    float DrawCharacter(unsigned short c, float x, float y);

    CRemoteHeap* pHeap;
    unsigned char* pFontEEBuffer;
    void* pFontIOPBuffer;
    bool bFontEELoaded;
    bool bFontIOPLoaded;
    unsigned int fontSize;
    unsigned char* pFontImage[SUBFONT_MAX_BANKS];
    unsigned char* pFontPalette[2];
    CHARDATA* pFontData;
    unsigned char* pKerningData;
    CGSTexture* pFontTex[SUBFONT_MAX_BANKS];
    int nUnicodeChars;
    int nImageBanks;
    int iFontHeight;
    int iSpaceWidth;
    int iTabWidth;
    int iFixedWidth;
    bool bItalics;
    SUBRGBA fontColour;
    float fXScaleFactor;
    float fYScaleFactor;
    CGSWrapper* pGSd;

    static CSubFont* me;
    static int refCount;

private:
    CSubFont();
    ~CSubFont();
    void DrawBlock(float x, float y, float w, float h);
    void DrawSprite(const CHARDATA& g, float x, float y);
    void DrawPoly(const CHARDATA& g, float x, float y, float lineTop);
    // The pen's advance over one measured code unit; moves i past the unit and its arguments.
    float Advance(const unsigned short* text, int& i, int& fixed, unsigned short prev);
};
