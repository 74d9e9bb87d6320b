/*
 * Measures a wheel's travel one test at a time and scales later scans by it. CurrentTest steps
 * through the tests, and OnUpdate records raw extremes in the static calibration fields. OnFinish
 * then replaces the four extremes by multipliers, while the centre stays an offset.
 * ApplyCalibration expects the multipliers, not the raw extremes.
 */
#include "System/SteeringWheel.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "System/FontManager.h"
#include "System/System.h"
#include "System/SystemUtilities.h"

IMPLEMENT_GAMESTATE(CSteeringWheel)

float CSteeringWheel::fLeftPedalCalib = 1.0f;
// A factor of 1 and a centre of 0 leave a scan within -1..1 unchanged until a calibration is made.
float CSteeringWheel::fRightPedalCalib = 1.0f;
float CSteeringWheel::fLeftSteeringCalib = 1.0f;
float CSteeringWheel::fRightSteeringCalib = 1.0f;
float CSteeringWheel::fCentrePointCalib = 0.0f;

namespace {

constexpr u32 defaultBackgroundColour_g = 0;

struct TestText {
    const char* pszTitle;
    const char* pszInstruction;
};
// Indexed by CurrentTest, so the order must match the TEST_ values; there is no entry for
// TEST_DONE.
constexpr TestText kTests[] = {
    {"Not Started", "Press Cross"},
    {"Left Pedal", "Press The Left Pedal As Far As You Can"},
    {"Right Pedal", "Press The Right Pedal As Far As You Can"},
    {"Left Steering", "Steer The Wheel As Far Left As You Can"},
    {"Right Steering", "Steer The Wheel As Far Right As You Can"},
    {"Centre Point", "Move The Wheel To The Centre Point"},
};

void DrawText(int x, int y, const char* pszText) {
    ::DrawText(CPoint(x, y), pszText);
}

// fSign is the sign expected of the extreme, which makes the factor positive: a left extreme of
// -0.8 with -1 gives 1.25. An extreme still at 0 gives 1, avoiding a division by zero.
float Factor(float fExtreme, float fSign) { return fExtreme == 0.0f ? 1.0f : fSign / fExtreme; }

} // namespace

DWORD CSteeringWheel::OnInitialise(void*, DWORD) {
    // The extremes must start from 0, since the tests replace them only by values further out.
    fLeftPedalCalib = fRightPedalCalib = fLeftSteeringCalib = fRightSteeringCalib = fCentrePointCalib = 0.0f;
    BackgroundColour = defaultBackgroundColour_g;
    CurrentTest = TEST_NOTSTARTED;
    std::memset(&Wheel, 0, sizeof Wheel);
    for (char* s : {sLeftPedal, sRightPedal, sLeftSteer, sRightSteer, sCentrePoint}) std::strcpy(s, " ");
    GAMEPAD_INFO info{};
    if (!g_IGamepad || !g_IGamepad->GetPortSettings(GAMEPAD1, &info) || info.portType != EPortType_USB) return 0;
    return 1;
}

