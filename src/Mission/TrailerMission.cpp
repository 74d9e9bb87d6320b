// The mission's side of trailer clips: recording a clip of a live stunt through the clip store,
// the object keys that name actors and nodes in snapshots, the mission's own snapshot state, and
// setting up a trailer mission's scene from a stored clip.
#include <cstring>

#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Trailer.h"
#include "Sound/ee/SoundAdmin.h"
#include "System/Serialise.h"
#include "System/System.h"
#include "hw/census.h"

namespace {

CTrailer& Store() { return GetTrailerStore(); }

const s32* ClipIndexes(const _tagTRAILER_CLIP* pClip) { return reinterpret_cast<const s32*>(pClip + 1); }

// 322: the clip a start node asked for is done (or will not be recorded).
enum : DWORD { MSG_CLIPRECORDING = 322, MSG_SPAWNWITHOUTSNAPSHOT = 323 };

// The reverb record when no sound administrator is up: on, room, 0.125, as it would set.
constexpr u32 kReverbOn = 1, kReverbRoom = 1;
constexpr float kReverbIntensity = 0.125f;

// Timer 20, chase key 8, four distances 16, zone mask 4, frame counters 8, sound settings 12.
constexpr unsigned kMissionStateSize = 20 + 8 + 16 + 4 + 8 + 12;

// One actor's or node's record: its header, its flags, then whatever state it writes. An object
// without state of its own (it does not answer) keeps its flags and whatever its base wrote: the
// record stands and the segment goes on.
void WriteSnapshotRecord(IStream* pStream, HOBJECT h, u32 uIdent, const u32 (&key)[2], u32 uFlags) {
    const unsigned uAt = pStream->GetPosition();
    _tagSNAPSHOT_OBJECT record{uIdent, 0, {key[0], key[1]}};
    pStream->Write(&record, sizeof record);
    pStream->Write(&uFlags, 4);
    SerialiseOut out(pStream);
    hw::census::Note("snapshot", GetClassName(h));
    SendMessage(h, MSG_SERIALISE, static_cast<ISerialise*>(&out), 0);
    record.uDataLength = pStream->GetPosition() - uAt - SNAPSHOT_HEADER_SIZE;
    PatchSnapshotHeader(pStream, uAt, &record);
}

} // namespace

// ---- Recording ----------------------------------------------------------------------------------

void CMission::BeginTrailerClip(HOBJECT hStartNode, int iClipID, float fT1, float fT2) {
    if (IsTrailer()) return;
    m_hTrailerStartNode = hStartNode;
    m_iPendingTrailerClip = iClipID;
    const float fFrames1 = fT1 > 0.0f ? fT1 * 50.0f : 0.0f, fFrames2 = fT2 > 0.0f ? fT2 * 50.0f : 0.0f;
    m_uMinTrailerFrame = CBase::GetGameFrame() + static_cast<u32>(fFrames1 < 4e9f ? fFrames1 : 4e9f);
    m_uMaxTrailerFrame = m_uMinTrailerFrame + static_cast<u32>(fFrames2 < 4e9f ? fFrames2 : 4e9f);
    m_bBeginTrailerClip = 1;
}

void CMission::EndTrailerClip() {
    if (IsTrailer()) return;
    m_bEndTrailerClip = 1;
}

// Clips begin, and end while the stunt runs, on odd game frames only, so every clip starts on the
// frame parity its cars' input was recorded on. A clip whose stunt has no end node for it ends
// when its window closes: a clip still recording when the stunt's trailer is saved would stop the
// whole save.
void CMission::UpdateTrailerClip() {
    if (IsTrailer() || !(CBase::GetGameFrame() & 1)) return;
    const bool bWindowClosed = Store().IsRecording() && CBase::GetGameFrame() >= Store().GetMaxEndFrame();
    if (m_bEndTrailerClip || bWindowClosed) {
        m_bEndTrailerClip = 0;
        EndRecordedClip(1);
        // The frames are the pending clip's when one is asked for on the same frame.
        if (!m_bBeginTrailerClip) {
            m_uMinTrailerFrame = m_uMaxTrailerFrame = 0;
            m_iPendingTrailerClip = -1;
        }
    }
    if (m_bBeginTrailerClip) {
        m_bBeginTrailerClip = 0;
        if (Store().BeginSnapshot(GetTrailerClip(m_iPendingTrailerClip), m_uMinTrailerFrame, m_uMaxTrailerFrame)) {
            m_hRecordingStartNode = m_hTrailerStartNode;
        } else if (m_hTrailerStartNode) {
            // Nothing records (another clip does, or no slot is free): the node passes now.
            SendMessage(m_hTrailerStartNode, MSG_CLIPRECORDING, nullptr, 0);
        }
    }
}

