/*
 * Reads icons and command lists from the project file and draws the icons through the renderer or
 * a font. feReadIcon picks the class from the kind and lets the virtual Serialize read the
 * matching record. A picture goes out as a sprite from its first corner and its size, or as a
 * polygon from its four corners; a text icon first asks the game for a text and an offset, then
 * falls back to the project's text. Move changes the corners, so drawing starts from them.
 */
#include "felib/Source/feIcon.h"

#include <cmath>

#include "felib/Source/feProject.h"
#include "felib/System/font/QonFont.h"
#include "felib/System/renderer/Render.h"
#include "hw/memory.h"

namespace {
// Red is the lowest byte. Halving takes 0xFF to 127 and 0x80 to 64.
FE_RGBA Halved(u32 c) {
    return {static_cast<u8>((c & 0xFF) >> 1), static_cast<u8>(((c >> 8) & 0xFF) >> 1),
            static_cast<u8>(((c >> 16) & 0xFF) >> 1), static_cast<u8>((c >> 24) >> 1)};
}
} // namespace

void feReadCommands(CfeReader& reader, feVector<u32>& list) {
    // The count is signed: a byte of 0xFF is -1 and gives an empty list.
    s8 n = reader.Read<s8>();
    for (int i = 0; i < n && !reader.Failed(); ++i) {
        u16 code = reader.Read<u16>();
        u16 arg = reader.Read<u16>();
        // Tested again after both reads, so half a pair is not stored. Code 135 with argument 4
        // becomes 0x00040087.
        if (!reader.Failed()) list.push_back(code | (static_cast<u32>(arg) << 16));
    }
}

CfeIcon* feReadIcon(CfeProject* project, CfeReader& reader) {
    u16 kind = reader.Read<u16>();
    if (reader.Failed()) return nullptr;
    // Any kind but 0 is read as a text icon. The caller owns the result.
    CfeIcon* icon = kind == FE_ICON_PICTURE ? new CfeIcon(project) : new CfeTextIcon(project);
    if (!icon) return nullptr;
    icon->Serialize(reader);
    // A record that ran out is discarded whole, so callers get a complete icon or null.
    if (reader.Failed()) {
        delete icon;
        return nullptr;
    }
    return icon;
}

CfeIcon::CfeIcon(CfeProject* project) : m_pProject(project) {}

CfeIcon::CfeIcon(CfeProject* project, s16 x, s16 y, s16 width, s16 height, u16 texture, float depth)
    : m_iDrawX(x), m_iDrawY(y), m_iWidth(width), m_iHeight(height), m_fZ(depth), m_uTexture(texture),
      m_pProject(project) {}

u32 CfeIcon::Serialize(CfeReader& r) {
    u32 start = r.Cursor();
    // The fields must be read in file order; together they take 34 bytes.
    for (auto& p : m_aPoints) {
        p[0] = r.Read<s16>();
        p[1] = r.Read<s16>();
    }
    m_iWidth = r.Read<s16>();
    m_iHeight = r.Read<s16>();
    m_fZ = r.Read<float>();
    m_fRotation = r.Read<float>();
    m_uColour = r.Read<u32>();
    m_uTexture = r.Read<u16>();
    return r.Cursor() - start;
}

void CfeIcon::AddToDrawList(CRender* render) {
    if (render) render->AddToDrawList(this);
}

void CfeIcon::Move(int dx, int dy) {
    for (auto& p : m_aPoints) {
        // Narrowed to 16 bits, so positions must stay within -32768 to 32767.
        p[0] = static_cast<s16>(p[0] + dx);
        p[1] = static_cast<s16>(p[1] + dy);
    }
}

void CfeIcon::RotatePoint(std::pair<int, int>& point, float degrees) {
    double a = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    // Both old coordinates are kept, as the second result needs x from before the turn. The turn
    // is about the origin and drops fractions: (10, 0) by 45 degrees gives (7, 7).
    double x = point.first, y = point.second;
    point.first = static_cast<int>(x * std::cos(a) - y * std::sin(a));
    point.second = static_cast<int>(x * std::sin(a) + y * std::cos(a));
}

