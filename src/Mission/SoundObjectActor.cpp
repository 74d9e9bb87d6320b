/*
 * Runs a mission sound from the messages sent to its actor. The initial update fixes the starting
 * position and maps the clip's bank, activation creates the sound, and each update moves it when
 * there is a target to follow. The sound holds the addresses of m_v3SoundPos and m_v3SoundVel, so
 * writing those members is enough to move it, and the sounds must be let go before the actor's
 * storage is.
 */
#include "Mission/SoundObjectActor.h"

#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Sound/ee/Sound.h"
#include "SoundObj/SoundObj.h"
#include "System/SerialiseFields.h"

IMPLEMENT_CREATECLASS(SoundObjectActor, "CBaseObject", 0)

namespace {

// Whether p is still a live sound that reads this position: a one-shot that has played is gone,
// and its storage may already hold another sound.
bool Follows(SoundObj3D* p, const MAv3* pPos) {
    // The registry is asked before pos is read, because p may point to storage already freed.
    return p && SoundObjBase::registered(p) && p->pos == pPos;
}

} // namespace

SoundObjectActor::~SoundObjectActor() { LetGoOfSounds(); }

DWORD SoundObjectActor::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_READPROPERTIES:
        if (auto* pStream = static_cast<IPropStreamIn*>(pMessage->pParam)) {
            pStream->ReadPropAudioClip("pSound", m_AudioClip);
            pStream->ReadPropVector("pPositionOffset", m_v3PositionOffset);
            pStream->ReadPropActorRef("pPositionTarget", m_hPositionTarget);
            pStream->ReadPropInt("pFlags", m_iFlags);
        }
        break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE: OnUpdate(); break;
    case MSG_ACTIVATE:
        if (!m_bSpent) {
            m_bSpent = 1;
            m_bEnabled = 1;
            Start();
        }
        break;
    case MSG_DEACTIVATE: Stop(); break;
    case MSG_DESTROY:
        if (m_bEnabled) ::SendMessage(m_hThisObject, MSG_DEACTIVATE);
        LetGoOfSounds();
        break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void SoundObjectActor::OnInitialUpdate() {
    m_v3SoundPos = GetObjectPosition(m_hThisObject);
    m_v3LastSoundPos = m_v3SoundPos;
    m_v3SoundVel = MAv3(0.0f, 0.0f, 0.0f);
    // The mapped index must be in place before the activation below: Start plays nothing for a
    // negative bank.
    m_AudioClip.bankIndex = CMission::GetInstance()->MapSoundBank(m_AudioClip.bankIndex);
    if (m_iFlags & SOFLAG_START_AT_ONCE) ::SendMessage(m_hThisObject, MSG_ACTIVATE);
}

void SoundObjectActor::OnUpdate() {
    if (!m_hPositionTarget) return;
    MAm4 target = MAm4::CreateIdentity();
    GetObjectOrientation(m_hPositionTarget, &target);
    const MAv3 at = GetObjectPosition(m_hPositionTarget);
    const MAv3& o = m_v3PositionOffset;
    // The offset is measured along the target's axes, so it turns with it: an unturned target at
    // (10, 0, 0) and an offset of (0, 2, 0) give (10, 2, 0).
    const MAv3 position = at + MAv3(target[0]) * o[0] + MAv3(target[1]) * o[1] + MAv3(target[2]) * o[2];
    // Displacement per update becomes velocity per second at 50 updates a second: a step of 0.2
    // gives 10.
    m_v3SoundVel = (position - m_v3LastSoundPos) * 50.0f;
    m_v3LastSoundPos = position;
    m_v3SoundPos = position;
}

bool SoundObjectActor::Loops() const {
    Sound* pSound = SoundObjBase::snd();
    return pSound && pSound->sample_query_loop(m_AudioClip.bankIndex, m_AudioClip.sampleIndex);
}

void SoundObjectActor::Start() {
    // A clip whose bank the mission did not load has nothing to play.
    if (m_AudioClip.bankIndex < 0) return;
    SoundHack hold;
    auto* pSound = new SoundObj3D(m_AudioClip.bankIndex, m_AudioClip.sampleIndex, &m_v3SoundPos, &m_v3SoundVel, false,
                                  1.0f, 1.0f, false);
    if (Loops()) {
        m_pSoundObj = pSound;
        return;
    }
    // From here the one-shot frees itself, so m_pOneShot may go stale and must pass Follows before
    // use.
    pSound->set_self_delete();
    m_pOneShot = pSound;
}

void SoundObjectActor::Stop() {
    if (!m_bEnabled) return;
    // Only the looping sound is cut off; a one-shot is left to play out.
    if (Follows(m_pSoundObj, &m_v3SoundPos)) delete m_pSoundObj;
    m_pSoundObj = nullptr;
    m_bEnabled = 0;
}

// Runs for both the destroy message and the destructor; the pointers nulled the first time make
// the second run harmless.
void SoundObjectActor::LetGoOfSounds() {
    for (SoundObj3D** pp : {&m_pSoundObj, &m_pOneShot}) {
        if (Follows(*pp, &m_v3SoundPos)) delete *pp;
        *pp = nullptr;
    }
}

void SoundObjectActor::OnTrailerBegin() {
    // A one-shot is not started again for a trailer.
    if (!m_bEnabled || !Loops()) return;
    // At most one looping sound per actor: the one still held goes first.
    if (Follows(m_pSoundObj, &m_v3SoundPos)) delete m_pSoundObj;
    m_pSoundObj = nullptr;
    Start();
}

BOOL SoundObjectActor::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    SerialiseBOOL(s, m_bEnabled);
    SerialiseBOOL(s, m_bSpent);
    Serialise(s, m_v3LastSoundPos);
    Serialise(s, m_v3SoundPos);
    Serialise(s, m_v3SoundVel);
    return 1;
}
