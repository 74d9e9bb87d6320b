// Icons: the drawn elements of screens and button states. A picture icon draws one texture as a
// sprite, or as a polygon through its stored corners when it carries a rotation; a text icon
// draws a text of the project (or one the game supplies) in one of its fonts, aligned in its box.
#pragma once

#include <utility>

#include "felib/Source/feReader.h"
#include "felib/Source/feServices.h"

class CfeProject;
class CRender;
class CQonFont;

enum { FE_ICON_PICTURE = 0 };

class CfeIcon {
    FE_HEAP_NEW
    explicit CfeIcon(CfeProject* project);
    CfeIcon(CfeProject* project, s16 x, s16 y, s16 width, s16 height, u16 texture, float depth);
    virtual ~CfeIcon() = default;
    virtual void Draw(CRender* render);
    // Reads the record; returns the bytes consumed (the reader says whether it failed).
    virtual u32 Serialize(CfeReader& reader);

    void AddToDrawList(CRender* render);
    virtual int getType() const { return FE_ICON_PICTURE; }
    void SetColour(u32 colour) { m_uColour = colour; }
    void Move(int dx, int dy);
    static void RotatePoint(std::pair<int, int>& point, float degrees);

    s16 m_aPoints[4][2] = {};
    s16 m_iDrawX = -1, m_iDrawY = -1;
    s16 m_iWidth = -1, m_iHeight = -1;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    s16 m_iOffsetX = 0, m_iOffsetY = 0;
    float m_fZ = 0.0f;
    u16 m_uTexture = 0xFFFF;
    u32 m_uColour = 0x80808080u; // bytes r, g, b, a
    CfeProject* m_pProject;
    float m_fRotation = 0.0f;

protected:
    void DrawAsSprite(CRender* render);
    void DrawAsPoly(CRender* render);
};

class CfeTextIcon : public CfeIcon {
public:
    explicit CfeTextIcon(CfeProject* project);
    CfeTextIcon(CfeProject* project, s16 x, s16 y, s16 width, s16 height, u16 text, float depth);
    void Draw(CRender* render) override;
    u32 Serialize(CfeReader& reader) override;
    int getType() const override { return 1; }
    // Runs the draw commands; returns the game's string (the last string reply), or null.
    const u16* RunDrawCommands();

    CQonFont* m_pFont = nullptr;
    bool m_bItalic = false;
    bool m_bShadow = false;
    u32 m_uShadowColour = 0;
    s8 m_iShadowOffset = 0;
    s8 m_iAlignment = 0;
    u16 m_uText = 0xFFFF;
    u16 m_uFont = 0;
    feVector<u32> m_DrawCommands;
};

// Reads a u16 kind and the icon record that follows; null when the reader failed.
CfeIcon* feReadIcon(CfeProject* project, CfeReader& reader);
// Reads a command list (s8 count, then u16 code + u16 argument each) into list.
void feReadCommands(CfeReader& reader, feVector<u32>& list);
