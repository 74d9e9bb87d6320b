// CMissionNode: a logic node of a mission. Messages 64 and 65 switch it on and off (the node may
// refuse); it reads its settings from property records and reports success or failure to the
// mission, which follows the node's wires.
#pragma once

#include "Mission/CmdTarget.h"

class IPropStreamIn;
class IPropStreamOut;

class CMissionNode : public CCmdTarget {
    DECLARE_CREATECLASS(CMissionNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    virtual BOOL OnEnable(_tagMESSAGE* pMessage) { return 1; }
    virtual BOOL OnDisable(_tagMESSAGE* pMessage) { return 1; }
    virtual void OnStuntOver(unsigned bSuccess) {}
    virtual void OnUpdate(_tagMESSAGE* pMessage) {}
    virtual void OnInitialUpdate() {}
    virtual void OnPathComplete(void* pPath) {}
    virtual void OnSwitchTargets(HOBJECT hTarget) {}
    virtual void OnReadProperties(IPropStreamIn* pStream) {}
    virtual void OnWriteProperties(IPropStreamOut* pStream) {}

    void SendSuccessMsg();
    void SendFailedMsg();
    void SendSpecificMsg(unsigned n);

protected:
    // For the census: an enabling the node acted on at once, though it does not stay on. An
    // enabling it agrees to is counted when the node is marked enabled; one it refuses, never.
    void NoteActedOnEnable() const;
};