void CfeIcon::Draw(CRender* render) {
    // Taken afresh from corner 0 at each draw, since Move changes the corners alone.
    m_iDrawX = m_aPoints[0][0];
    m_iDrawY = m_aPoints[0][1];
    // The angle just selects the polygon; it is not applied here, so the corners must already be
    // turned.
    if (m_fRotation != 0.0f) DrawAsPoly(render);
    else DrawAsSprite(render);
}

void CfeIcon::DrawAsSprite(CRender* render) {
    if (!render) return;
    FE_SPRITE s{};
    s.x0 = m_iDrawX;
    s.y = m_iDrawY;
    // Scale grows the icon right and down from its first corner: x 100, width 64 and scale 0.5 end
    // at 132.
    s.x1 = m_iDrawX + m_iWidth * m_fScaleX;
    s.yy = m_iDrawY + m_iHeight * m_fScaleY;
    s.z = m_fZ;
    s.texID = m_uTexture;
    s.colour = Halved(m_uColour);
    // Without a texture the coordinates stay 0 and the sprite is still sent. The last texel is the
    // size minus one, so a width of 64 gives 63.
    if (CTexture* t = render->GetTexture(m_uTexture)) {
        float w = static_cast<float>(t->m_uWidth) - 1.0f, h = static_cast<float>(t->m_uHeight) - 1.0f;
        s.u0 = 0, s.u1 = w;
        if (render->getInitMethod() == 1) s.v0 = h, s.v1 = 0; // stored bottom-up
        else s.v0 = 0, s.v1 = h;
    }
    render->DrawSprite(&s);
}

void CfeIcon::DrawAsPoly(CRender* render) {
    if (!render) return;
    POLY p{};
    // Size and scale play no part here: a rotated icon keeps the shape of its corners.
    p.x0 = m_aPoints[0][0], p.y = m_aPoints[0][1];
    p.x1 = m_aPoints[1][0], p.yy = m_aPoints[1][1];
    p.x2 = m_aPoints[2][0], p.y2 = m_aPoints[2][1];
    p.x3 = m_aPoints[3][0], p.y3 = m_aPoints[3][1];
    p.texID = m_uTexture;
    p.colour = Halved(m_uColour);
    if (CTexture* t = render->GetTexture(m_uTexture)) {
        float w = static_cast<float>(t->m_uWidth) - 1.0f, h = static_cast<float>(t->m_uHeight) - 1.0f;
        // For a 64 by 32 texture, corner 0 gets (0, 31) and corner 3 gets (63, 0).
        p.u0 = 0, p.v0 = h, p.u1 = w, p.v1 = h, p.u2 = 0, p.v2 = 0, p.u3 = w, p.v3 = 0;
    }
    render->DrawPoly(&p);
}

// ---- Text icons ----------------------------------------------------------------------------

CfeTextIcon::CfeTextIcon(CfeProject* project) : CfeIcon(project) { m_fScaleX = m_fScaleY = -1.0f; }

CfeTextIcon::CfeTextIcon(CfeProject* project, s16 x, s16 y, s16 width, s16 height, u16 text, float depth)
    : CfeIcon(project, x, y, width, height, 0xFFFF, depth), m_uText(text) {
    m_fScaleX = width;
    m_fScaleY = height;
}

