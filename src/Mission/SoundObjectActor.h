// SoundObjectActor: plays a mission sound at its own place or following another object, looping
// until switched off (132) or once. It is started once (131, or at the start with "pFlags" bit 0).
// The sound reads its position and velocity from the actor, so the actor never lets a sound of
// its own outlive it: the looping one is deleted with it, a one-shot still playing is stopped.
#pragma once

#include "Mission/BaseObject.h"
#include "Mission/PropStreamIn.h"
#include "system/Maths.h"

class SoundObj3D;

class SoundObjectActor : public CBaseObject {
    DECLARE_CREATECLASS(SoundObjectActor)

public:
    enum : DWORD { MSG_ACTIVATE = 131, MSG_DEACTIVATE = 132 };
    enum { SOFLAG_START_AT_ONCE = 1 };

    ~SoundObjectActor() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    void OnTrailerBegin() override;

    BOOL m_bEnabled = 0;
    BOOL m_bSpent = 0;
    _tagAUDIOCLIP m_AudioClip{};
    MAv3 m_v3PositionOffset = MAv3(0.0f, 0.0f, 0.0f);
    HOBJECT m_hPositionTarget = nullptr;
    int m_iFlags = 0;
    SoundObj3D* m_pSoundObj = nullptr; // the looping sound
    SoundObj3D* m_pOneShot = nullptr;  // the last one-shot, which deletes itself when played
    MAv3 m_v3LastSoundPos = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_v3SoundPos = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_v3SoundVel = MAv3(0.0f, 0.0f, 0.0f);

private:
    void OnInitialUpdate();
    void OnUpdate();
    void Start();
    void Stop();
    void LetGoOfSounds();
    bool Loops() const;
};
