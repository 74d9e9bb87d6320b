/*
 * Six mission classes that change staging or watch another object. CAutoRenderZones and
 * CollisionWatchNode link themselves to an object and then also receive the messages addressed to
 * it, so their MessageHandler first compares hTarget with the linked handle, lets the object
 * answer through DeferMessage and only then reacts. A link has to be dropped when the object dies,
 * when the node dies and when the node is done, and each path keeps the status fields in step with
 * it. The remaining nodes do their work inside OnEnable, CActorSetControlNode optionally reporting
 * success some frames later. HardCodedActor merely stores what its messages bring.
 */
#include "Mission/ZoneNodes.h"

#include "Game/Career.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropStreamIn.h"
#include "System/SerialiseFields.h"
#include "System/System.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CAutoRenderZones, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CollisionWatchNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CTrailerClipEndNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CActorSetControlNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CharacterControlNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(HardCodedActor, "CBaseObject", 0)

// ---- CAutoRenderZones ---------------------------------------------------------------------------

DWORD CAutoRenderZones::MessageHandler(_tagMESSAGE* m) {
    // The null test matters: with nothing linked, a message whose hTarget is null would otherwise
    // match m_hTarget.
    if (m_hTarget && m->hTarget == m_hTarget) {
        // A copy, because m_hTarget is cleared before UnlinkAndPassOn needs the handle.
        const HOBJECT hVolume = m_hTarget;
        if (m->dwMessageID == MSG_DESTROY) {
            // Off, not waiting: a later enable checks both volumes again and refuses while one is
            // gone.
            m_Status = STATUS_OFF;
            m_hTarget = nullptr;
            return UnlinkAndPassOn(hVolume, this, m);
        }
        // The volume hears every contact once; only the player's changes the zones.
        const DWORD dwResult = DeferMessage(m);
        // One contact makes one swap. ApplyFirstChange moves the status to STATUS_SECOND, so
        // without the else the same contact would undo it at once.
        if (IsContactWith(m, CMission::GetInstance()->GetPlayer())) {
            if (m_Status == STATUS_FIRST) ApplyFirstChange();
            else if (m_Status == STATUS_SECOND) ApplySecondChange();
        }
        return dwResult;
    }
    switch (m->dwMessageID) {
    case MSG_INITIALUPDATE:
        // The node switches itself on at the start of the mission.
        SendMessage(m_hThisObject, MSG_ENABLE);
        // Returns here, so the base handler does not see this message.
        return 0;
    case MSG_DESTROY: Unlink(); break;
    default: break;
    }
    return CMissionNode::MessageHandler(m);
}

// Leaves m_Status alone; callers set it. Harmless when nothing is linked.
void CAutoRenderZones::Unlink() {
    if (m_hTarget) UnlinkObject(m_hTarget, this);
    m_hTarget = nullptr;
}

// Moves the link to hNext and changes the zone mask. Unlink comes first because it works on the
// old m_hTarget. Removed bits are cleared before added ones are set, so a zone named in both stays
// visible: mask 6 with add 1 and remove 4 becomes 2, then 3.
void CAutoRenderZones::Apply(int iStatus, HOBJECT hNext, int iAdd, int iRemove) {
    Unlink();
    m_Status = iStatus;
    m_hTarget = hNext;
    LinkObject(m_hTarget, this);
    // Without a system the link and status still move on; only the zone mask is left out.
    if (!g_pSystem) return;
    CLevel& level = g_pSystem->m_GameWorld;
    level.SetVisibleZones((level.GetVisibleZones() & ~static_cast<unsigned>(iRemove)) | static_cast<unsigned>(iAdd));
}

// STATUS_SECOND means waiting at the second volume, with the first change in force.
void CAutoRenderZones::ApplyFirstChange() { Apply(STATUS_SECOND, m_hSecondVolume, m_iFirstZoneAdd, m_iFirstZoneRemove); }

void CAutoRenderZones::ApplySecondChange() { Apply(STATUS_FIRST, m_hFirstVolume, m_iSecondZoneAdd, m_iSecondZoneRemove); }

BOOL CAutoRenderZones::OnEnable(_tagMESSAGE*) {
    if (m_Status != STATUS_OFF) return 0;
    // Without both volumes the swap could never come back: the node stays off and the zones as
    // they are.
    if (!GetLiveHandle(m_hFirstVolume) || !GetLiveHandle(m_hSecondVolume)) return 0;
    // The first change is made on enabling, without any contact, so the node begins by waiting at
    // the second volume.
    ApplyFirstChange();
    return 1;
}

BOOL CAutoRenderZones::OnDisable(_tagMESSAGE*) {
    if (m_Status == STATUS_OFF) return 0;
    // The zones stay as the last change left them; the next enable starts with the first change
    // again.
    Unlink();
    m_Status = STATUS_OFF;
    return 1;
}

