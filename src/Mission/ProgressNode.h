// CProgressNode: a checkpoint run. Enabled, it starts the stunt's countdown (or adds its time to a
// running one), switches its checkpoint markers on and watches a trigger volume; the player's car
// reaching the volume is success. A countdown that runs out first fails the stunt as too slow, but
// only while the player has checkpoints switched on.
#pragma once

#include "Mission/MissionNode.h"

class CProgressNode : public CMissionNode {
    DECLARE_CREATECLASS(CProgressNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum { PROGRESS_PAUSE_ON_ARRIVAL = 1 };
    enum : DWORD { MSG_CHECKPOINTON = 131, MSG_CHECKPOINTOFF = 132 };
    enum { FAIL_TOO_SLOW = 2 };

    int m_iTimeLimit = 0; // whole seconds
    float m_fCountdownHeight = 0.0f;
    HOBJECT m_hTarget = nullptr;
    HOBJECT m_hCheckpoint1 = nullptr;
    HOBJECT m_hCheckpoint2 = nullptr;
    int m_iFlags = 0;

private:
    void SwitchCheckpoints(DWORD dwMessage);
    void UnlinkTarget();
};
