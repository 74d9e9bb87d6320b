/*
 * Loads a screen's record, passes pad input to its current button, and runs its fade and drawing.
 * Serialize has to come first: it fills the icon and button lists and makes the default button
 * current, and without a current button input does nothing. StepFade moves the fade value, which
 * Display copies to alphaShift before it draws. The background goes straight to the renderer,
 * while icons and buttons pass through its sorted draw list.
 */
#include "felib/Source/feScreen.h"

#include <algorithm>

#include "felib/Source/feButton.h"
#include "felib/Source/feIcon.h"
#include "felib/Source/feProject.h"
#include "felib/System/renderer/Render.h"

CfeScreen::CfeScreen(CfeProject* project) : m_pProject(project) {}

CfeScreen::~CfeScreen() {
    for (CfeIcon* icon : m_Icons) delete icon;
    for (CfeButton* button : m_Buttons) delete button;
}

u32 CfeScreen::Serialize(CfeReader& r) {
    u32 start = r.Cursor();
    r.LoadData(m_acLabel, 4);
    m_bCanDropBack = r.Read<u8>() == 1;
    m_iBackground = r.Read<s16>();
    m_iIconCount = r.Read<s16>();
    m_iButtonCount = r.Read<s16>();
    // The index byte is in the record only when there are buttons, so the fixed part is 11 bytes
    // without buttons and 12 with them.
    m_iDefaultButton = m_iButtonCount >= 1 ? r.Read<s8>() : 0;
    if (m_iIconCount < 0 || m_iButtonCount < 0) r.Fail();
    bool descending = m_pProject->OwnsDisplay();
    for (int i = 0; i < m_iIconCount && !r.Failed(); ++i)
        if (CfeIcon* icon = feReadIcon(m_pProject, r)) m_Icons.push_back(icon);
    for (int i = 0; i < m_iButtonCount && !r.Failed(); ++i) {
        CfeButton* b = new CfeButton(m_pProject);
        if (!b) {
            r.Fail();
            break;
        }
        b->Serialize(r, descending);
        m_Buttons.push_back(b); // kept even when cut short: what it read is sound
    }
    // Stable, so icons of equal depth keep their file order. Buttons stay unsorted because the
    // default button is an index into their file order.
    std::stable_sort(m_Icons.begin(), m_Icons.end(), [descending](const CfeIcon* a, const CfeIcon* b) {
        return descending ? a->m_fZ > b->m_fZ : a->m_fZ < b->m_fZ;
    });
    // A default button that the screen does not have leaves it without a highlight.
    m_pCurrentButton = GetDefaultButton();
    if (m_pCurrentButton) m_pCurrentButton->SetState(FE_BUTTON_HIGHLIGHTED);
    return r.Cursor() - start;
}

int CfeScreen::IndexOf(const CfeButton* b) const {
    for (size_t i = 0; i < m_Buttons.size(); ++i)
        if (m_Buttons[i] == b) return static_cast<int>(i);
    return -1;
}

void CfeScreen::SetCurrentButton(CfeButton* b) {
    // Clearing the old highlight first lets b be the current button again and still end
    // highlighted.
    if (m_pCurrentButton) m_pCurrentButton->SetState(FE_BUTTON_NORMAL);
    m_pCurrentButton = b;
    if (b) b->SetState(FE_BUTTON_HIGHLIGHTED);
}

void CfeScreen::SetToDefault() {
    if (m_pCurrentButton) m_pCurrentButton->SetState(FE_BUTTON_NORMAL);
    m_pCurrentButton = GetDefaultButton();
    if (m_pCurrentButton) m_pCurrentButton->SetState(FE_BUTTON_HIGHLIGHTED);
}

void CfeScreen::SetFade(bool fadeIn, s8 step) {
    m_bFadeIn = fadeIn;
    m_iFadeStep = step;
    m_bFading = true;
    m_iFadeValue = fadeIn ? 128 : 0;
}

void CfeScreen::StepFade() {
    if (!m_bFading) return;
    if (m_bFadeIn) {
        m_iFadeValue -= m_iFadeStep;
        // Reaching 0 exactly does not end the fade: from 128 with step 64 the calls give 64, 0,
        // then -64, which is clamped to 0 and stops it. Fading out likewise stops only past 128.
        if (m_iFadeValue < 0) {
            m_iFadeValue = 0;
            m_bFading = false;
        }
    } else {
        m_iFadeValue += m_iFadeStep;
        if (m_iFadeValue >= 129) {
            m_iFadeValue = 128;
            m_bFading = false;
        }
    }
}

int CfeScreen::HandleUserInput(unsigned int pad) {
    if (!m_pCurrentButton) return 0;
    static const struct {
        unsigned* bit;
        int list;
    } kDirections[] = {{&FE_PAD_UP, FE_DIR_UP}, {&FE_PAD_DOWN, FE_DIR_DOWN}, {&FE_PAD_RIGHT, FE_DIR_RIGHT},
                       {&FE_PAD_LEFT, FE_DIR_LEFT}};
    // The first match wins, in table order and then select before cancel. A pressed direction
    // whose commands return nothing gives 0 without trying select.
    for (const auto& d : kDirections)
        if (pad & *d.bit) return m_pCurrentButton->RunDirectionalCommands(d.list) ? 1 : 0;
    if (pad & FE_PAD_SELECT) return m_pCurrentButton->RunButtonCommands(0);
    if (pad & FE_PAD_CANCEL) return m_pCurrentButton->RunButtonCommands(1);
    return 0;
}

void CfeScreen::Display(CRender* render) {
    alphaShift = static_cast<u16>(m_iFadeValue);
    if (!render) return;
    if (m_iBackground >= FE_MOVIE_BACKGROUND) {
        alignas(8) u16 buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
        if (FE_MESSAGE_HANDLER h = m_pProject->GetMessageHandler())
            h(FECM_MOVIE_PLAYING, static_cast<u16>(m_iBackground - FE_MOVIE_BACKGROUND), buffer);
        // The buffer starts zeroed, so without a handler this test fails and ShowMovie runs. A 1
        // skips the icons and buttons too.
        if (buffer[2] == 1) return;
        render->ShowMovie(true, 0, 0, 0, 0);
    } else if (m_iBackground >= 0 && !(m_bFading && m_iFadeValue == 128)) {
        FE_SPRITE s{};
        s.x0 = 0, s.y = 0, s.x1 = 640, s.yy = 512;
        s.z = 0.01f;
        s.texID = static_cast<u32>(m_iBackground);
        // Alpha runs against the fade: a value of 32 gives 96, and 128 gives 0.
        s.colour = {128, 128, 128, static_cast<u8>(128 - (alphaShift > 128 ? 128 : alphaShift))};
        if (CTexture* t = render->GetTexture(s.texID)) {
            s.u0 = 0, s.v0 = static_cast<float>(t->m_uHeight) - 1.0f;
            s.u1 = static_cast<float>(t->m_uWidth) - 1.0f, s.v1 = 0;
        }
        render->DrawSprite(&s);
    }
    if (m_pProject->IsExiting()) return;
    render->ClearDrawList();
    for (CfeIcon* icon : m_Icons) icon->AddToDrawList(render);
    for (CfeButton* b : m_Buttons) b->AddToDrawList(render);
    render->SortDrawList(m_pProject->DepthDescending());
    render->DrawDrawList();
}
