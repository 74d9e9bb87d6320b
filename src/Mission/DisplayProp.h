// DisplayProp: shows a prop of the mission's prop table as a display-only object, such as a
// guide marker that logic nodes switch on (131) and off (132). In expert mode only markers shown
// with a non-zero value appear; in a replay only those whose "pFlags" bit 0 asks for it.
#pragma once

#include "Mission/BaseObject.h"
#include "system/Maths.h"

class CProp;
class IPropStreamIn;

class DisplayProp : public CBaseObject {
    DECLARE_CREATECLASS(DisplayProp)

public:
    enum : DWORD { MSG_DRAW3D = 21, MSG_ACTIVATE = 131, MSG_DEACTIVATE = 132 };
    enum { DPFLAG_DRAW_IN_REPLAY = 1 };

    ~DisplayProp() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    // Whether message 21 draws the prop now.
    bool IsDrawn() const;

    int m_iPropIndex = -1;
    CProp* m_pProp = nullptr;
    int m_iVisible = 0; // 0 hidden, 1 shown, 2 shown also in expert mode
    int m_iFlags = 0;
    MAv3 m_v3Scale = MAv3(1.0f, 1.0f, 1.0f);

private:
    void OnInitialUpdate();
    void OnRender3D();
    void FreeProp();
};
