// Small staging nodes and one inert actor class:
//   CAutoRenderZones      swaps the level's visible zones as the player drives between two volumes;
//   CollisionWatchNode    waits, once per mission, for an object to be touched;
//   CTrailerClipEndNode   ends the trailer clip being recorded;
//   CActorSetControlNode  switches sets of actors off and on;
//   CharacterControlNode  tells a character to change its action;
//   HardCodedActor        an actor with a type and no behaviour of its own.
// A watcher whose volume or target is missing stays inert: it never links to a null handle.
#pragma once

#include "Mission/BaseObject.h"
#include "Mission/MissionNode.h"

class CAutoRenderZones : public CMissionNode {
    DECLARE_CREATECLASS(CAutoRenderZones)

public:
    enum { STATUS_OFF = 0, STATUS_FIRST = 1, STATUS_SECOND = 2 };

    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_Status = STATUS_OFF;
    HOBJECT m_hTarget = nullptr; // the volume now linked
    HOBJECT m_hFirstVolume = nullptr, m_hSecondVolume = nullptr;
    int m_iFirstZoneAdd = 0, m_iFirstZoneRemove = 0;
    int m_iSecondZoneAdd = 0, m_iSecondZoneRemove = 0;

private:
    void ApplyFirstChange();
    void ApplySecondChange();
    void Apply(int iStatus, HOBJECT hNext, int iAdd, int iRemove);
    void Unlink();
};

class CollisionWatchNode : public CMissionNode {
    DECLARE_CREATECLASS(CollisionWatchNode)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    BOOL OnDisable(_tagMESSAGE* pMessage) override;
    void OnStuntOver(unsigned bSuccess) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    BOOL m_bLinked = 0;
    BOOL m_bActivated = 0;
    HOBJECT m_hWatchObject = nullptr;
    HOBJECT m_hWatchCollision = nullptr; // null: any object
};

class CTrailerClipEndNode : public CMissionNode {
    DECLARE_CREATECLASS(CTrailerClipEndNode)

public:
    BOOL OnSerialise(ISerialise& s) override;
    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iTrailerClip = -1; // -1: whichever clip is being recorded
};

class CActorSetControlNode : public CMissionNode {
    DECLARE_CREATECLASS(CActorSetControlNode)

public:
    enum { ALL_ACTORS = -2 };

    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnUpdate(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_nActivateSet = -1;
    int m_nDeactivateSet = -1;
    int m_iTimer = 0; // frames; never reloaded, so a later enable succeeds at once
};

class CharacterControlNode : public CMissionNode {
    DECLARE_CREATECLASS(CharacterControlNode)

public:
    enum : DWORD { MSG_CHANGEACTION = 512 };

    BOOL OnEnable(_tagMESSAGE* pMessage) override;
    void OnReadProperties(IPropStreamIn* pStream) override;

    int m_iAction = 0; // an e_Action
    int m_iMessage = 0;
    BOOL m_bEnabled = 0;
    HOBJECT m_hTarget = nullptr;
};

class HardCodedActor : public CBaseObject {
    DECLARE_CREATECLASS(HardCodedActor)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    // No record gives it a prop, so it draws nothing: the type is all a mission sets.
    int m_iType = 0;
    BOOL m_bEnabled = 0;
    BOOL m_bSpent = 0;
    const u8* m_pContextData = nullptr; // 16 bytes into the creation data; null without any
};
