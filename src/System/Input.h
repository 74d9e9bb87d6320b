// CInput: the pad service. It brings the pad devices up, advances them once per game frame (and
// every input stream after them, so all streams of a frame see the same pad), turns the first
// pad into a _tagJOYPADSCAN or a menu input word with auto-repeat, and holds the replay switch
// that gates every input stream. A request to change the switch waits for the next frame, so
// every stream of one frame sees one value. The class holds no data: all state is file-level.
#pragma once

#include "Mission/Base.h"
#include "System/Gamepad.h"

// One pad sample: what drives every car and menu, and what recordings store (quantised).
struct _tagJOYPADSCAN {
    float fAnalogueLeftX;  // -1 (left) .. +1 (right), after the dead zone
    float fAnalogueLeftY;
    float fAnalogueRightX;
    float fAnalogueRightY;
    u8 bSelect; // 1 only on the frame the button went down
    u8 bStart;
    u8 iL1, iL2, iR1, iR2; // pressures 0 .. 255
    u8 iLeft, iRight, iUp, iDown;
    u8 iTriangle, iCircle, iCross, iSquare;
};
static_assert(sizeof(_tagJOYPADSCAN) == 32, "a scan is 32 bytes");

enum PADSCANTYPE { PST_EMPTY = 0, PST_PAD1 = 1 };

// The menu input word.
enum : unsigned {
    MENU_SELECT = 0x001,    // cross
    MENU_CANCEL = 0x002,    // triangle
    MENU_RESERVED1 = 0x004, // square
    MENU_RESERVED2 = 0x008, // circle
    MENU_UP = 0x010,
    MENU_DOWN = 0x020,
    MENU_PREVIOUS = 0x040, // left
    MENU_NEXT = 0x080,     // right
    MENU_START = 0x100,
};

class CInput : public CBase {
    DECLARE_RUNTIMECLASS(CInput)
public:
    // Frames of the first auto-repeat of a held menu button.
    enum { MENU_REPEAT_DELAY = 30 };

    CInput() = default;
    ~CInput() override;
    void Dump() override {}
    BOOL AssertValid() const override { return 1; }
    CClassInfo* GetClassInfo() const override { return nullptr; }

    void Initialize();
    void Shutdown();
    void FrameUpdate();
    void ReadPadData(_tagJOYPADSCAN* pScan, PADSCANTYPE type, unsigned int uUnused);
    BOOL IsPresent(PADSCANTYPE type) const;
    BOOL IsAnalogue(PADSCANTYPE type) const;
    static int MergePadScans(_tagJOYPADSCAN* pOut, _tagJOYPADSCAN* pA, _tagJOYPADSCAN* pB);
};

// Returns the switch's current value; the request takes effect at the next FrameUpdate.
unsigned int EnableReplays(unsigned int bEnable);
unsigned int ReplaysEnabled();
void UpdateReplays();

// 1 for a pad the game can use (a DualShock 2 in pressure mode, a wheel), 0 for none, -1 for any
// other kind.
int IsValidPad(PADSTATE& state);
// The usable USB pad and console pad of the id, each 0 when not usable.
void ControllerDecide(GAMEPAD_ID id, IGamepad** ppConsole, IGamepad** ppUSB);
void NewPadRead(_tagJOYPADSCAN* pScan, GAMEPAD_ID id);
// An axis after the dead zone of 0.2, scaled by 1.25 back to the full range.
float ApplyDeadZone(float v);
// A stick byte (-128 .. 127) as an axis: v / 128 through the dead zone.
float StickToAxis(s8 iStick);

CInput* GetInput();

BOOL IsMenuButtonPressed(IGamepad* pPad, GAMEPAD_BUTTON button);
unsigned GetMenuInput(PADSCANTYPE type);
void DumpReqState(int);
void DumpState(int);
// Tests: the auto-repeat counters and the replay switch back to their start.
void ResetInputState();
