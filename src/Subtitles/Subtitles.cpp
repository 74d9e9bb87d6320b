/*
 * Plays a subtitle file over time, drawing text and a backing box through the shared CSubFont.
 * LoadSubtitles keeps the whole file and one position per line; Update turns the frame into a
 * time, moves each position on and passes the records now due to AddSubtitle, which measures,
 * places and draws them. Nothing is drawn until both LoadFont and LoadSubtitles have succeeded,
 * and SetRenderer must supply the target for the box and the glyphs alike.
 */
#include "Subtitles/Subtitles.h"

#include <cstdio>
#include <cstring>

#include "Renderer/CompiledTextureSet.h"
#include "Subtitles/SubFont.h"
#include "System/Heap/Heap.h"

namespace {
// The alignment bits can also hold 3, which GetX and AddSubtitle treat as left.
enum { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTRE = 2 };
constexpr u16 STYLE_ITALIC = 0x10, STYLE_ALWAYS = 0x80;
constexpr u8 SHADOW_ALPHA = 80;
} // namespace

CSubtitles::CSubtitles(bool pal, int fps)
    : pRenderer(nullptr), pFont(CSubFont::get()), pSubBuffer(nullptr), pSubtitles(nullptr), nSubtitles(0),
      pSubLine{}, fTimeStep(fps > 0 ? 1.0f / static_cast<float>(fps) : 0.0f), fCurrentTime(0.0f), iCurrentSub(0),
      subCoords{}, mv_transparency(128), bEnabled(true), bFontLoaded(false), topPos(pal ? 16u : 30u),
      botPos(pal ? 496u : 418u), uSubBytes(0) {}

CSubtitles::~CSubtitles() {
    ReleaseSubtitles();
    // The font's main-memory copy is fetched for these subtitles; the parked copy stays.
    if (bFontLoaded) ReleaseFont();
    // Only a successful get took a reference, so a null pFont has none to give back.
    if (pFont) CSubFont::release();
}

bool CSubtitles::LoadFont(const char* name) {
    // A name parks the font; drawing needs it in main memory too, so it is fetched at once.
    bFontLoaded = pFont && pFont->LoadFont(name) && (!name || pFont->LoadFont(nullptr));
    return bFontLoaded;
}

void CSubtitles::ReleaseFont() {
    if (pFont) pFont->ReleaseEEFont();
    bFontLoaded = false;
}

void CSubtitles::UploadFont(unsigned int addr) {
    if (pFont) pFont->Upload(addr);
}

bool CSubtitles::LoadSubtitles(const char* name) {
    // The old file goes first, so a failed load leaves no subtitles rather than the previous ones.
    ReleaseSubtitles();
    if (!name) return false;
    unsigned int uLength = 0;
    auto* pFile = static_cast<unsigned char*>(loadAligned(name, 16, &uLength));
    if (!pFile) return false;
    u32 first[SUBTITLE_LINES];
    if (const char* pszWhy = SubtitleScan(pFile, uLength, first)) {
        std::printf("CSubtitles: %s: %s\n", name, pszWhy);
        HeapFree(pFile, __LINE__, "CSubtitles");
        return false;
    }
    pSubBuffer = pFile;
    uSubBytes = uLength;
    pSubtitles = pFile + 8;
    // The count can be read without a further test, as the scan has refused files shorter than 8
    // bytes.
    std::memcpy(&nSubtitles, pFile + 4, 4);
    for (int n = 0; n < SUBTITLE_LINES; ++n) pSubLine[n] = first[n] ? reinterpret_cast<SUBTITLE*>(pFile + first[n]) : nullptr;
    return true;
}

void CSubtitles::ReleaseSubtitles() {
    HeapFree(pSubBuffer, __LINE__, "CSubtitles");
    pSubBuffer = nullptr;
    pSubtitles = nullptr;
    uSubBytes = 0;
    nSubtitles = 0;
    // These point into the buffer just freed, so they must not outlive it.
    for (SUBTITLE*& p : pSubLine) p = nullptr;
    iCurrentSub = 0;
    mv_transparency = 128;
}

void CSubtitles::SetRenderer(CGSWrapper* r) {
    pRenderer = r;
    if (pFont) pFont->SetRenderer(r);
}

// Gives an anchor, not always the left edge: the right edge at 600 or the middle at 320, from
// which AddSubtitle subtracts the text's width or half of it.
int CSubtitles::GetX(int style) const {
    switch (style & 3) {
    case ALIGN_RIGHT: return 600;
    case ALIGN_CENTRE: return 320;
    default: return 40;
    }
}

