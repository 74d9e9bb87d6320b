// Nodes that change what the player sees or send commands: CTextBoxNode shows one line of text for a
// time, CRenderZone changes the level's visible zones, CAIPathControl and CPadControlNode send one
// command to a mission input stream. All but the text node act inside the enable request.
#pragma once

#include "Mission/MissionNode.h"

class CTextBoxNode : public CMissionNode {
    DECLARE_CREATECLASS(CTextBoxNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override { return 1; }
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override { m_iCounter = 0; }
    void OnReadProperties(IPropStreamIn* pStream) override;

    // "pTimer" in frames (0: until disabled) and "pText"; a record without them shows string 0
    // until the node is disabled.
    int m_iTimer = 0;
    int m_iCounter = 0;
    int m_iString = 0;
};

class CRenderZone : public CMissionNode {
    DECLARE_CREATECLASS(CRenderZone)

public:
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iAddZones = 0;
    int m_iRemoveZones = 0;
};

class CAIPathControl : public CMissionNode {
    DECLARE_CREATECLASS(CAIPathControl)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iCommand = 0;
    int m_iStreamRef = -1;
    BOOL m_bActivated = 0;

private:
    // Set while the node reports (not stored): every enable repeats the success output, so a
    // success wire that leads back to the node would otherwise report again without end.
    BOOL m_bReporting = 0;
};

// As CAIPathControl; its stored state is the activation word alone, without the base record.
class CPadControlNode : public CAIPathControl {
    DECLARE_CREATECLASS(CPadControlNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
};
