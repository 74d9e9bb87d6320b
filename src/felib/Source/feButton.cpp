/*
 * Reads a button from the project file and turns its packed commands into requests to the project,
 * messages to the game and moves of the highlight. Drawing starts with the draw commands, whose
 * replies may change the button's state, place, scale and colour; the icons of the resulting state
 * are then drawn. Screen changes are just requested here and are carried out later by
 * CfeProject::HandleUserInput, while directional lists move the highlight at once. The button owns
 * its icons.
 */
#include "felib/Source/feButton.h"

#include <algorithm>

#include "felib/Source/feIcon.h"
#include "felib/Source/feProject.h"
#include "felib/Source/feScreen.h"

CfeButton::CfeButton(CfeProject* project) : m_pProject(project) {}

CfeButton::~CfeButton() {
    for (auto& group : m_Icons)
        for (CfeIcon* icon : group) delete icon;
}

u32 CfeButton::Serialize(CfeReader& r, bool descending) {
    u32 start = r.Cursor();
    m_uX = r.Read<u16>();
    m_uY = r.Read<u16>();
    m_fScaleX = r.Read<float>();
    m_fScaleY = r.Read<float>();
    for (u8& c : m_aColour) c = r.Read<u8>();
    feReadCommands(r, m_Select);
    feReadCommands(r, m_DrawCommands);
    for (auto& list : m_Directional) feReadCommands(r, list);
    feReadCommands(r, m_Cancel);
    u16 groups = r.Read<u16>();
    // m_Icons has three groups, one per state; failing the reader here also keeps the loop below
    // from starting.
    if (groups > 3) r.Fail();
    for (unsigned g = 0; g < groups && !r.Failed(); ++g) {
        u16 n = r.Read<u16>();
        for (unsigned i = 0; i < n && !r.Failed(); ++i) {
            CfeIcon* icon = feReadIcon(m_pProject, r);
            if (!icon) break;
            // Icons are stored relative to the button. From here on their corners are screen
            // positions, so later moves must add differences.
            icon->Move(m_uX, m_uY);
            m_Icons[g].push_back(icon);
        }
        // The order in the group is the drawing order; a stable sort keeps file order among equal
        // depths.
        std::stable_sort(m_Icons[g].begin(), m_Icons[g].end(), [descending](const CfeIcon* a, const CfeIcon* b) {
            return descending ? a->m_fZ > b->m_fZ : a->m_fZ < b->m_fZ;
        });
    }
    return r.Cursor() - start;
}

int CfeButton::RunButtonCommands(u8 which) {
    if (which == 0) return RunCommands(m_Select, true);
    if (which == 1) {
        // The cancel list's result is dropped: the caller gets 0 even when the list asked for a
        // screen.
        RunCommands(m_Cancel, true);
        return 0;
    }
    if (which <= 5) RunDirectionalCommands(which - 2);
    return 0;
}

int CfeButton::RunCommands(const feVector<u32>& list, bool selectOrCancel) {
    CfeScreen* screen = m_pProject->GetCurrentScreen();
    // Tested once, before the loop, so commands that follow a fade-out in the same list still run.
    if (list.empty() || (screen && screen->IsFading())) return 0;
    int result = 0;
    for (u32 cmd : list) {
        // The low half is the code and the high half the argument: 0x02010082 is code 130 with
        // 0x0201, which asks for screen 1 with button 2 highlighted.
        u16 code = static_cast<u16>(cmd & 0xFFFF), arg = static_cast<u16>(cmd >> 16);
        switch (code) {
        case FE_CMD_SCREEN: m_pProject->RequestScreenChange(arg, true); result = 2; break;
        case FE_CMD_MESSAGE:
            if (FE_MESSAGE_HANDLER h = m_pProject->GetMessageHandler()) h(FECM_SEND_MESSAGE, arg, nullptr);
            result = 2;
            break;
        case FE_CMD_CLEAR_STACK: m_pProject->ClearScreenStack(); break;
        case FE_CMD_NO_PUSH: m_pProject->SetIgnoreScreenFlag(); break;
        case FE_CMD_FADE_OUT:
            if (screen) screen->SetFade(false, 2);
            m_pProject->SetExiting();
            break;
        case FE_CMD_BUTTON: m_pProject->RequestButtonChange(arg); break;
        case FE_CMD_POP:
            // With a screen on the stack this makes a screen request of its own, which replaces
            // one made earlier in the list.
            if (selectOrCancel) m_pProject->PopOffStack();
            break;
        default: break;
        }
    }
    return result;
}

