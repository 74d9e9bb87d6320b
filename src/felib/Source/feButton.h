// A button: icons for each of its three states and seven command lists (select, draw, up, down,
// left, right, cancel). Commands are the whole menu logic: screen changes, messages to the game,
// the screen stack, fading out and moving the highlight.
#pragma once

#include "felib/Source/feReader.h"
#include "felib/Source/feServices.h"

class CfeProject;
class CfeIcon;
class CRender;

enum { FE_BUTTON_NORMAL = 0, FE_BUTTON_HIGHLIGHTED = 1, FE_BUTTON_DISABLED = 2 };
enum { FE_DIR_UP = 0, FE_DIR_DOWN = 1, FE_DIR_LEFT = 2, FE_DIR_RIGHT = 3 };
enum {
    FE_CMD_SCREEN = 130, FE_CMD_MESSAGE = 131, FE_CMD_CLEAR_STACK = 132, FE_CMD_NO_PUSH = 133,
    FE_CMD_FADE_OUT = 134, FE_CMD_BUTTON = 135, FE_CMD_POP = 136,
};

class CfeButton {
    FE_HEAP_NEW
    explicit CfeButton(CfeProject* project);
    ~CfeButton();

    u32 Serialize(CfeReader& reader, bool descending);
    u8 GetState() const { return m_uState; }
    void SetState(u8 s) { m_uState = s; }

    // 0 select (its result), 1 cancel, 2..5 directional lists 0..3; others 0.
    int RunButtonCommands(u8 which);
    // 2 when a screen change or a game command ran; 0 while the screen fades or for an empty list.
    int RunCommands(const feVector<u32>& list, bool selectOrCancel);
    // 1 when the highlight moved (or was passed on through a disabled button).
    int RunDirectionalCommands(int direction, int depth = 0);
    void RunDrawCommands();
    void AddToDrawList(CRender* render);
    void Draw(CRender* render);

    u8 m_uState = FE_BUTTON_NORMAL;
    CfeProject* m_pProject;
    feVector<CfeIcon*> m_Icons[3];
    feVector<u32> m_Select, m_DrawCommands, m_Directional[4], m_Cancel;
    u8 m_aColour[4] = {0, 0, 0, 0};
    u16 m_uX = 0, m_uY = 0;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
};