BOOL CAutoRenderZones::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // Status goes through a local, so on reading, m_Status and m_hTarget still describe the
    // present link until Apply or Unlink drops it.
    s32 status = m_Status;
    Serialise(s, status);
    if (!s.IsReading()) return 1;
    // Re-applying the change that led to the stored status links the right volume again.
    if (status == STATUS_FIRST && m_hFirstVolume && m_hSecondVolume) ApplySecondChange();
    else if (status == STATUS_SECOND && m_hFirstVolume && m_hSecondVolume) ApplyFirstChange();
    else {
        // Reached for a stored STATUS_OFF and for a missing volume alike.
        Unlink();
        m_Status = STATUS_OFF;
    }
    return 1;
}

void CAutoRenderZones::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) {
        pStream->ReadPropActorRef("pFirstVolume", m_hFirstVolume);
        pStream->ReadPropActorRef("pSecondVolume", m_hSecondVolume);
        pStream->ReadPropInt("pFirstZonesAdd", m_iFirstZoneAdd);
        pStream->ReadPropInt("pFirstZonesRemove", m_iFirstZoneRemove);
    }
    // The second change undoes the first.
    m_iSecondZoneAdd = m_iFirstZoneRemove;
    // With pFirstZonesAdd 1 and pFirstZonesRemove 4, mask 6 becomes 3 at the first change; the
    // second then adds 4 and removes 1, giving 6 again.
    m_iSecondZoneRemove = m_iFirstZoneAdd;
}

// ---- CollisionWatchNode -------------------------------------------------------------------------

DWORD CollisionWatchNode::MessageHandler(_tagMESSAGE* m) {
    // m_hWatchObject keeps its value after unlinking, so m_bLinked alone tells whether the link
    // exists.
    if (m_bLinked && m->hTarget == m_hWatchObject) {
        if (m->dwMessageID == MSG_DESTROY) {
            // The object's end reports neither success nor failure, and m_bActivated stays set, so
            // the node cannot be enabled again.
            m_bLinked = 0;
            UnlinkAndPassOn(m_hWatchObject, this, m);
            return 0;
        }
        const DWORD dwResult = DeferMessage(m);
        const bool bHit = m->dwMessageID == MSG_CONTACT && (!m_hWatchCollision || IsContactWith(m, m_hWatchCollision));
        if (bHit) {
            SendSuccessMsg();
            // Cleared before the node is disabled: OnDisable takes a node that is still linked as
            // a failure and would report one after the success.
            m_bLinked = 0;
            UnlinkObject(m_hWatchObject, this);
            DisableLogicNode(m_hThisObject);
        }
        return dwResult;
    }
    // The node itself is going: the watched object must not keep a link to it.
    if (m->dwMessageID == MSG_DESTROY && m_bLinked) {
        UnlinkObject(m_hWatchObject, this);
        m_bLinked = 0;
    }
    return CMissionNode::MessageHandler(m);
}

BOOL CollisionWatchNode::OnEnable(_tagMESSAGE*) {
    // m_bActivated is not reset by a hit, a disable or the end of the stunt, which limits the node
    // to one watch.
    if (m_bLinked || m_bActivated) return 0;
    // Nothing to watch: the node stays off and reports nothing.
    if (!GetLiveHandle(m_hWatchObject)) return 0;
    m_bActivated = m_bLinked = 1;
    LinkObject(m_hWatchObject, this);
    return 1;
}

BOOL CollisionWatchNode::OnDisable(_tagMESSAGE*) {
    // Only a disable during the watch is a failure; after a hit or the end of the stunt the link
    // is already gone.
    if (m_bLinked && m_bActivated) {
        UnlinkObject(m_hWatchObject, this);
        m_bLinked = 0;
        SendFailedMsg();
    }
    return 1;
}

// Ends the watch silently, sending neither message.
void CollisionWatchNode::OnStuntOver(unsigned) {
    if (!m_bLinked) return;
    UnlinkObject(m_hWatchObject, this);
    m_bLinked = 0;
}

BOOL CollisionWatchNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    // Kept because reading overwrites m_bLinked, while the real link is still the one made before.
    const BOOL bWasLinked = m_bLinked;
    SerialiseBOOL(s, m_bLinked);
    SerialiseBOOL(s, m_bActivated);
    if (!s.IsReading()) return 1;
    // Never linked twice, never to an object that is gone.
    if (bWasLinked) UnlinkObject(m_hWatchObject, this);
    if (m_bLinked && !GetLiveHandle(m_hWatchObject)) m_bLinked = 0;
    if (m_bLinked) LinkObject(m_hWatchObject, this);
    return 1;
}

void CollisionWatchNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropActorRef("pTargetActor", m_hWatchObject);
    pStream->ReadPropActorRef("pSecondActor", m_hWatchCollision);
}

// ---- CTrailerClipEndNode ------------------------------------------------------------------------