int CfeButton::RunDirectionalCommands(int direction, int depth) {
    if (direction < 0 || direction > 3) return 0;
    int result = 0;
    // A copy: a disabled button's list may be this very list.
    feVector<u32> list = m_Directional[direction];
    for (u32 cmd : list) {
        u16 code = static_cast<u16>(cmd & 0xFFFF), arg = static_cast<u16>(cmd >> 16);
        if (code != FE_CMD_BUTTON) {
            if (code != FE_CMD_POP) {
                // Wrapped in a list of one to reuse RunCommands; its result is not counted, so 1
                // still means that a button was found.
                feVector<u32> one;
                one.push_back(cmd);
                RunCommands(one, false);
            }
            continue;
        }
        CfeScreen* screen = m_pProject->GetCurrentScreen();
        CfeButton* target = screen ? screen->GetButton(arg & 0xFF) : nullptr;
        if (!target) continue; // no such button on this screen
        result = 1;
        if (target->GetState() == FE_BUTTON_DISABLED) {
            // Passed over to the button it points to; the walk is bounded by the button count.
            if (depth < screen->GetButtonCount()) target->RunDirectionalCommands(direction, depth + 1);
        } else {
            screen->SetCurrentButton(target);
        }
    }
    return result;
}

void CfeButton::RunDrawCommands() {
    FE_MESSAGE_HANDLER handler = m_pProject->GetMessageHandler();
    if (!handler) return;
    for (u32 cmd : m_DrawCommands) {
        // Cleared for each command, so a reply cannot carry over from the one before.
        alignas(8) u16 buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
        const u8* bytes = reinterpret_cast<const u8*>(buffer);
        handler(static_cast<u16>(cmd & 0xFFFF), static_cast<u16>(cmd >> 16), buffer);
        if (buffer[0] == FE_RETURN_STATE) {
            u8 s = bytes[4];
            // A disabled button comes back as normal whatever other state is sent: a first reply
            // of 1 gives 0, and the next reply of 1 gives 1.
            if (m_uState == FE_BUTTON_DISABLED) {
                if (s != FE_BUTTON_DISABLED) m_uState = FE_BUTTON_NORMAL;
            } else if (s != FE_BUTTON_DISABLED) {
                if (s <= FE_BUTTON_HIGHLIGHTED) m_uState = s;
            } else {
                // Remembered before the state is overwritten: a highlighted button that becomes
                // disabled hands the highlight to the default button if that is another, enabled
                // one, else downwards.
                bool highlighted = m_uState == FE_BUTTON_HIGHLIGHTED;
                m_uState = FE_BUTTON_DISABLED;
                CfeScreen* screen = m_pProject->GetCurrentScreen();
                if (highlighted && screen) {
                    CfeButton* def = screen->GetDefaultButton();
                    if (def == this || !def || def->GetState() == FE_BUTTON_DISABLED) {
                        RunDirectionalCommands(FE_DIR_DOWN);
                        // Set again, because the walk moves the highlight and may touch this
                        // button's state.
                        m_uState = FE_BUTTON_DISABLED;
                    } else {
                        screen->SetToDefault();
                    }
                }
            }
        } else if (buffer[0] == FE_RETURN_POSITION) {
            u16 x = buffer[2], y = buffer[4];
            // Scales come in steps of 1/1024, so 512 halves the size; the colour is white with the
            // reply's alpha.
            float sx = buffer[6] * (1.0f / 1024.0f), sy = buffer[12] * (1.0f / 1024.0f);
            u32 colour = (static_cast<u32>(bytes[28]) << 24) | 0xFFFFFF;
            for (auto& group : m_Icons)
                for (CfeIcon* icon : group) {
                    // All three groups move, so a later change of state draws in the right place.
                    // The step is a difference: from 100 to 130 adds 30, which is why m_uX and
                    // m_uY are updated after the loop.
                    icon->Move(x - m_uX, y - m_uY);
                    icon->m_fScaleX = sx;
                    icon->m_fScaleY = sy;
                    icon->SetColour(colour);
                }
            m_uX = x;
            m_uY = y;
        }
    }
}

void CfeButton::AddToDrawList(CRender* render) {
    RunDrawCommands();
    // SetState takes any value, so the index is checked; a state of 3 or more draws nothing.
    if (m_uState < 3)
        for (CfeIcon* icon : m_Icons[m_uState]) icon->AddToDrawList(render);
}

void CfeButton::Draw(CRender* render) {
    RunDrawCommands();
    if (m_uState < 3)
        for (CfeIcon* icon : m_Icons[m_uState]) icon->Draw(render);
}