// Slots 0 to 2 count down from the top and 3 to 5 end at the bottom; 6 to 11 repeat them. With
// botPos 496 and a font height of 24, slot 5 is at 472 and slot 3 at 424.
int CSubtitles::GetY(int slot) const {
    const int h = pFont ? pFont->GetFontHeight() : 0;
    const int top = static_cast<int>(topPos), bottom = static_cast<int>(botPos) - h;
    if (slot < 3) return top + slot * h;
    if (slot < 6) return bottom - (5 - slot) * h;
    if (slot < 9) return top + (slot - 6) * h;
    return bottom - (11 - slot) * h;
}

// Positions only move forward: a line that has finished stays empty until the file is loaded
// again, even if an earlier frame is passed. Each call moves a line by one record at most, so
// after a jump in time it takes several calls to catch up.
void CSubtitles::Update(unsigned int frame) {
    if (!pSubBuffer || !bFontLoaded) return;
    if (pRenderer) pRenderer->setAlpha(true);
    fCurrentTime = FrameToTime(static_cast<int>(frame));
    for (SUBTITLE*& pLine : pSubLine) {
        if (!pLine) continue;
        const u32 at = SubtitleAdvance(pSubBuffer, uSubBytes,
                                       static_cast<u32>(reinterpret_cast<unsigned char*>(pLine) - pSubBuffer), fCurrentTime);
        if (!at) {
            pLine = nullptr;
            continue;
        }
        pLine = reinterpret_cast<SUBTITLE*>(pSubBuffer + at);
        const SUBTITLE s = SubtitleRecord(pSubBuffer, at);
        // A record waiting for its begin time is kept as the line's position but not drawn.
        if (s.begin <= fCurrentTime && fCurrentTime <= s.end) AddSubtitle(s);
    }
    if (pRenderer) pRenderer->setAlpha(false);
}

void CSubtitles::AddSubtitle(const SUBTITLE& s) {
    if (!bEnabled && !(s.style & STYLE_ALWAYS)) return;
    if (!pFont) return;
    // The text ends at its NUL or after its 64 code units.
    unsigned short text[SUBTITLE_TEXT_UNITS + 1];
    std::memcpy(text, s.text, sizeof s.text);
    text[SUBTITLE_TEXT_UNITS] = 0;
    int x = GetX(s.style);
    const int y = GetY(s.line % 6);
    // The font is shared and keeps its state between strings, so colour, scale and italics are all
    // set anew. The scale must be set before measuring, because the width depends on it.
    pFont->SetColour(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
    pFont->SetScale(1.0f);
    pFont->SetItalic((s.style & STYLE_ITALIC) != 0);
    float fWidth = 0.0f, fHeight = 0.0f;
    pFont->GetDimensions(text, &fWidth, &fHeight);
    const int w = static_cast<int>(fWidth);
    // Centred text 200 wide starts at 320 - 100 = 220; right-aligned it starts at 400.
    if ((s.style & 3) == ALIGN_RIGHT) x -= w;
    else if ((s.style & 3) == ALIGN_CENTRE) x -= w / 2;
    // The box is drawn before the text so that the text lies on top of it.
    DrawShadow(x, y, w, static_cast<int>(fHeight), s.bgcolour);
    pFont->DrawString(text, static_cast<float>(x), static_cast<float>(y));
}

// Widens the box by 3 pixels on each side: text from 220 to 420 gets a box from 217 to 423. The
// record's own box alpha is not used; SHADOW_ALPHA takes its place.
void CSubtitles::DrawShadow(int x, int y, int w, int h, const u8* bgcolour) {
    if (!pRenderer) return;
    // The box's colour is doubled, wrapping in eight bits.
    const SUBRGBA colour = {static_cast<unsigned char>(bgcolour[0] * 2), static_cast<unsigned char>(bgcolour[1] * 2),
                            static_cast<unsigned char>(bgcolour[2] * 2), SHADOW_ALPHA};
    SUBSPRITE box{static_cast<float>(x - 3), static_cast<float>(y), static_cast<float>(x + w + 3),
                  static_cast<float>(y + h), 0xFFFFFFFFu, 0, colour, 0.0f, 0.0f, 1.0f, 1.0f};
    pRenderer->drawSprite(&box, nullptr);
}
