/*
 * Keeps one shared subtitle font and draws UTF-16 strings with it. The constructor parks the font
 * file in I/O-processor memory; GetFromIOP fetches it, has SubFontCheck judge it and points the
 * glyph, kerning, palette and page fields into that one buffer, which ReleaseEEFont drops again.
 * DrawString walks the text and hands glyphs to DrawCharacter, while GetDimensions walks it
 * through Advance without drawing. Both have to pass over the same arguments after an in-text
 * code, or arguments would be taken for characters. Upload and the drawing calls send nothing
 * until a renderer is set.
 */
#include "Subtitles/SubFont.h"

#include <cstdio>
#include <cstring>

#include "Renderer/CompiledTextureSet.h"
#include "System/Heap/Heap.h"
#include "System/IOPHeap/RemoteHeap.h"

// Created by the first get and destroyed when the last holder calls release; refCount is the
// number of holders.
CSubFont* CSubFont::me = nullptr;
int CSubFont::refCount = 0;

namespace {

const char FONT_NAME[] = "MEDIA\\SUBS.BNK";

// 0x115F and 0x1160 start a new line too, but JoinsBreak leaves them out, so one of them right
// after a line feed starts a second line.
bool IsBreak(unsigned short c) {
    return (c >= 10 && c <= 13) || c == 0x2028 || c == 0x2029 || c == 0x115F || c == 0x1160;
}
// A code that joins the break before it (CR LF is one break).
bool JoinsBreak(unsigned short c) { return (c >= 10 && c <= 13) || c == 0x2028 || c == 0x2029; }

// Blanks that take the font's space width, or the whole cell while a fixed pitch is on. The other
// codes from 0x2000 to 0x200A get widths of their own in Advance.
bool IsSpace(unsigned short c) {
    return c == 0x20 || c == 0xA0 || c == 0x2001 || (c >= 0x2003 && c <= 0x2005) || c == 0x2007 || c == 0x3000 ||
           c == 0x3164 || c == 0xFFA0;
}
bool IsSpacing(unsigned short c) { return IsSpace(c) || (c >= 0x2000 && c <= 0x200A); }

bool IsZeroWidth(unsigned short c) {
    return c == 0x0F0B || c == 0x0F0C || (c >= 0x200B && c <= 0x200F) || c == 0x2027 || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

// The in-text codes. Those only drawing honours (colour, italics, alignment) still take no room
// when a string is measured.
bool IsControl(unsigned short c) { return c >= 0xE600 && c <= 0xE60E; }

bool IsFullWidth(unsigned short c) { return c >= 0xFF01 && c <= 0xFF5E; }

// The next code unit as an argument; a string that ends early yields 0 and is not read past.
unsigned short Arg(const unsigned short* text, int& i) { return text[i] ? text[i++] : 0; }
// Reads the low byte as signed: 0x00FE gives -2. Since only the low byte of an argument counts, a
// unit such as 0x0100 can pass a zero without ending the string.
signed char SignedLow(unsigned short v) { return static_cast<signed char>(v & 0xFF); }

// The letter's place in the 52-letter kerning order: capitals 0 to 25, small letters 26 to 51, so
// 'a' gives 26. Other codes give -1 and are not kerned.
int LetterIndex(unsigned short c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
    return -1;
}

} // namespace

// Each successful call needs its own release. A failed allocation returns null and counts no
// holder. An instance whose font file did not load is still returned, so having one does not prove
// that there is a font.
CSubFont* CSubFont::get() {
    if (!me) {
        me = new CSubFont;
        if (!me) return nullptr;
    }
    ++refCount;
    return me;
}

// Calls beyond the last holder do nothing, and the cleared pointer lets a later get build a new
// instance.
void CSubFont::release() {
    if (!me || --refCount > 0) return;
    delete me;
    me = nullptr;
    refCount = 0;
}

CSubFont::CSubFont()
    : pHeap(CRemoteHeap::get()), pFontEEBuffer(nullptr), pFontIOPBuffer(nullptr), bFontEELoaded(false),
      bFontIOPLoaded(false), fontSize(0), pFontImage{}, pFontPalette{}, pFontData(nullptr), pKerningData(nullptr),
      pFontTex{}, nUnicodeChars(0), nImageBanks(0), iFontHeight(0), iSpaceWidth(0), iTabWidth(0), iFixedWidth(0),
      bItalics(false), fontColour{128, 128, 128, 128}, fXScaleFactor(1.0f), fYScaleFactor(1.0f), pGSd(nullptr) {
    LoadFont(FONT_NAME);
}

// ReleaseEEFont drops only the main-memory copy, so the parked one has to be freed here.
CSubFont::~CSubFont() {
    ReleaseEEFont();
    if (bFontIOPLoaded && pHeap) pHeap->Free(pFontIOPBuffer);
    pFontIOPBuffer = nullptr;
    bFontIOPLoaded = false;
}

// The contents are not examined here. GetFromIOP checks them on fetching, so true means that a
// file is parked, not that it is a usable font.
bool CSubFont::LoadFont(const char* name) {
    if (!name) return GetFromIOP();
    if (bFontIOPLoaded) return true;
    if (!pHeap) return false;
    unsigned int uLength = 0;
    void* pFile = loadAligned(name, 16, &uLength);
    if (!pFile || !uLength) {
        std::printf("CSubFont: %s does not load\n", name);
        HeapFree(pFile, __LINE__, "CSubFont");
        return false;
    }
    // The transfer moves whole quadwords: the file goes from a buffer of its size raised to 16,
    // the padding zeroed.
    const unsigned int uSize = (uLength + 15) & ~15u;
    // A file of 1,000 bytes gets a buffer of 1,008, whose last 8 bytes stay zero.
    auto* pBuffer = static_cast<unsigned char*>(HeapAllocateZeroed(uSize, 16, __LINE__, "CSubFont"));
    if (pBuffer) std::memcpy(pBuffer, pFile, uLength);
    HeapFree(pFile, __LINE__, "CSubFont");
    void* pIOP = pBuffer ? pHeap->Allocate(uSize) : nullptr;
    const bool bSent = pIOP && pHeap->Send(pBuffer, pIOP, uSize);
    HeapFree(pBuffer, __LINE__, "CSubFont");
    if (!bSent) {
        std::printf("CSubFont: no room for %s (%u bytes) in I/O-processor memory\n", name, uSize);
        // The block was allocated but not filled; no field takes it over, so it must be given back
        // here.
        if (pIOP) pHeap->Free(pIOP);
        return false;
    }
    pFontIOPBuffer = pIOP;
    // The rounded size is kept because GetFromIOP has to allocate and fetch the same whole
    // quadwords.
    fontSize = uSize;
    bFontIOPLoaded = true;
    return true;
}

// Returns at once when the copy is already in main memory. A failure leaves no main-memory copy
// behind, but the parked one stays, so the fetch can be tried again.
bool CSubFont::GetFromIOP() {
    if (bFontEELoaded) return true;
    if (!bFontIOPLoaded || !pHeap) return false;
    auto* pBuffer = static_cast<unsigned char*>(HeapAllocate(fontSize, 16, __LINE__, "CSubFont"));
    if (!pBuffer) {
        std::printf("CSubFont: no room for the font's %u bytes\n", fontSize);
        return false;
    }
    SUBFONT_LAYOUT l{};
    // The check runs only after a successful transfer; a failed transfer supplies its own reason,
    // so both kinds of failure share the path below.
    const char* pszWhy = pHeap->Receive(pBuffer, pFontIOPBuffer, fontSize) ? SubFontCheck(pBuffer, fontSize, &l)
                                                                            : "not fetched from I/O-processor memory";
    if (pszWhy) {
        std::printf("CSubFont: %s: %s\n", FONT_NAME, pszWhy);
        HeapFree(pBuffer, __LINE__, "CSubFont");
        return false;
    }
    pFontEEBuffer = pBuffer;
    nUnicodeChars = static_cast<int>(l.nUnicodeChars);
    nImageBanks = static_cast<int>(l.nImageBanks);
    iFontHeight = l.iFontHeight;
    iSpaceWidth = l.iSpaceWidth;
    iTabWidth = l.iTabWidth;
    iFixedWidth = l.iFixedWidth;
    pFontData = reinterpret_cast<CHARDATA*>(pBuffer + l.glyphOffset);
    pKerningData = pBuffer + l.kerningOffset;
    pFontPalette[0] = l.nPalettes ? pBuffer + l.paletteOffset : nullptr;
    // A second palette lies 64 bytes on, past 16 entries of 4 bytes. With a single palette both
    // slots point to it, so a glyph's palette bit may be 0 or 1.
    pFontPalette[1] = l.nPalettes == 2 ? pBuffer + l.paletteOffset + 64 : pFontPalette[0];
    const int nColours = l.iBPP == 8 ? 256 : 16;
    // Set before the textures exist; if one of them fails, ReleaseEEFont clears the flag again
    // together with the pages already made.
    bFontEELoaded = true;
    for (int i = 0; i < nImageBanks; ++i) {
        pFontImage[i] = pBuffer + l.pageOffset + static_cast<u32>(i) * l.pageBytes;
        pFontTex[i] = new CGSTexture(256, 256, l.iBPP);
        // A font without palettes skips AddPalette altogether; one with palettes needs both slots
        // accepted for each page.
        if (!pFontTex[i] ||
            (pFontPalette[0] && !(pFontTex[i]->AddPalette(0, pFontPalette[0], nColours) &&
                                  pFontTex[i]->AddPalette(1, pFontPalette[1], nColours)))) {
            std::printf("CSubFont: no room for the textures of %s\n", FONT_NAME);
            ReleaseEEFont();
            return false;
        }
        pFontTex[i]->AddImage(pFontImage[i]);
    }
    return true;
}

// Does not look at bFontEELoaded, so it also clears up after a half-finished GetFromIOP. The
// image, palette, glyph and kerning pointers all lead into the freed buffer and must be cleared
// with it; a null pFontData then makes lookups report no glyph. The line height and widths keep
// their last values.
void CSubFont::ReleaseEEFont() {
    for (CGSTexture*& t : pFontTex) {
        delete t;
        t = nullptr;
    }
    HeapFree(pFontEEBuffer, __LINE__, "CSubFont");
    pFontEEBuffer = nullptr;
    std::memset(pFontImage, 0, sizeof pFontImage);
    std::memset(pFontPalette, 0, sizeof pFontPalette);
    pFontData = nullptr;
    pKerningData = nullptr;
    nUnicodeChars = nImageBanks = 0;
    bFontEELoaded = false;
}

// The blocks of all pages are added up before the first page is sent, so a font that is too large
// uploads nothing rather than a part of itself.
void CSubFont::Upload(unsigned int addr) {
    if (!pGSd || !bFontEELoaded) return;
    unsigned int uBlocks = 0;
    for (int i = 0; i < nImageBanks; ++i) uBlocks += pFontTex[i]->VRAMBlocks();
    if (uBlocks > SUBFONT_MAX_VRAM_BLOCKS) return; // would overwrite the movie's picture
    for (int i = 0; i < nImageBanks; ++i) {
        pFontTex[i]->SetVRAMAddress(&addr);
        pGSd->uploadTexture(pFontTex[i]);
    }
}

// A binary search, which relies on the records being in ascending order of code. 0xFFFF cannot be
// a real index, as a font holds at most 2,048 glyphs; it is also the answer while no font is in
// main memory.
unsigned short CSubFont::UnicodeCharLookup(unsigned short code) const {
    if (!pFontData) return 0xFFFF;
    int lo = 0, hi = nUnicodeChars - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const unsigned short c = pFontData[mid].unicode;
        if (c == code) return static_cast<unsigned short>(mid);
        if (c < code) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0xFFFF;
}

// The second argument picks the row and the first the column, so callers pass the current letter
// first and the previous one second: 'V' after 'A' reads entry 0 * 52 + 21 = 21. Table entries are
// unsigned and callers subtract the result, so kerning draws letters together.
float CSubFont::CheckKerning(unsigned short a, unsigned short b) const {
    const int ia = LetterIndex(a), ib = LetterIndex(b);
    if (ia < 0 || ib < 0 || !pKerningData) return 0.0f;
    return pKerningData[ib * 52 + ia] * fXScaleFactor;
}

void CSubFont::SetColour(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    fontColour = {r, g, b, a};
}

// The cell width in fixed (0 for proportional text) and the two scale factors carry over from one
// call to the next, since codes change them for the units that follow. Callers must therefore go
// through the text in order and put the scales back afterwards.
float CSubFont::Advance(const unsigned short* text, int& i, int& fixed, unsigned short prev) {
    const unsigned short c = text[i++];
    const float scale = fXScaleFactor;
    const float space = static_cast<float>(iSpaceWidth);
    if (IsSpace(c)) return (fixed ? static_cast<float>(fixed) : space) * scale;
    switch (c) {
    case 0x2000: return 2.0f * space * scale;
    case 0x2002:
    case 0x2006:
    case 0x2008: return space * scale / 2.0f;
    case 0x2009: return space * scale / 4.0f;
    case 0x200A: return scale;
    default: break;
    }
    if (IsZeroWidth(c)) return 0.0f;
    if (IsControl(c)) {
        switch (c) {
        case 0xE600:
            // Colour takes no room, but its four arguments must be passed over or they would be
            // measured as characters.
            for (int n = 0; n < 4; ++n) Arg(text, i);
            return 0.0f;
        case 0xE606: fixed = Arg(text, i) & 0xFF; return 0.0f;
        case 0xE607: fixed = 0; return 0.0f;
        case 0xE608: {
            const float move = SignedLow(Arg(text, i));
            Arg(text, i);
            return move;
        }
        case 0xE609: return SignedLow(Arg(text, i));
        case 0xE60A: Arg(text, i); return 0.0f;
        // An argument of 64 is full size: 96 gives 1.5 and 32 gives 0.5.
        case 0xE60C: fXScaleFactor = fYScaleFactor = (Arg(text, i) & 0xFF) / 64.0f; return 0.0f;
        case 0xE60D: fXScaleFactor = (Arg(text, i) & 0xFF) / 64.0f; return 0.0f;
        case 0xE60E: fYScaleFactor = (Arg(text, i) & 0xFF) / 64.0f; return 0.0f;
        default: return 0.0f;
        }
    }
    const unsigned short index = UnicodeCharLookup(c);
    // The same step as the block that DrawCharacter draws in place of a missing glyph.
    if (index == 0xFFFF) return 16.0f * scale;
    if (fixed) return static_cast<float>(fixed) * scale;
    if (IsFullWidth(c)) return static_cast<float>(iFixedWidth - 1) * scale;
    const CHARDATA& g = pFontData[index];
    return -CheckKerning(c, prev) + static_cast<float>((g.bank >> 3) + g.w - 1) * scale;
}

// Follows the pen along each line and keeps the furthest point it reached, so a later move to the
// left does not shrink the width. Null text has width 0. Codes in the text may change the scales
// through Advance, so they are saved and put back; DrawString depends on this when it measures in
// the middle of a string.
void CSubFont::GetDimensions(const unsigned short* text, float* width, float* height) {
    const float fX = fXScaleFactor, fY = fYScaleFactor;
    float pen = 0.0f, widest = 0.0f;
    int fixed = 0;
    unsigned short prev = 0;
    for (int i = 0; text && text[i];) {
        const unsigned short c = text[i];
        if (IsBreak(c)) {
            ++i;
            if (JoinsBreak(text[i])) ++i;
            pen = 0.0f;
        } else {
            pen += Advance(text, i, fixed, prev);
            if (pen > widest) widest = pen;
        }
        // Breaks, spaces and codes become prev too. LetterIndex rejects them, so kerning applies
        // only between letters that directly follow each other.
        prev = c;
    }
    fXScaleFactor = fX;
    fYScaleFactor = fY;
    if (width) *width = widest;
    if (height) *height = static_cast<float>(iFontHeight) * fX;
}

float CSubFont::GetWidth(const unsigned short* text) {
    float w = 0.0f;
    GetDimensions(text, &w, nullptr);
    return w;
}

float CSubFont::GetHeight(const unsigned short* text) {
    float h = 0.0f;
    GetDimensions(text, nullptr, &h);
    return h;
}

// The scales are restored at the end, but a colour or italics set by codes in the text stays in
// force after the return, so a caller wanting known values must set them before each string.
void CSubFont::DrawString(const unsigned short* text, float x, float y) {
    if (!text || !bFontEELoaded) return;
    const float fX = fXScaleFactor, fY = fYScaleFactor;
    enum { LEFT, RIGHT, CENTRE } align = LEFT;
    float px = x, py = y;
    int fixed = 0;
    unsigned short prev = 0;
    for (int i = 0; text[i];) {
        const unsigned short c = text[i];
        if (IsBreak(c)) {
            ++i;
            if (JoinsBreak(text[i])) ++i;
            // Each line starts again from the caller's x, so that the alignment shift of one line
            // is not added to the next.
            px = x;
            py += static_cast<float>(iFontHeight) * fYScaleFactor;
            if (align == RIGHT) px -= GetWidth(text + i);
            else if (align == CENTRE) px -= GetWidth(text + i) / 2.0f;
        } else if (c == 9 && fixed) {
            ++i;
            px += static_cast<float>(iTabWidth) * fXScaleFactor;
        } else if (IsControl(c)) {
            ++i;
            switch (c) {
            case 0xE600: {
                unsigned char rgba[4];
                for (unsigned char& v : rgba) v = static_cast<unsigned char>(Arg(text, i) & 0xFF);
                SetColour(rgba[0], rgba[1], rgba[2], rgba[3]);
                break;
            }
            case 0xE601: bItalics = true; break;
            case 0xE602: bItalics = false; break;
            case 0xE603:
                align = CENTRE;
                px -= GetWidth(text + i) / 2.0f;
                break;
            case 0xE604: align = LEFT; break;
            case 0xE605:
                align = RIGHT;
                px -= GetWidth(text + i);
                break;
            case 0xE608:
                px += SignedLow(Arg(text, i)) * fXScaleFactor;
                py += SignedLow(Arg(text, i)) * fYScaleFactor;
                break;
            case 0xE60A: py += SignedLow(Arg(text, i)) * fYScaleFactor; break;
            default:
                --i; // measured as any other control code
                px += Advance(text, i, fixed, prev);
                break;
            }
        } else if (IsSpacing(c) || IsZeroWidth(c)) {
            px += Advance(text, i, fixed, prev);
        } else {
            ++i;
            if (fixed) {
                const unsigned short index = UnicodeCharLookup(c);
                const int w = index == 0xFFFF ? 16 : pFontData[index].w;
                // The glyph is centred in its cell, with the margin cut to whole pixels: a glyph
                // 13 wide in a cell of 20 at scale 1 gets 3.5, cut to 3. The pen then moves by the
                // whole cell, without kerning.
                DrawCharacter(c, px + static_cast<float>(static_cast<int>((fixed - w) * fXScaleFactor / 2.0f)), py);
                px += static_cast<float>(fixed) * fXScaleFactor;
            } else {
                px -= CheckKerning(c, prev);
                px += DrawCharacter(c, px, py);
            }
        }
        prev = c;
    }
    fXScaleFactor = fX;
    fYScaleFactor = fY;
}

// Returns the pen's step, even when nothing is drawn for want of a renderer or of the glyph's
// page, so the rest of the string keeps its place.
float CSubFont::DrawCharacter(unsigned short c, float x, float y) {
    const unsigned short index = UnicodeCharLookup(c);
    if (index == 0xFFFF) {
        // The block is 15 wide in a step of 16, which keeps neighbouring blocks apart.
        DrawBlock(x, y, 15.0f * fXScaleFactor, static_cast<float>(iFontHeight - 1) * fYScaleFactor);
        return 16.0f * fXScaleFactor;
    }
    const CHARDATA& g = pFontData[index];
    if (bItalics) DrawPoly(g, x, y, y);
    else DrawSprite(g, x, y);
    if (IsFullWidth(c)) return static_cast<float>(iFixedWidth - 1) * fXScaleFactor;
    // The top five bits of bank are the left bearing. Bank 0x13 means palette 1, page 1 and
    // bearing 2, so a glyph 10 wide steps 2 + 10 - 1 = 11 at scale 1.
    return static_cast<float>((g.bank >> 3) + g.w - 1) * fXScaleFactor;
}

void CSubFont::DrawBlock(float x, float y, float w, float h) {
    if (!pGSd) return;
    SUBSPRITE s{x, y, x + w, y + h, 0, 0, fontColour, 0.0f, 0.0f, 0.0f, 0.0f};
    pGSd->drawSprite(&s, nullptr);
}

void CSubFont::DrawSprite(const CHARDATA& g, float x, float y) {
    CGSTexture* pTexture = pFontTex[(g.bank >> 1) & 3];
    if (!pGSd || !pTexture) return; // a glyph on a page the font does not have
    const float left = x + static_cast<float>(g.bank >> 3) * fXScaleFactor;
    const float top = y + static_cast<float>(g.yoff) * fYScaleFactor;
    // One row is left off both the screen rectangle and the texture rectangle: at scale 1 a glyph
    // 20 high covers 19 pixels with 19 texels, one for one.
    SUBSPRITE s{left,
                top,
                left + g.w * fXScaleFactor,
                top + g.h * fYScaleFactor - 1.0f,
                0,
                g.bank & 1,
                fontColour,
                static_cast<float>(g.u),
                static_cast<float>(g.v),
                static_cast<float>(g.u + g.w),
                static_cast<float>(g.v + g.h - 1)};
    pGSd->drawSprite(&s, pTexture);
}

// Covers the same rectangle as DrawSprite, but shifts its top and bottom edges sideways by
// different amounts to make a slanted quad.
void CSubFont::DrawPoly(const CHARDATA& g, float x, float y, float lineTop) {
    CGSTexture* pTexture = pFontTex[(g.bank >> 1) & 3];
    if (!pGSd || !pTexture) return;
    const float left = x + static_cast<float>(g.bank >> 3) * fXScaleFactor;
    const float top = y + static_cast<float>(g.yoff) * fYScaleFactor;
    const float right = left + g.w * fXScaleFactor;
    const float bottom = top + g.h * fYScaleFactor - 1.0f;
    // Each edge moves sideways by its distance from the middle of the line: 6 pixels per half line.
    const float half = static_cast<float>(iFontHeight) * fYScaleFactor / 2.0f;
    auto lean = [&](float edge) { return half > 0.0f ? (edge - lineTop - half) * (-6.0f / half) : 0.0f; };
    const float sTop = lean(top), sBottom = lean(bottom);
    const float u0 = g.u, v0 = g.v, u1 = static_cast<float>(g.u + g.w), v1 = static_cast<float>(g.v + g.h - 1);
    SUBPOLY p{left + sTop, top,    right + sTop, top,        left + sBottom, bottom, right + sBottom, bottom,
              0,           g.bank & 1, fontColour, u0,         v0,     u1,              v0,
              u0,          v1,     u1,           v1};
    pGSd->drawPoly(&p, pTexture);
}