void CSteeringWheel::OnUpdate() {
    float* pValue = nullptr;
    char* pText = nullptr;
    if (CurrentTest >= TEST_LEFTPEDAL && CurrentTest <= TEST_CENTRE) {
        GetInput()->ReadPadData(&Wheel, PST_PAD1, 0);
        switch (CurrentTest) {
        case TEST_LEFTPEDAL:
            // Keeps the furthest value seen, so letting go before pressing Cross loses nothing.
            if (Wheel.fAnalogueLeftY > fLeftPedalCalib) fLeftPedalCalib = Wheel.fAnalogueLeftY;
            pValue = &fLeftPedalCalib, pText = sLeftPedal;
            break;
        case TEST_RIGHTPEDAL:
            if (Wheel.fAnalogueLeftY < fRightPedalCalib) fRightPedalCalib = Wheel.fAnalogueLeftY;
            pValue = &fRightPedalCalib, pText = sRightPedal;
            break;
        case TEST_LEFTSTEER:
            if (Wheel.fAnalogueLeftX < fLeftSteeringCalib) fLeftSteeringCalib = Wheel.fAnalogueLeftX;
            pValue = &fLeftSteeringCalib, pText = sLeftSteer;
            break;
        case TEST_RIGHTSTEER:
            if (Wheel.fAnalogueLeftX > fRightSteeringCalib) fRightSteeringCalib = Wheel.fAnalogueLeftX;
            pValue = &fRightSteeringCalib, pText = sRightSteer;
            break;
        default:
            // Follows the current position instead of an extreme: the last reading before the test
            // ends is the one kept.
            fCentrePointCalib = Wheel.fAnalogueLeftX;
            pValue = &fCentrePointCalib, pText = sCentrePoint;
            break;
        }
        // Bounded to the text's 16 bytes whatever the value.
        std::snprintf(pText, TEXT_SIZE, "%f", static_cast<double>(*pValue));
    } else if (CurrentTest >= TEST_DONE) {
        g_bRemoveGameState = 1;
    }
    // Comes after the measurement, so the reading of the frame in which Cross is pressed still
    // counts. A press while the finished state awaits removal raises CurrentTest past TEST_DONE,
    // hence the >= tests.
    if (GetMenuInput(PST_PAD1) == MENU_SELECT) ++CurrentTest;
}

void CSteeringWheel::OnRender2D(CBasicRenderer*) {
    // Keeps the index inside kTests if a frame is drawn between the last press and the removal.
    if (CurrentTest >= TEST_DONE) return;
    DrawText(TEXT_X, TITLE_Y, kTests[CurrentTest].pszTitle);
    DrawText(TEXT_X, INSTRUCTION_Y, kTests[CurrentTest].pszInstruction);
    if (CurrentTest == TEST_NOTSTARTED) return;
    const char* const texts[] = {sLeftPedal, sRightPedal, sLeftSteer, sRightSteer, sCentrePoint};
    DrawText(TEXT_X, PROMPT_Y, "Press Cross When Done");
    // The first test has no value text, so the index is one lower than CurrentTest.
    DrawText(TEXT_X, VALUE_Y, texts[CurrentTest - 1]);
}

DWORD CSteeringWheel::OnFinish() {
    fLeftPedalCalib = Factor(fLeftPedalCalib, 1.0f);
    fRightPedalCalib = Factor(fRightPedalCalib, -1.0f);
    fLeftSteeringCalib = Factor(fLeftSteeringCalib, -1.0f);
    fRightSteeringCalib = Factor(fRightSteeringCalib, 1.0f);
    return 0;
}

void CSteeringWheel::ApplyCalibration(_tagJOYPADSCAN* s) {
    // The centre is taken off first, because the sign of what remains decides between the left and
    // right factors. With centre 0 and a left factor of 1.25, -0.4 becomes -0.5 and -0.9 is held
    // at -1.
    s->fAnalogueLeftX -= fCentrePointCalib;
    if (s->fAnalogueLeftX < 0.0f) {
        s->fAnalogueLeftX *= fLeftSteeringCalib;
        if (s->fAnalogueLeftX < -1.0f) s->fAnalogueLeftX = -1.0f;
    } else if (s->fAnalogueLeftX > 0.0f) {
        s->fAnalogueLeftX *= fRightSteeringCalib;
        if (s->fAnalogueLeftX > 1.0f) s->fAnalogueLeftX = 1.0f;
    }
    if (s->fAnalogueRightY < 0.0f) {
        s->fAnalogueRightY *= fRightPedalCalib;
        if (s->fAnalogueRightY < -1.0f) s->fAnalogueRightY = -1.0f;
    } else if (s->fAnalogueRightY > 0.0f) {
        s->fAnalogueRightY *= fLeftPedalCalib;
        if (s->fAnalogueRightY > 1.0f) s->fAnalogueRightY = 1.0f;
    }
}