u32 CfeTextIcon::Serialize(CfeReader& r) {
    u32 start = r.Cursor();
    // Two opposite corners are stored; Draw uses them as the box in which the text is aligned.
    m_aPoints[0][0] = r.Read<s16>();
    m_aPoints[0][1] = r.Read<s16>();
    m_aPoints[3][0] = r.Read<s16>();
    m_aPoints[3][1] = r.Read<s16>();
    m_fScaleX = r.Read<float>();
    m_fScaleY = r.Read<float>();
    m_bItalic = r.Read<u8>() == 1;
    m_uColour = r.Read<u32>();
    m_bShadow = r.Read<u8>() != 0;
    m_uShadowColour = r.Read<u32>();
    m_iShadowOffset = r.Read<s8>();
    m_uText = r.Read<u16>();
    m_uFont = r.Read<u16>();
    feReadCommands(r, m_DrawCommands);
    m_iAlignment = r.Read<s8>();
    // Looked up while reading, so the project's fonts must be loaded before its screens. The
    // pointer is borrowed from the project.
    if (!r.Failed() && m_pProject) m_pFont = m_pProject->GetFont(m_uFont);
    return r.Cursor() - start;
}

const u16* CfeTextIcon::RunDrawCommands() {
    const u16* text = nullptr;
    FE_MESSAGE_HANDLER handler = m_pProject ? m_pProject->GetMessageHandler() : nullptr;
    if (!handler) return nullptr;
    for (u32 cmd : m_DrawCommands) {
        alignas(8) u16 buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
        handler(static_cast<u16>(cmd & 0xFFFF), static_cast<u16>(cmd >> 16), buffer);
        if (buffer[0] == FE_RETURN_STRING) {
            // The address comes in two halves, the low one first: 0x5678 and 0x0012 make
            // 0x00125678. If ToHost gives null, the earlier string stays.
            u32 address = buffer[2] | (static_cast<u32>(buffer[3]) << 16);
            if (const u16* s = hw::ToHost<const u16>(address)) text = s;
        } else if (buffer[0] == FE_RETURN_POSITION) {
            // Signed, and laid out unlike the button's position reply. The offset stays until
            // another reply changes it.
            m_iOffsetX = static_cast<s16>(buffer[1]);
            m_iOffsetY = static_cast<s16>(buffer[2]);
        }
    }
    return text;
}

void CfeTextIcon::Draw(CRender* render) {
    const u16* text = RunDrawCommands();
    if (!text && m_pProject) text = m_pProject->GetTextString(m_uText);
    // The draw commands have run by now, so the game gets its messages even when nothing can be
    // drawn.
    if (!text || !m_pFont) return;
    // Fonts are shared between icons, so style and scale are set at each draw, before measuring.
    m_pFont->SetItalic(m_bItalic);
    m_pFont->SetScale(m_fScaleX, m_fScaleY);
    float w = 0, h = 0;
    m_pFont->GetDimensions(text, &w, &h);
    int left = m_aPoints[0][0], top = m_aPoints[0][1], right = m_aPoints[3][0], bottom = m_aPoints[3][1];
    int x = left, y = top;
    if (m_iAlignment == 1 || m_iAlignment < 0) {
        // A right edge of 300 and a width of 120 start the text at 180.
        x = static_cast<int>(right - w);
    } else if (m_iAlignment == 2) {
        // Centred both ways: a box from 100 to 300 and a width of 80 give x = 200 - 40 = 160.
        x = static_cast<int>((left + (right - left) / 2) - w * 0.5f);
        y = static_cast<int>((top + (bottom - top) / 2) - h * 0.5f);
    } // 3 and above: drawn as left-aligned
    // Texts belong to the project or the game and may be changed by the font (gradient counters).
    u16* draw = const_cast<u16*>(text);
    // Drawn first, so the text itself lands on top.
    if (m_bShadow) {
        u32 c = m_uShadowColour;
        m_pFont->SetColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
        m_pFont->DrawString(draw, static_cast<float>(x + m_iOffsetX + m_iShadowOffset),
                            static_cast<float>(y + m_iOffsetY + m_iShadowOffset));
    }
    u32 c = m_uColour;
    m_pFont->SetColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
    m_pFont->DrawString(draw, static_cast<float>(x + m_iOffsetX), static_cast<float>(y + m_iOffsetY));
}
