/*
 * Checks a font block, hands its pages to the renderer as textures, then draws and measures 16-bit
 * strings with it. LoadFont keeps pointers into the block instead of copying, so glyphs, kerning,
 * palettes and pages live exactly as long as the block does. DrawString walks the text, acting on
 * markers and spaces itself and passing other characters to DrawCharacter, which emits one sprite,
 * or one sheared quad when italic. GetDimensions makes a similar walk without drawing, and
 * DrawString calls it to align lines. Colour and italic set by a marker are members, so they stay
 * in force after the string ends.
 */
#include "felib/System/font/QonFont.h"

#include <cstring>

#include "felib/System/renderer/FontRenderer.h"

namespace {

// Assembles the value low byte first from single bytes, so p needs no alignment.
u16 U16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// Gives A to Z 0 to 25 and a to z 26 to 51, the row and column numbers of the 52 x 52 table; -1
// means the character never kerns.
int KerningClass(u16 c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
    return -1;
}

bool IsBreak(u16 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x2028 || c == 0x2029; }

bool IsFullSpace(u16 c) {
    switch (c) {
    case 0x0020: case 0x00A0: case 0x115F: case 0x1160: case 0x2001: case 0x2003: case 0x2004: case 0x2005:
    case 0x2007: case 0x3000: case 0x3164: case 0xFFA0:
        return true;
    default:
        return false;
    }
}

bool IsZeroWidth(u16 c) {
    return c == 0x0F0B || c == 0x0F0C || (c >= 0x200B && c <= 0x200F) || c == 0x2027 || (c >= 0x202A && c <= 0x202E) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// Width of a non-glyph space character, or a negative value when c is not one of them.
float SpaceAdvance(u16 c, float space, float fixed) {
    // Widths here are unscaled; callers multiply by the horizontal scale. A fixed width set by
    // U+E606 replaces the font's space width for full spaces only.
    if (IsFullSpace(c)) return fixed != 0.0f ? fixed : space;
    if (c == 0x2002 || c == 0x2006 || c == 0x2008 || c == 0x202F) return space * 0.5f;
    if (c == 0x2009) return space * 0.25f;
    if (c == 0x200A) return 1.0f;
    if (c == 0x2000) return space * 2.0f;
    // Negative rather than 0, because a font may have a space width of 0 and the character must
    // still count as a space.
    return -1.0f;
}

// True when the n characters after p are all present (none is the terminator).
bool HasArgs(const u16* p, int n) {
    // Stops at the first terminator, so nothing beyond the end of the string is read.
    for (int i = 1; i <= n; ++i)
        if (p[i] == 0) return false;
    return true;
}

// Arguments a marker takes (U+E60B: one, plus nine more when its step count is not 0).
int MarkerArgs(const u16* p) {
    switch (*p) {
    case 0xE600: return 4;
    case 0xE606: return 1;
    case 0xE608: return 2;
    case 0xE609: return 1;
    case 0xE60A: return 1;
    // A terminator in p[1] gives 1, which makes the caller's HasArgs test fail and end the string.
    // Otherwise the low byte decides: 0xE700 holds step count 0 and takes one argument, 0xE708
    // holds 8 and takes ten.
    case 0xE60B: return p[1] == 0 ? 1 : ((p[1] & 0xFF) ? 10 : 1);
    default: return 0;
    }
}

constexpr float kGlyphDepth = 0.45f;

} // namespace

const char* FontLoadResultText(EFontLoadResult r) {
    switch (r) {
    case FONT_OK: return "loaded";
    case FONT_NO_BLOCK: return "no font block";
    case FONT_BAD_MAGIC: return "not a font block (magic)";
    case FONT_BAD_GLYPH_COUNT: return "glyph count not in 1..2048";
    case FONT_BAD_PAGE_COUNT: return "page count not in 1..4";
    case FONT_BAD_FORMAT: return "unknown pixel format";
    case FONT_TOO_SHORT: return "font layout runs past the block";
    }
    return "?";
}

bool FontLayout(unsigned glyphCount, unsigned pageCount, unsigned format, FE_FONT_LAYOUT& l) {
    // Cleared first, so an unknown format leaves zeros and the one-palette formats keep
    // twoPalettes false.
    l = {};
    switch (format) {
    case 0: case 2: l.paletteBytes = 128; l.paletteEntries = 16; l.twoPalettes = true; l.bpp = 4; break;
    case 4: l.paletteBytes = 64; l.paletteEntries = 16; l.bpp = 4; break;
    case 8: l.paletteBytes = 1024; l.paletteEntries = 256; l.bpp = 8; break;
    default: return false;
    }
    l.glyphs = 16;
    l.kerning = 16 + 8 * glyphCount;
    // Palettes start on a 16-byte boundary. With 101 glyphs, kerning is at 16 + 808 = 824, its
    // table ends at 3528 and the palettes start at 3536; in format 4 the pages follow at 3600, and
    // one page makes a total of 36368.
    l.palettes = (l.kerning + FE_FONT_KERNING_BYTES + 15) & ~15u;
    l.pages = l.palettes + l.paletteBytes;
    l.pageBytes = l.bpp == 4 ? 32768 : 65536;
    l.total = l.pages + pageCount * l.pageBytes;
    return true;
}

CQonFont::CQonFont(CFontRenderer* render) : m_pRender(render) {}

CQonFont::~CQonFont() { ReleaseFont(); }

void CQonFont::ReleaseFont() {
    // Textures go back to the renderer before the block is freed. The numbers are then reset to -1
    // and every pointer into the block is cleared, so a second call does nothing harmful.
    if (m_pRender)
        for (s32& t : m_iPageTex)
            if (t >= 0) m_pRender->ReleaseTexture(static_cast<unsigned>(t));
    for (s32& t : m_iPageTex) t = -1;
    feFree(m_pBlock);
    m_pBlock = nullptr;
    std::memset(m_pPages, 0, sizeof m_pPages);
    m_pPalettes[0] = m_pPalettes[1] = nullptr;
    m_pGlyphs = m_pKerning = nullptr;
    m_uGlyphCount = m_uPageCount = 0;
    m_bLoaded = false;
}

bool CQonFont::LoadFont(unsigned char* block, unsigned int size, bool) {
    // The old font goes first, so a refused block leaves the object with no font loaded, not with
    // the previous one. The block passed in must therefore not be the one already held.
    ReleaseFont();
    m_eLoadResult = FONT_OK;
    if (!block) m_eLoadResult = FONT_NO_BLOCK;
    else if (size < 16) m_eLoadResult = FONT_TOO_SHORT;
    u32 magic = 0;
    if (m_eLoadResult == FONT_OK) std::memcpy(&magic, block, 4);
    // Header fields are read only once 16 bytes are known to exist. The chain below keeps the
    // first failure, and both counts are range-checked before FontLayout multiplies them, so its
    // 32-bit sums cannot wrap.
    unsigned glyphs = block && size >= 16 ? U16(block + 4) : 0, pages = block && size >= 16 ? U16(block + 6) : 0;
    FE_FONT_LAYOUT l{};
    if (m_eLoadResult != FONT_OK) {
    } else if (magic != FE_FONT_MAGIC) m_eLoadResult = FONT_BAD_MAGIC;
    else if (glyphs == 0 || glyphs > FE_FONT_MAX_GLYPHS) m_eLoadResult = FONT_BAD_GLYPH_COUNT;
    else if (pages == 0 || pages > FE_FONT_MAX_PAGES) m_eLoadResult = FONT_BAD_PAGE_COUNT;
    else if (!FontLayout(glyphs, pages, block[15], l)) m_eLoadResult = FONT_BAD_FORMAT;
    else if (l.total > size) m_eLoadResult = FONT_TOO_SHORT;
    if (m_eLoadResult != FONT_OK) {
        feFree(block);
        return false;
    }
    m_pBlock = block;
    m_uGlyphCount = static_cast<u16>(glyphs);
    m_uPageCount = static_cast<u16>(pages);
    m_uLineHeight = U16(block + 8);
    m_uSpaceWidth = U16(block + 10);
    m_uTabWidth = U16(block + 12);
    m_uReserved = block[14];
    m_pGlyphs = block + l.glyphs;
    m_pKerning = block + l.kerning;
    m_pPalettes[0] = block + l.palettes;
    // The second palette lies 64 bytes on, after 16 entries of 4 bytes. Formats with one palette
    // point both at it, so a glyph asking for palette 1 still finds colours.
    m_pPalettes[1] = l.twoPalettes ? block + l.palettes + 64 : m_pPalettes[0];
    for (unsigned p = 0; p < pages; ++p) {
        m_pPages[p] = block + l.pages + p * l.pageBytes;
        // Without a renderer, or when a texture cannot be created, the page keeps texture -1 and
        // loading still succeeds; measuring needs only the block.
        if (!m_pRender) continue;
        u32 n = m_pRender->CreateTexture(256, 256, l.bpp);
        if (n == FE_NO_TEXTURE) continue;
        m_iPageTex[p] = static_cast<s32>(n);
        m_pRender->AddTexturePalette(n, 0, m_pPalettes[0], static_cast<int>(l.paletteEntries));
        m_pRender->AddTexturePalette(n, 1, m_pPalettes[1], static_cast<int>(l.paletteEntries));
        m_pRender->LoadTexture(n, m_pPages[p]);
    }
    m_bLoaded = true;
    return true;
}

// Binary search over 8-byte records that begin with the character code, so the block must hold
// them in ascending code order. The result is the record's index, or 0xFFFF for no match, which no
// index can equal with at most 2,048 glyphs.
u16 CQonFont::UnicodeCharLookup(u16 c) const {
    int lo = 0, hi = static_cast<int>(m_uGlyphCount) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        u16 code = U16(m_pGlyphs + mid * 8);
        if (code == c) return static_cast<u16>(mid);
        if (code < c) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0xFFFF;
}

// The previous letter picks the row and the current one the column: T then a reads entry 19 * 52 +
// 26 = 1014. Entries are unsigned and callers subtract the result, pulling letters together.
float CQonFont::CheckKerning(u16 c, u16 previous) const {
    int cur = KerningClass(c), prev = KerningClass(previous);
    if (cur < 0 || prev < 0 || !m_pKerning) return 0.0f;
    return static_cast<float>(m_pKerning[prev * 52 + cur]) * m_fScaleX;
}

u32 CQonFont::GlyphTexture(unsigned page) const {
    // Init method 1 draws from the textures LoadFont created. With other methods each page shares
    // the number given to SetTextureBase.
    if (m_pRender && m_pRender->getInitMethod() == 1)
        return page < 4 && m_iPageTex[page] >= 0 ? static_cast<u32>(m_iPageTex[page]) : FE_NO_TEXTURE;
    return m_uTexBase;
}

void CQonFont::DrawSprite(FE_SPRITE& s) {
    s.z = kGlyphDepth;
    // Textured primitives treat 128 as full intensity, so the 0 to 255 font colour is halved: 255
    // becomes 127.
    s.colour = {static_cast<u8>(m_Colour.r >> 1), static_cast<u8>(m_Colour.g >> 1), static_cast<u8>(m_Colour.b >> 1),
                static_cast<u8>(m_Colour.a >> 1)};
    if (m_pRender) m_pRender->DrawSprite(&s);
}

void CQonFont::DrawPoly(POLY& p) {
    p.colour = {static_cast<u8>(m_Colour.r >> 1), static_cast<u8>(m_Colour.g >> 1), static_cast<u8>(m_Colour.b >> 1),
                static_cast<u8>(m_Colour.a >> 1)};
    if (m_pRender) m_pRender->DrawPoly(&p);
}

void CQonFont::DrawBlock(float x, float y, float w, float h) {
    FE_SPRITE s{};
    s.x0 = x, s.y = y, s.x1 = x + w, s.yy = y + h;
    s.z = kGlyphDepth;
    s.texID = FE_NO_TEXTURE;
    // The block carries no texture and bypasses the private DrawSprite, so its colour is passed on
    // without halving.
    s.colour = m_Colour;
    if (m_pRender) m_pRender->DrawSprite(&s);
}

float CQonFont::DrawCharacter(u16 c, float x, float y) {
    const float sx = m_fScaleX, sy = m_fScaleY;
    u16 index = m_bLoaded ? UnicodeCharLookup(c) : 0xFFFF;
    // A character without a glyph becomes a solid block, and its advance of 16 units matches what
    // GetDimensions counts for it.
    if (index == 0xFFFF || index >= m_uGlyphCount) {
        DrawBlock(x, y, 15.0f * sx, (static_cast<float>(m_uLineHeight) - 1.0f) * sx);
        return 16.0f * sx;
    }
    const u8* g = Glyph(index);
    // Byte 2 packs three fields: left offset in the top five bits, page in the next two, palette
    // in the lowest. 0x1D gives offset 3, page 2, palette 1. Byte 3 is the top offset, 4 and 5 the
    // position on the page, 6 and 7 the size.
    unsigned xoff = g[2] >> 3, page = (g[2] >> 1) & 3, palette = g[2] & 1;
    float w = g[6], h = g[7];
    float x0 = x + static_cast<float>(xoff) * sx, y0 = y + static_cast<float>(g[3]) * sy;
    if (!m_bItalic) {
        FE_SPRITE s{};
        s.x0 = x0, s.y = y0, s.x1 = x0 + w * sx, s.yy = y0 + h * sy;
        s.texID = GlyphTexture(page);
        s.palID = static_cast<s32>(palette);
        // The far texture corner is the last texel inside the glyph: u 10 with width 8 spans 10 to
        // 17.
        s.u0 = g[4], s.v0 = g[5], s.u1 = g[4] + w - 1.0f, s.v1 = g[5] + h - 1.0f;
        DrawSprite(s);
    } else {
        float half = static_cast<float>(m_uLineHeight) * 0.5f;
        // The slant shifts each edge in proportion to its distance from the middle of the line,
        // which itself stays put. With line height 24, k is -0.5, so an edge at 0 moves 6 right
        // and one at 24 moves 6 left. A zero line height gives no slant instead of a division by
        // zero.
        float k = half > 0.0f ? -6.0f / half : 0.0f;
        float top = (static_cast<float>(g[3]) - half) * k;
        float bottom = (static_cast<float>(g[3]) + h * sy - half) * k;
        POLY p{};
        p.x0 = x0 + top, p.y = y0;
        p.x1 = x0 + w * sx + top, p.yy = y0;
        p.x2 = x0 + bottom, p.y2 = y0 + h * sy;
        p.x3 = x0 + w * sx + bottom, p.y3 = y0 + h * sy;
        p.texID = GlyphTexture(page);
        p.palID = static_cast<s32>(palette);
        unsigned u = g[4], v = g[5], iw = g[6], ih = g[7];
        p.u0 = static_cast<float>(u), p.v0 = static_cast<float>(v);
        p.u1 = static_cast<float>((u + iw) & 255), p.v1 = static_cast<float>(v);
        p.u2 = static_cast<float>(u), p.v2 = static_cast<float>((v + ih) & 255);
        p.u3 = static_cast<float>((u + iw) & 255), p.v3 = static_cast<float>((v + ih) & 255);
        DrawPoly(p);
    }
    // Kerning is not included; DrawString subtracts it before the call.
    return (static_cast<float>(xoff) + w - 1.0f) * sx;
}

// The text is not const because the gradient marker writes its counter back into the string.
void CQonFont::DrawString(u16* text, float x, float y) {
    if (!m_bLoaded || !text) return;
    const float sx = m_fScaleX, sy = m_fScaleY, L = m_uLineHeight;
    float penX = x, penY = y, fixed = 0.0f;
    u16 previous = 0;
    int mode = 0;
    bool gradient = false, gradientFirst = false;
    int delta[4] = {0, 0, 0, 0}, counter = 0;
    // Measures from p to the terminator and yields the widest line found there, not just the
    // current one.
    auto restWidth = [this](const u16* p) {
        float w = 0.0f;
        GetDimensions(p, &w, nullptr);
        return w;
    };
    for (u16* p = text; *p; ++p) {
        u16 c = *p;
        int args = MarkerArgs(p);
        if (args && !HasArgs(p, c == 0xE60B ? 1 : args)) break; // a marker cut short ends the string
        if (c == 0xE60B && args == 10 && !HasArgs(p, 10)) break;
        float space = SpaceAdvance(c, m_uSpaceWidth, fixed);
        if (c == 0x0009) {
            penX += (fixed == 0.0f ? m_uSpaceWidth : m_uTabWidth) * sx;
        } else if (IsBreak(c)) {
            // Two adjacent break characters count as one, so CR LF moves down a single line.
            if (IsBreak(p[1])) ++p;
            penX = x;
            penY += L * sy;
            // Each new line starts from x, not from where the aligning marker stood, and must be
            // measured after the second break has been skipped.
            if (mode == 1) penX = x - restWidth(p + 1);
            else if (mode == 2) penX = x - restWidth(p + 1) * 0.5f;
        } else if (space >= 0.0f) {
            penX += space * sx;
        } else if (IsZeroWidth(c)) {
        } else if (c >= 0xE600 && c <= 0xE60B) {
            switch (c) {
            // Arguments carry their value in the low byte, so a 0 can be written with a non-zero
            // high byte, such as 0xE700, without ending the string.
            case 0xE600: m_Colour = {static_cast<u8>(p[1]), static_cast<u8>(p[2]), static_cast<u8>(p[3]), static_cast<u8>(p[4])}; break;
            case 0xE601: m_bItalic = true; break;
            case 0xE602: m_bItalic = false; break;
            case 0xE603: penX -= restWidth(p + 1) * 0.5f; mode = 2; break;
            case 0xE604: mode = 0; break;
            case 0xE605: penX -= restWidth(p + 1); mode = 1; break;
            case 0xE606: fixed = static_cast<float>(p[1] & 0xFF); break;
            case 0xE607: fixed = 0.0f; break;
            // Offsets are signed bytes: 0xFE moves by -2 before scaling.
            case 0xE608: penX += static_cast<s8>(p[1] & 0xFF) * sx; penY += static_cast<s8>(p[2] & 0xFF) * sy; break;
            case 0xE609: penX += static_cast<s8>(p[1] & 0xFF) * sx; break;
            case 0xE60A: penY += static_cast<s8>(p[1] & 0xFF) * sy; break;
            case 0xE60B: {
                int n = p[1] & 0xFF;
                if (n == 0) break;
                // Each draw advances the stored counter by one and wraps it at n, which makes the
                // gradient move from frame to frame. With n = 8, a stored 0xE707 becomes 0xE700;
                // the 0xE700 base keeps the written value from ever being a terminator.
                counter = (((p[2] & 0xFF) + 1) & 255) % n;
                p[2] = static_cast<u16>(0xE700 + counter);
                u8 c1[4], c2[4];
                for (int i = 0; i < 4; ++i) c1[i] = static_cast<u8>(p[3 + i]), c2[i] = static_cast<u8>(p[7 + i]);
                m_Colour = {c1[0], c1[1], c1[2], c1[3]};
                // The step per character is cut to a whole number: 0 to 100 over 8 steps gives 12,
                // and a difference smaller than n gives 0.
                for (int i = 0; i < 4; ++i) delta[i] = static_cast<int>((static_cast<float>(c2[i]) - c1[i]) / n);
                gradient = true;
                gradientFirst = true;
                break;
            }
            default: break; // U+E60C..: not a marker; nothing drawn
            }
            // Recording the marker as the previous character means no kerning is applied across
            // it. The loop's own increment passes the marker, so only its arguments are skipped
            // here.
            previous = c;
            p += args;
            continue;
        } else {
            if (gradient) {
                // The first glyph after the marker jumps ahead by the counter, later ones by one
                // step. From 10 with a step of 12 and counter 3, the channel goes to 46, then 58.
                // Spaces do not advance it.
                int m = gradientFirst && counter > 0 ? counter : 1;
                gradientFirst = false;
                u8* ch[4] = {&m_Colour.r, &m_Colour.g, &m_Colour.b, &m_Colour.a};
                for (int i = 0; i < 4; ++i) *ch[i] = static_cast<u8>(*ch[i] + delta[i] * m);
            }
            if (fixed == 0.0f) {
                penX -= CheckKerning(c, previous);
                penX += DrawCharacter(c, penX, penY);
            } else {
                u16 index = UnicodeCharLookup(c);
                float gw = index == 0xFFFF ? 16.0f : static_cast<float>(Glyph(index)[6]);
                // Centres the glyph in its fixed cell, with the offset cut to a whole number: cell
                // 20 and glyph width 9 at scale 1 give 5. The pen then moves by the cell width
                // whatever DrawCharacter returns.
                DrawCharacter(c, penX + static_cast<float>(static_cast<int>((fixed - gw) * 0.5f * sx)), penY);
                penX += fixed * sx;
            }
        }
        previous = c;
    }
}

void CQonFont::GetDimensions(const u16* text, float* width, float* height) const {
    const float sx = m_fScaleX;
    // Height is that of one line, however many breaks the text holds.
    if (height) *height = m_uLineHeight * sx;
    if (!width) return;
    float running = 0.0f, best = 0.0f, fixed = 0.0f;
    u16 previous = 0;
    for (const u16* p = text; p && *p; ++p) {
        u16 c = *p;
        int args = MarkerArgs(p);
        if (args && !HasArgs(p, c == 0xE60B ? 1 : args)) break;
        if (c == 0xE60B && args == 10 && !HasArgs(p, 10)) break;
        float space = SpaceAdvance(c, m_uSpaceWidth, fixed);
        if (IsBreak(c)) {
            if (IsBreak(p[1])) ++p;
            running = 0.0f;
        } else if (c != 0x0009 && space >= 0.0f) {
            running += space * sx;
        } else if (IsZeroWidth(c)) {
        } else if (c >= 0xE600 && c <= 0xE60B) {
            if (c == 0xE606) fixed = static_cast<float>(p[1] & 0xFF);
            else if (c == 0xE607) fixed = 0.0f;
            else if (c == 0xE608 || c == 0xE609) running += static_cast<s8>(p[1] & 0xFF);
            previous = c;
            p += args;
            // The continue skips the update at the loop's end, so a marker that moves the pen must
            // record the maximum here.
            if (running > best) best = running;
            continue;
        } else {
            // An unloaded font counts 16 units a character and never touches the glyph table.
            u16 index = m_bLoaded ? UnicodeCharLookup(c) : 0xFFFF;
            if (index == 0xFFFF) running += 16.0f * sx;
            else if (fixed != 0.0f) running += fixed * sx;
            else {
                const u8* g = Glyph(index);
                // Same sum as DrawCharacter's advance less the kerning, so measured and drawn
                // widths agree for plain text.
                running += (static_cast<float>(g[2] >> 3) - 1.0f + g[6]) * sx - CheckKerning(c, previous);
            }
        }
        // Keeps the furthest point reached, so a later move to the left does not shrink the width.
        if (running > best) best = running;
        previous = c;
    }
    *width = best;
}

void CQonFont::Upload(CFontRenderer* render) {
    // Sends only the first page again, and only if it has a texture; ReleaseFont resets that
    // number along with the page pointer, so the two stay in step.
    if (render && m_iPageTex[0] >= 0) render->LoadTexture(static_cast<unsigned>(m_iPageTex[0]), m_pPages[0]);
}
