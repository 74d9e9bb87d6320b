// CSteeringWheel: the game state that measures a steering wheel's travel. The player pushes each
// pedal, turns the wheel to each side and to the centre, pressing Cross after each step; the
// extremes become the calibration the live pad read applies to a wheel's scan. The state runs only
// when the first pad sits on a USB port, so with console pads it ends as soon as it starts.
#pragma once

#include "System/Director/GameState.h"
#include "System/Input.h"

class CSteeringWheel : public CNormalState {
    DECLARE_GAMESTATE(CSteeringWheel, 0x16012002)
public:
    enum { TEST_NOTSTARTED = 0, TEST_LEFTPEDAL, TEST_RIGHTPEDAL, TEST_LEFTSTEER, TEST_RIGHTSTEER, TEST_CENTRE, TEST_DONE };
    enum { TEXT_X = 200, TITLE_Y = 200, INSTRUCTION_Y = 230, PROMPT_Y = 246, VALUE_Y = 270, TEXT_SIZE = 16 };

    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    void OnUpdate() override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    DWORD OnFinish() override;
    void OnInput() override {}
    void OnRender3D(CBasicRenderer*) override {}
    void OnFocusLost(DWORD) override {}
    void OnFocusState(DWORD, DWORD) override {}
    DWORD OnMenuCommand(DWORD, CMenu*, int) override { return 1; }

    // Applies the calibration to a wheel's live scan.
    static void ApplyCalibration(_tagJOYPADSCAN* pScan);

    u32 BackgroundColour;
    u32 CurrentTest;
    _tagJOYPADSCAN Wheel;
    char sLeftPedal[TEXT_SIZE];
    char sRightPedal[TEXT_SIZE];
    char sLeftSteer[TEXT_SIZE];
    char sRightSteer[TEXT_SIZE];
    char sCentrePoint[TEXT_SIZE];

    static float fLeftPedalCalib;
    static float fRightPedalCalib;
    static float fLeftSteeringCalib;
    static float fRightSteeringCalib;
    static float fCentrePointCalib;
};
