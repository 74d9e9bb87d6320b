// CTriggerNode: fires once when the actor it watches reports a chosen event: the player's car (type
// 1) or a second actor (type 3) touching a trigger volume, an AI car reaching (2) or missing (4)
// its path, an animation stopping (5). It watches by linking itself in front of the actor's handle
// and passes every message on, so the actor's other watchers still see it.
#pragma once

#include "Mission/MissionNode.h"

class CTriggerNode : public CMissionNode {
    DECLARE_CREATECLASS(CTriggerNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    enum {
        TRIGGER_PLAYER_CONTACT = 1,
        TRIGGER_WAYPOINT = 2,
        TRIGGER_SECOND_TARGET = 3,
        TRIGGER_PATH_FAILED = 4,
        TRIGGER_ANIMATION_STOPPED = 5,
    };

    int m_iType = TRIGGER_PLAYER_CONTACT;
    HOBJECT m_hTarget = nullptr;
    // Only type 3 reads it; a record without "pSecondTarget" leaves it null, which no contact names.
    HOBJECT m_hSecondTarget = nullptr;

private:
    bool Fires(const _tagMESSAGE* pMessage) const;
};
