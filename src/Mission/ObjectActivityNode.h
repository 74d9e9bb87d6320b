// ObjectActivityNode: when enabled, sends one of a fixed set of commands to actors (start an
// animated car, wake a body, switch a siren...): first to its "pTargetActor", then to each actor
// its creation data lists. Once only, unless bit 0 of "pFlags" makes it repeatable.
#pragma once

#include "Mission/MissionNode.h"

class ObjectActivityNode : public CMissionNode {
    DECLARE_CREATECLASS(ObjectActivityNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnInitialUpdate() override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iActivity = 0;
    BOOL m_bEnabled = 0;
    HOBJECT m_hTarget = nullptr;
    int m_iFlags = 0;
    int m_iNumTargets = 0;
    HOBJECT* m_lpTargets = nullptr; // game heap: the handles, then the actor indexes they come from

private:
    // The creation data as the mission lays it out: its byte count in the word before it, then
    // {i32 n, n actor indexes}.
    void OnCreate(const u8* pData);
    void Send(DWORD dwMessage, void* pParam, DWORD dwParam);
};