// The clip's start node hears that its clip is done; its success may ask for the next clip, which
// then begins on this same frame. At the stunt's end nothing more is asked for.
void CMission::EndRecordedClip(BOOL bTellStartNode) {
    const bool bRecording = Store().IsRecording() != 0;
    Store().EndSnapshot();
    const HOBJECT hStartNode = m_hRecordingStartNode;
    m_hRecordingStartNode = nullptr;
    if (bRecording && bTellStartNode && hStartNode) SendMessage(hStartNode, MSG_CLIPRECORDING, nullptr, 0);
}

BOOL CMission::WriteSnapshotObject(IStream* pStream, int iInstance) {
    const HOBJECT h = ResolveInstance(iInstance);
    const _tagACTOR_INSTANCE* pInstance = InstanceRecord(iInstance);
    if (!h || !pInstance || !pStream) return 0;
    WriteSnapshotRecord(pStream, h, SNAPSHOT_ACTOR_IDENT, pInstance->ObjectKey, GetObjectFlags(h));
    return 1;
}

BOOL CMission::WriteSnapshotNode(IStream* pStream, int iNode) {
    const HOBJECT h = ResolveNode(iNode);
    const _tagLOGIC_NODE* pNode = NodeRecord(iNode);
    if (!h || !pNode || !pStream) return 0;
    WriteSnapshotRecord(pStream, h, SNAPSHOT_NODE_IDENT, pNode->ObjectKey, GetNodeFlags(h));
    return 1;
}

BOOL CMission::Serialise(ISerialise& s) {
    if (s.IsWriting()) {
        m_Timer.OnSerialise(s);
        u32 key[2] = {0, 0};
        if (!m_hChaseCar || !GetObjectKey(m_hChaseCar, key)) key[0] = key[1] = 0;
        s.Serialise(key, 8);
        float distances[4] = {m_fDrawDistance, m_fPedestrianDistance, m_fShadowDistance, m_fLodScale};
        s.Serialise(distances, 16);
        u32 uZones = g_pSystem ? g_pSystem->m_GameWorld.GetVisibleZones() : ~0u;
        s.Serialise(&uZones, 4);
        CBase::SerialiseBase(s);
        if (SoundAdmin::me) {
            SoundAdmin::me->Serialise(s);
        } else {
            u32 reverb[3] = {kReverbOn, kReverbRoom, 0};
            std::memcpy(&reverb[2], &kReverbIntensity, 4);
            s.Serialise(reverb, 12);
        }
        return 1;
    }
    // A short record restores nothing.
    u8 bytes[kMissionStateSize];
    if (s.Serialise(bytes, sizeof bytes) != sizeof bytes) return 0;
    CMemoryStream mem;
    mem.Open(bytes, sizeof bytes);
    SerialiseIn in(&mem);
    m_Timer.OnSerialise(in);
    u32 key[2];
    in.Serialise(key, 8);
    float distances[4];
    in.Serialise(distances, 16);
    m_fDrawDistance = distances[0];
    m_fPedestrianDistance = distances[1];
    m_fShadowDistance = distances[2];
    m_fLodScale = distances[3];
    u32 uZones;
    in.Serialise(&uZones, 4);
    if (g_pSystem) g_pSystem->m_GameWorld.SetVisibleZones(uZones);
    CBase::SerialiseBase(in);
    if (SoundAdmin::me) SoundAdmin::me->Serialise(in);
    if (key[0] || key[1])
        if (HOBJECT h = FindObjectFromKey(key[0], key[1])) m_hChaseCar = h;
    return 1;
}

// ---- Keys ---------------------------------------------------------------------------------------

BOOL CMission::GetObjectKey(HOBJECT hObject, u32* pKey) const {
    const int i = HandleToActorRef(hObject);
    const _tagACTOR_INSTANCE* p = InstanceRecord(i);
    if (!p) return 0;
    pKey[0] = p->ObjectKey[0];
    pKey[1] = p->ObjectKey[1];
    return 1;
}

HOBJECT CMission::FindObjectFromKey(u32 uKey0, u32 uKey1) const {
    for (int i = 0; i < m_nInstances; ++i)
        if (const _tagACTOR_INSTANCE* p = InstanceRecord(i); p && p->ObjectKey[0] == uKey0 && p->ObjectKey[1] == uKey1)
            return ResolveInstance(i);
    for (int i = 0; i < m_nLogicNodes; ++i)
        if (const _tagLOGIC_NODE* p = NodeRecord(i); p && p->ObjectKey[0] == uKey0 && p->ObjectKey[1] == uKey1)
            return ResolveNode(i);
    return nullptr;
}

