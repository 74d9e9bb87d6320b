// The mission's actors and logic nodes: creation by class id, the hand-over of their properties,
// and the wires that carry a node's success, failure or message to other nodes.
#include <cstdio>
#include <cstring>

#include "Game/Arena/ArenaToyTables.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectWorld.h"
#include "Mission/PropStream.h"
#include "System/HandleManager.h"
#include "hw/memory.h"
#include "hw/census.h"

namespace {

// The position in this array is the record's type number, so an entry can't be removed or moved
// without renaming the types after it. Types 2, 6 and 17 share one class, yet CreateObject treats
// only 2 and 17 as the player. A null entry makes no actor; of those, types 1 and 19 are still
// read by CreateObject as plain data.
const char* const kObjectClasses[] = {
    nullptr, nullptr, "Car", "CTestVolume", "CAIPath", "CarAIWaypoint", "Car", "CMissionCamera", "CCharacter",
    "CCharacterPath", "CCharacterWaypoint", "CCameraPath", "CCameraWaypoint", "CTaskActor", nullptr, "Clutter",
    "CCameraTarget", "Car", "AnimProp", nullptr, "HardCodedActor", "CArenaGameActor", "SpecialEffect",
    "CSpecialVolume", "DisplayProp", nullptr, "CCarRepositionPoint", "SoundObjectActor", "CAnimCar",
    "TargetAnimator", "CullingSphere",
};

// Indexed by the node record's type, like the table above. The holes (0, 5, 12, 15 and 28) keep
// the later numbers in place, and a node of such a type gets no object.
const char* const kLogicClasses[] = {
    nullptr, "CTriggerNode", "CStartNode", "CScoreNode", "CTextBoxNode", nullptr, "CTimerNode", "CProgressNode",
    "CAccumulatorNode", "CCompleteNode", "CFailVolumeNode", "CStuntFailNode", nullptr, "CDamageWatchNode",
    "CollisionWatchNode", nullptr, "ObjectActivityNode", "CBroadcastNode", "CCameraNode", "CSkillBurnoutNode",
    "CSkillHandbrakeNode", "CSkillStopNode", "CSkillSwerveNode", "CSkillNearMissNode", "CLookAtNode", "CTaskNode",
    "CAIPathControl", "CRenderZone", nullptr, "CPlaySoundNode", "CSkillJumpNode", "CSkillTimedArrival",
    "CSkillActionButton", "CActorSetControlNode", "CTrailerClipStartNode", "CTrailerClipEndNode", "CPadControlNode",
    "CharacterControlNode", "CAutoRenderZones", "CHardCodedNode", "CSkillSpeedCheck", "CRaceTrackLap",
    "CRaceTrackGate", "ClockControlNode", "ArenaGameGateCounter", "MissionIntroNode", "ActorEnableDisable",
    "CRepositionCarNode", "CActionButtonNode", "CSkillChase", "CSkillClip", "CSkillTimer", "CRandomNode",
    "CAreaWatchNode", "CAudioEffect", "CConverterNode",
};

CHandleManager* Handles() { return GetObjectWorld().pHandles; }

u32 HandleNumber(HOBJECT h) { return Handles() ? static_cast<u32>(Handles()->HandleToCallbackData(h)) : 0; }
// Number 0 stands for "no object" in the handle slots, so it gives null without asking the handle
// table.
HOBJECT NumberHandle(u32 n) { return Handles() && n ? Handles()->CallbackDataToHandle(static_cast<int>(n)) : nullptr; }

// Copies the bytes instead of casting the pointer, so the read depends on neither the address's
// alignment nor the type stored there.
s32 Load32(const u8* p) {
    s32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The census names an actor type by its class id and class, as the class table gives them.
void NoteActorType(int iType) {
    char szEntry[48];
    const char* pszClass = CMission::GetObjectClassName(iType);
    std::snprintf(szEntry, sizeof szEntry, "%d %s", iType, pszClass ? pszClass : "(record)");
    hw::census::Keep("actor", szEntry);
}

} // namespace

const char* CMission::GetObjectClassName(int iClassID) {
    return iClassID >= 0 && iClassID < static_cast<int>(std::size(kObjectClasses)) ? kObjectClasses[iClassID] : nullptr;
}

const char* CMission::GetLogicClassName(int iClassID) {
    return iClassID >= 0 && iClassID < static_cast<int>(std::size(kLogicClasses)) ? kLogicClasses[iClassID] : nullptr;
}

// The table word is a guest address once the file has been relocated, hence the load check before
// it is read and the conversion to a host pointer after. Null for an index out of range, which
// callers rely on instead of checking bounds themselves.
const _tagACTOR_INSTANCE* CMission::InstanceRecord(int i) const {
    if (!m_bLoaded || i < 0 || i >= m_nInstances) return nullptr;
    return hw::ToHost<_tagACTOR_INSTANCE>(static_cast<u32>(Load32(m_pMission + m_Layout.uInstances + 4 * i)));
}

const _tagLOGIC_NODE* CMission::NodeRecord(int i) const {
    if (!m_bLoaded || i < 0 || i >= m_nLogicNodes) return nullptr;
    return hw::ToHost<_tagLOGIC_NODE>(static_cast<u32>(Load32(m_pMission + m_Layout.uNodes + 4 * i)));
}

// Bounded by the handle array's own length. An empty slot holds 0 and comes back as null.
HOBJECT CMission::ResolveInstance(int i) const {
    if (!m_pInstanceHandles || i < 0 || i >= m_nInstanceHandles) return nullptr;
    return NumberHandle(m_pInstanceHandles[i]);
}

HOBJECT CMission::ResolveNode(int i) const {
    if (!m_pNodeHandles || i < 0 || i >= m_nLogicNodes) return nullptr;
    return NumberHandle(m_pNodeHandles[i]);
}

int CMission::HandleToActorRef(HOBJECT hObject) const {
    const u32 n = hObject ? HandleNumber(hObject) : 0;
    // Testing n in the loop condition keeps a handle without a number from matching the first
    // empty slot, which also holds 0.
    for (int i = 0; n && i < m_nInstanceHandles; ++i)
        if (m_pInstanceHandles[i] == n) return i;
    return -1;
}

void CMission::CreateAllActors() {
    for (int i = 0; i < m_nInstances; ++i) CreateObject(InstanceRecord(i), i);
}

void CMission::CreateAllNodes() {
    for (int i = 0; i < m_nLogicNodes; ++i) CreateLogicNode(NodeRecord(i), i);
}

// Turns one instance record into an actor, or for types 1 and 19 into table entries with no actor.
// The creation data follows the record directly and is iSize bytes long.
HOBJECT CMission::CreateObject(const _tagACTOR_INSTANCE* pInstance, int iIndex) {
    if (!pInstance || iIndex < 0 || iIndex >= m_nInstances) return nullptr;
    // A filled slot means the actor exists already: it is returned, and a repeated call makes no
    // second one.
    if (m_pInstanceHandles[iIndex]) return NumberHandle(m_pInstanceHandles[iIndex]);
    const u8* pData = reinterpret_cast<const u8*>(pInstance + 1);
    HOBJECT hObject = nullptr;
    if (hw::census::g_bOn) [[unlikely]]
        NoteActorType(pInstance->type);
    if (const char* pszClass = GetObjectClassName(pInstance->type)) {
        MAm4 matRotation;
        std::memcpy(&matRotation, pInstance->matOrientation, sizeof matRotation);
        const MAv4 vectPosition(pInstance->matOrientation[12], pInstance->matOrientation[13],
                                pInstance->matOrientation[14], 0.0f);
        // The record keeps rotation and position in one matrix. The position was taken from
        // elements 12 to 14 above, so the copy's last column is reset and the orientation passed
        // on carries no translation; the record itself is not changed.
        matRotation.m_Matrix.col[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        // Points into the loaded block, not at a copy, so the data lives only as long as the block
        // does. Null when the record has no creation data.
        cs.pContext = pInstance->iSize != 0 ? const_cast<u8*>(pData) : nullptr;
        cs.uContext = static_cast<u32>(pInstance->iSize); // the creation data's bytes
        hObject = Handles() ? Handles()->CreateActor(pszClass, &cs) : nullptr;
        if (hObject) {
            // The creation struct carries no placement, so position and orientation are applied
            // only once CreateActor has returned a handle.
            SetObjectPosition(hObject, vectPosition);
            SetObjectOrientation(hObject, &matRotation);
            // With several such records the last one created becomes the player.
            if (pInstance->type == 2 || pInstance->type == 17) m_hPlayer = hObject;
        }
    } else if (pInstance->type == 19 && pInstance->iSize >= 2) {
        saSetMissionTableIdForVehicleId(static_cast<short>(pData[0] & 0x7F), static_cast<short>(pData[1])); // the arena's toy cars
    } else if (pInstance->type == 1 && pInstance->iSize >= 12) {
        // The second word picks the toy slot, 0 to 49. A first word of -1 makes the third a prop
        // index; otherwise the first is the geometry. Words -1, 7, 12 set toy 7's iProp to 12 and
        // leave its iGeometry as it was.
        const s32 w0 = Load32(pData), w1 = Load32(pData + 4), w2 = Load32(pData + 8);
        if (w1 >= 0 && w1 < MAX_ARENA_TOYS) {
            m_ArenaToys[w1].iToyType = w1;
            if (w0 == -1)
                m_ArenaToys[w1].iProp = w2;
            else
                m_ArenaToys[w1].iGeometry = w0;
        }
    }
    m_pInstanceHandles[iIndex] = HandleNumber(hObject);
    return hObject;
}

HOBJECT CMission::CreateLogicNode(const _tagLOGIC_NODE* pNode, int iIndex) {
    if (!pNode || iIndex < 0 || iIndex >= m_nLogicNodes) return nullptr;
    if (m_pNodeHandles[iIndex]) return NumberHandle(m_pNodeHandles[iIndex]);
    HOBJECT hObject = nullptr;
    if (const char* pszClass = GetLogicClassName(pNode->type)) {
        // Noted before the node is created, so the index stands even if creation fails; a later
        // node of type 2 replaces it.
        if (pNode->type == 2) m_iStartNode = iIndex;
        // The record is followed by its 8-byte wires, a size word and then the creation data. With
        // 3 wires the size word lies 24 bytes after the record and the data 28 bytes after it.
        const u8* pSize = reinterpret_cast<const u8*>(pNode + 1) + 8 * static_cast<u64>(pNode->uWires);
        const u32 uSize = static_cast<u32>(Load32(pSize));
        void* pData = uSize ? const_cast<u8*>(pSize + 4) : nullptr;
        // The table index goes along as the node's identity; NodeIndex later compares it with the
        // handle's uIdent to find the record again.
        hObject = Handles() ? Handles()->CreateLogicNode(pszClass, static_cast<unsigned>(iIndex), pData) : nullptr;
    }
    m_pNodeHandles[iIndex] = HandleNumber(hObject);
    return hObject;
}

void CMission::SendPropertyBlock(HOBJECT hObject, u8* pBlock) {
    ObjectWorld_ServiceStreamer();
    CPropStream stream;
    // A property block stores a record count but no total size, so the stream is given everything
    // up to the end of the mission block as its limit.
    const unsigned uLength = static_cast<unsigned>(m_pMission + m_uMissionSize - pBlock);
    if (stream.OpenReadable(hObject, pBlock, uLength)) stream.ProcessPropertyStream();
    stream.Close();
}

// Needs the actors and nodes created first: a record whose slot resolves to no object is skipped
// and its properties are not sent. Actors receive theirs before the nodes do.
void CMission::SendProperties() {
    for (int i = 0; i < m_nInstances; ++i) {
        const HOBJECT h = ResolveInstance(i);
        const _tagACTOR_INSTANCE* p = InstanceRecord(i);
        // The property block begins right after the creation data, without padding, even when
        // iSize is not a multiple of 4.
        if (h && p) SendPropertyBlock(h, const_cast<u8*>(reinterpret_cast<const u8*>(p + 1)) + p->iSize);
    }
    for (int i = 0; i < m_nLogicNodes; ++i) {
        const HOBJECT h = ResolveNode(i);
        const _tagLOGIC_NODE* p = NodeRecord(i);
        if (!h || !p) continue;
        const u8* pSize = reinterpret_cast<const u8*>(p + 1) + 8 * static_cast<u64>(p->uWires);
        SendPropertyBlock(h, const_cast<u8*>(pSize) + 4 + static_cast<u32>(Load32(pSize)));
    }
}

int CMission::NodeIndex(HOBJECT hObject) const {
    _tagHANDLE* p = GetLiveHandle(hObject);
    if (!p || !(p->uFlags & HF_LOGICNODE)) return -1;
    const int i = static_cast<int>(p->uIdent);
    // The identity alone is not enough: the slot must still hold this very handle's number, or a
    // node that isn't the one in the table could follow another node's wires.
    return i >= 0 && i < m_nLogicNodes && m_pNodeHandles[i] == HandleNumber(hObject) ? i : -1;
}

void CMission::FollowWires(HOBJECT hObject, bool bSuccess) {
    const _tagLOGIC_NODE* pNode = NodeRecord(NodeIndex(hObject));
    if (!pNode) return;
    const _tagWIRE* pWires = reinterpret_cast<const _tagWIRE*>(pNode + 1);
    for (u32 w = 0; w < pNode->uWires; ++w) {
        const u8 t = pWires[w].type;
        DWORD dwMessage = 0;
        // Types 1 and 2 act on success, 3 and 4 on failure, 5 and 6 on both; odd types enable the
        // target and even ones disable it. Any other type, such as 11, is passed over here.
        if (bSuccess)
            dwMessage = (t == 1 || t == 5) ? DWORD{MSG_ENABLE} : (t == 2 || t == 6) ? DWORD{MSG_DISABLE} : DWORD{0};
        else
            dwMessage = (t == 3 || t == 5) ? DWORD{MSG_ENABLE} : (t == 4 || t == 6) ? DWORD{MSG_DISABLE} : DWORD{0};
        if (!dwMessage) continue;
        // Immediate: the target runs its handling before the next wire is followed.
        if (const HOBJECT hTarget = ResolveNode(static_cast<int>(pWires[w].node))) SendMessage(hTarget, dwMessage);
    }
}

// The task is marked before the wires are followed, so a target that runs at once already finds it
// done.
void CMission::NotifyNodeSuccess(HOBJECT hObject, unsigned uTaskID) {
    m_TaskManager.SetTaskStatus(static_cast<int>(uTaskID), TSTATUS_SUCCESS);
    hw::census::Note("node-succeeded", GetClassName(hObject));
    FollowWires(hObject, true);
}

void CMission::NotifyNodeFailure(HOBJECT hObject, unsigned uTaskID) {
    // Success, not failure: the task a failing node reports is done with either way.
    m_TaskManager.SetTaskStatus(static_cast<int>(uTaskID), TSTATUS_SUCCESS);
    hw::census::Note("node-failed", GetClassName(hObject));
    FollowWires(hObject, false);
}

// Wires of type 11 carry the caller's own message in place of enable or disable, to every target
// in file order.
void CMission::NotifyNodeSpecific(HOBJECT hObject, unsigned uMessage) {
    const _tagLOGIC_NODE* pNode = NodeRecord(NodeIndex(hObject));
    if (!pNode) return;
    const _tagWIRE* pWires = reinterpret_cast<const _tagWIRE*>(pNode + 1);
    for (u32 w = 0; w < pNode->uWires; ++w)
        if (pWires[w].type == 11)
            if (const HOBJECT hTarget = ResolveNode(static_cast<int>(pWires[w].node)))
                SendMessage(hTarget, uMessage, nullptr, 0);
}

void CMission::NotifyRandomNodeSpecific(HOBJECT hObject, unsigned uMessage, unsigned uRandom) {
    const _tagLOGIC_NODE* pNode = NodeRecord(NodeIndex(hObject));
    if (!pNode) return;
    const _tagWIRE* pWires = reinterpret_cast<const _tagWIRE*>(pNode + 1);
    u32 n = 0;
    for (u32 w = 0; w < pNode->uWires; ++w) n += pWires[w].type == 11;
    // Also keeps the remainder below from dividing by zero.
    if (n == 0) return;
    const u32 k = uRandom % n;
    u32 counter = n;
    for (u32 w = 0; w < pNode->uWires; ++w) {
        if (pWires[w].type != 11) continue;
        // Counts down, so k = 0 picks the last matching wire and k = n - 1 the first. With 3 such
        // wires and uRandom 7, k is 1: the counter reaches 2 at the first wire and 1 at the
        // second, which gets the message.
        if (--counter == k) {
            SendMessage(ResolveNode(static_cast<int>(pWires[w].node)), uMessage, nullptr, 0);
            return;
        }
    }
}

void CMission::Broadcast(DWORD dwMessage, void* pParam, DWORD dwParam) {
    if (Handles()) Handles()->Broadcast(dwMessage, pParam, dwParam);
}

// Only the enabled marks are cleared: OnDisable is what a disable wire runs, and at the stunt's end
// it would have a timer that has not fired report a failure, whose wires could act on a stunt that
// is being completed.
void CMission::DisableLogicNodes() {
    for (int i = 0; i < m_nLogicNodes; ++i) {
        const HOBJECT h = ResolveNode(i);
        if (h && IsLogicNodeEnabled(h)) DisableLogicNode(h);
    }
}

void CMission::DeleteAll() {
    CHandleManager* pHandles = Handles();
    for (int i = 0; i < m_nInstances; ++i) {
        if (pHandles && m_pInstanceHandles[i]) pHandles->DeleteObject(NumberHandle(m_pInstanceHandles[i]));
        // Cleared even without a handle table: CreateObject would take a leftover number for a
        // living actor and create nothing.
        m_pInstanceHandles[i] = 0;
    }
    m_hPlayer = nullptr;
    for (int i = 0; i < m_nLogicNodes; ++i) {
        if (pHandles && m_pNodeHandles[i]) pHandles->DeleteObject(NumberHandle(m_pNodeHandles[i]));
        m_pNodeHandles[i] = 0;
    }
    m_iStartNode = -1;
}