BOOL CTrailerClipEndNode::OnEnable(_tagMESSAGE*) {
    NoteActedOnEnable();
    CMission* pMission = CMission::GetInstance();
    // Success is sent below whether or not a clip was ended.
    if (!pMission->IsTrailer()) {
        if (m_iTrailerClip == -1) {
            pMission->EndTrailerClip();
        } else if (g_pSystem) {
            int iMission = 0;
            // Only the film number decides whether the clip is required; iMission just receives
            // the other result.
            const int iFilm = g_pSystem->GetFilmAndMissionNum(iMission);
            if (Career.IsClipRequired(static_cast<eFilms>(iFilm), m_iTrailerClip)) pMission->EndTrailerClip();
        }
    }
    SendSuccessMsg();
    return 0;
}

BOOL CTrailerClipEndNode::OnSerialise(ISerialise& s) {
    CCmdTarget::OnSerialise(s);
    return 1;
}

void CTrailerClipEndNode::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropInt("pTrailerClip", m_iTrailerClip);
}

// ---- CActorSetControlNode -----------------------------------------------------------------------

BOOL CActorSetControlNode::OnEnable(_tagMESSAGE*) {
    CMission* pMission = CMission::GetInstance();
    // Deactivation comes first, so an actor in both sets ends up active: ALL_ACTORS off and then
    // set 3 on leaves set 3 running.
    if (m_nDeactivateSet == ALL_ACTORS) pMission->DeactivateAllActors();
    else pMission->DeactivateActorSet(m_nDeactivateSet);
    if (m_nActivateSet == ALL_ACTORS) pMission->ActivateAllActors();
    else pMission->ActivateActorSet(m_nActivateSet);
    if (m_iTimer > 0) return 1;
    SendSuccessMsg();
    return 0;
}

void CActorSetControlNode::OnUpdate(_tagMESSAGE*) {
    // The test precedes the count, so a timer of 2 reaches 0 on the second update and succeeds on
    // the third.
    if (m_iTimer <= 0) {
        SendSuccessMsg();
        DisableLogicNode(m_hThisObject);
        return;
    }
    --m_iTimer;
}

void CActorSetControlNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropInt("pActivateSetID", m_nActivateSet);
    pStream->ReadPropInt("pDeactivateSetID", m_nDeactivateSet);
    float fSeconds = 0.0f;
    // 50 frames make a second, with fractions cut off: 1.5 s gives 75, and anything under 0.02 s
    // gives 0, which succeeds within the enable.
    if (pStream->ReadPropFloat("pPassThroughTime", fSeconds)) m_iTimer = static_cast<int>(fSeconds * 50.0f);
}

// ---- CharacterControlNode -----------------------------------------------------------------------

BOOL CharacterControlNode::OnEnable(_tagMESSAGE*) {
    // Nothing here clears m_bEnabled, so the action is sent at most once.
    if (m_bEnabled) return 0;
    m_bEnabled = 1;
    NoteActedOnEnable();
    // Any other m_iMessage sends nothing, though the enable still counts as acted on.
    if (m_hTarget && m_iMessage == 1) SendMessage(m_hTarget, MSG_CHANGEACTION, nullptr, static_cast<DWORD>(m_iAction));
    return 0;
}

void CharacterControlNode::OnReadProperties(IPropStreamIn* pStream) {
    if (!pStream) return;
    pStream->ReadPropEnum("pAction", m_iAction);
    pStream->ReadPropEnum("pMessage", m_iMessage);
    pStream->ReadPropActorRef("pCharacter", m_hTarget);
}

// ---- HardCodedActor -----------------------------------------------------------------------------

DWORD HardCodedActor::MessageHandler(_tagMESSAGE* m) {
    switch (m->dwMessageID) {
    case MSG_CREATE: {
        // The context starts 16 bytes in; shorter creation data has none.
        const auto* pCreate = static_cast<const _tagCREATESTRUCT*>(m->pParam);
        // Points into the creation data and copies nothing, so it is valid only as long as that
        // data is.
        m_pContextData = pCreate && pCreate->pContext && pCreate->uContext >= 16
                             ? static_cast<const u8*>(pCreate->pContext) + 16
                             : nullptr;
        break;
    }
    case MSG_READPROPERTIES:
        if (auto* pStream = static_cast<IPropStreamIn*>(m->pParam)) pStream->ReadPropEnum("pType", m_iType);
        break;
    case MSG_INITIALUPDATE:
        if (OBobject* pBody = ::GetPhysicsObject(m_hThisObject)) phObjectMakeStatic(pBody);
        AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
        break;
    case 131:
        // m_bSpent outlasts message 132, so after the first 131 another one cannot enable the
        // actor again.
        if (!m_bSpent) m_bSpent = m_bEnabled = 1;
        break;
    case 132: m_bEnabled = 0; break;
    default: break;
    }
    // Every message handled above goes on to the base class as well.
    return CBaseObject::MessageHandler(m);
}