HOBJECT CMission::CreateObjectFromKey(u32 uKey0, u32 uKey1) {
    for (int i = 0; i < m_nInstances; ++i)
        if (const _tagACTOR_INSTANCE* p = InstanceRecord(i); p && p->ObjectKey[0] == uKey0 && p->ObjectKey[1] == uKey1)
            return CreateObject(p, i);
    return nullptr;
}

HOBJECT CMission::CreateNodeFromKey(u32 uKey0, u32 uKey1) {
    for (int i = 0; i < m_nLogicNodes; ++i)
        if (const _tagLOGIC_NODE* p = NodeRecord(i); p && p->ObjectKey[0] == uKey0 && p->ObjectKey[1] == uKey1)
            return CreateLogicNode(p, i);
    return nullptr;
}

BOOL CMission::TrailerClipContainsActor(const _tagTRAILER_CLIP* pClip, u32 uKey0, u32 uKey1) const {
    if (!pClip) return 0;
    const s32* pIndexes = ClipIndexes(pClip);
    for (int i = 0; i < pClip->nActors; ++i)
        if (const _tagACTOR_INSTANCE* p = InstanceRecord(pIndexes[i]); p && p->ObjectKey[0] == uKey0 && p->ObjectKey[1] == uKey1)
            return 1;
    return 0;
}

// ---- Playing a clip -----------------------------------------------------------------------------

BOOL CMission::PrepareTrailerClip(int, int iSlot, int iClipID) {
    if (iSlot >= 0 && iSlot < m_TrailerInfo.nSlots && Store().FindSnapshotFromID(iClipID) >= 0) {
        m_iCurrentTrailerClip = iClipID;
        return 1;
    }
    m_iCurrentTrailerClip = -1;
    return 0;
}

void CMission::InitializeTrailer() {
    m_bRecording = 0;
    m_bTrailerActive = 0;
    const int iSlot = Store().FindSnapshotFromID(m_iCurrentTrailerClip);
    if (iSlot < 0) {
        Store().SelectSnapshot(-1);
        m_iCurrentTrailerClip = -1;
        return;
    }
    Store().SelectSnapshot(iSlot);
    Store().CreateTrailerObjects();
    CreateTrailerSet(GetTrailerClip(m_iCurrentTrailerClip));
}

void CMission::BeginTrailer() {
    SendSnapshotSpawn(GetTrailerClip(m_iCurrentTrailerClip));
    Store().SendSnapshotData();
}

void CMission::CreateTrailerSet(const _tagTRAILER_CLIP* pClip) {
    if (!pClip) return;
    const s32* pIndexes = ClipIndexes(pClip);
    for (int i = 0; i < pClip->nActors; ++i) CreateObject(InstanceRecord(pIndexes[i]), pIndexes[i]);
    for (int i = 0; i < pClip->nLogic; ++i) {
        const int iNode = pIndexes[pClip->nActors + i];
        CreateLogicNode(NodeRecord(iNode), iNode);
    }
}

void CMission::SendSnapshotSpawn(const _tagTRAILER_CLIP* pClip) {
    if (!pClip) return;
    const s32* pIndexes = ClipIndexes(pClip);
    for (int i = 0; i < pClip->nActors; ++i) {
        const _tagACTOR_INSTANCE* p = InstanceRecord(pIndexes[i]);
        const HOBJECT h = ResolveInstance(pIndexes[i]);
        if (p && h && !Store().SnapshotContainsObject(p->ObjectKey[0], p->ObjectKey[1]))
            SendMessage(h, MSG_SPAWNWITHOUTSNAPSHOT, nullptr, 0);
    }
}

void CMission::ActivateTrailer(BOOL bActive) {
    m_bTrailerActive = bActive ? 1 : 0;
    if (m_bTrailerActive && IsTrailer()) Broadcast(MSG_TRAILERBEGIN, nullptr, 0);
}

// ---- The store for the savers and states ---------------------------------------------------------

int CMission::GetTrailerClipCount() { return Store().GetSnapshotCount(); }

void CMission::ClearTrailer() {
    Store().Flush();
    m_hRecordingStartNode = nullptr;
}

unsigned CMission::GetTrailerLength(CTrailer& other) { return Store().GetTrailerLength(other); }

BOOL CMission::WriteTrailer(IStream* pStream, CTrailer& other) {
    if (Store().GetSnapshotCount()) Store().Save(pStream, other);
    Store().Flush();
    return 1;
}

BOOL CMission::CopyTrailer(CTrailer& other) { return Store().Copy(other); }

BOOL CMission::ReadTrailer(IStream* pStream) { return Store().Load(pStream); }
