/*
 * Creates, reference-counts and deletes objects behind fixed table slots, and delivers messages to
 * them. CreateActor and CreateLogicNode both go through BeginCreate, which finds the class and a
 * slot, and FinishCreate, which makes the object; they then send MSG_SETHANDLE, MSG_CREATE and, in
 * an active world, MSG_INITIALUPDATE, in that order. DeleteObject drops one reference and tears
 * the object down with the last. A null pClass marks an empty slot, which is how Broadcast and
 * SendMessage pass over freed handles.
 */
#include "System/HandleManager.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "Mission/CmdTarget.h"
#include "Mission/ObjectRecord.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/ObjectWorld.h"
#include "hw/census.h"

void CHandleManager::Initialize()
{
    m_iNumHandles = 0;
    m_pLastReleased = nullptr;
    std::memset(static_cast<void*>(m_HandleArray), 0, sizeof(m_HandleArray));
}

_tagHANDLE* CHandleManager::Allocate()
{
    // The free list is threaded through pLastReleased: after slots 3 and then 7 are released, 7 is
    // handed out first, then 3, and only then a slot never used before.
    if (m_pLastReleased != nullptr) {
        _tagHANDLE* pHandle = m_pLastReleased;
        m_pLastReleased = pHandle->pLastReleased;
        pHandle->pLastReleased = nullptr;
        return pHandle;
    }
    if (m_iNumHandles < MAX_HANDLES)
        return &m_HandleArray[m_iNumHandles++];
    return nullptr;
}

// The slot stays below the high-water mark m_iNumHandles, which does not fall. A handle must not
// be released twice in a row, or it would link to itself and be handed out to two objects.
void CHandleManager::Release(_tagHANDLE* pHandle)
{
    pHandle->pClass = nullptr;
    pHandle->pClassInfo = nullptr;
    pHandle->uFlags = 0;
    pHandle->uRefCount = 0;
    pHandle->pObject = nullptr;
    pHandle->pMsgTarget = nullptr;
    pHandle->pLastReleased = m_pLastReleased;
    m_pLastReleased = pHandle;
}

void CHandleManager::Broadcast(unsigned uMessageID, void* pParam, DWORD dwParam)
{
    // One message serves all recipients: SendMessage sets hTarget for each, but other changes a
    // handler makes to it are seen by the next.
    _tagMESSAGE msg{nullptr, pParam, uMessageID, dwParam};
    // Handlers may create or delete objects on the way: re-read the high-water mark each step and
    // skip slots freed meanwhile.
    for (int i = 0; i < m_iNumHandles; ++i) {
        _tagHANDLE* pHandle = &m_HandleArray[i];
        if (pHandle->pClass == nullptr)
            continue;
        if (uMessageID == MSG_INITIALUPDATE)
            ObjectWorld_ServiceStreamer();
        SendMessage(pHandle, &msg);
    }
}

_tagHANDLE* CHandleManager::BeginCreate(const char* pszClassname, CClassInfo** ppClass, bool* pbReused)
{
    *pbReused = false;
    CClassInfo* pClass = FindClassInfo(pszClassname);
    if (pClass == nullptr) {
        DumpClassList();
        // A level names the same missing class once per object: the first request says it.
        static std::set<std::string> s_Reported;
        const std::string name = pszClassname ? pszClassname : "(null)";
        if (s_Reported.insert(name).second)
            std::fprintf(stderr, "CHandleManager: no class named \"%s\"\n", name.c_str());
        return nullptr;
    }
    *ppClass = pClass;
    // FinishCreate sets this for singletons. A second request adds a reference and returns the
    // existing handle; the creators then return at once, so no messages are sent and the new
    // creation data is ignored.
    if (pClass->pObject != nullptr) {
        _tagHANDLE* pHeld = HandleRecord(pClass->pObject);
        ++pHeld->uRefCount;
        *pbReused = true;
        return pHeld;
    }
    _tagHANDLE* pHandle = Allocate();
    if (pHandle == nullptr)
        std::fprintf(stderr, "CHandleManager: all %d handles are in use\n", MAX_HANDLES);
    return pHandle;
}

// On failure the slot goes back to the free list here, so the callers just return null.
bool CHandleManager::FinishCreate(_tagHANDLE* pHandle, CClassInfo* pClass)
{
    CCmdTarget* pObject = pClass->Create();
    hw::census::Note("class-created", pClass->pszClassname);
    pHandle->pClassInfo = pClass;
    pHandle->pClass = pObject;
    pHandle->pMsgTarget = pObject;
    if (pObject == nullptr) {
        std::fprintf(stderr, "CHandleManager: could not make a \"%s\"\n", pClass->pszClassname);
        Release(pHandle);
        return false;
    }
    if (pClass->dwFlags & CF_SINGLETON)
        pClass->pObject = pHandle;
    pHandle->uRefCount = 1;
    return true;
}

HOBJECT CHandleManager::CreateActor(const char* pszClassname, _tagCREATESTRUCT* pCreate)
{
    // Missions create hundreds of objects in one go; keep a playing movie fed.
    ObjectWorld_ServiceStreamer();
    if (pCreate == nullptr || pCreate->uSize != CREATESTRUCT_SIZE_TAG)
        return nullptr;

    CClassInfo* pClass = nullptr;
    bool bReused = false;
    _tagHANDLE* pHandle = BeginCreate(pszClassname, &pClass, &bReused);
    if (pHandle == nullptr || bReused)
        return pHandle;

    pHandle->uFlags = 0;
    ObjectWorld& world = GetObjectWorld();
    pHandle->pObject = world.AllocateActor != nullptr ? world.AllocateActor() : nullptr;
    if (pHandle->pObject == nullptr) {
        std::fprintf(stderr, "CHandleManager: the mission has no actor record left for \"%s\"\n", pszClassname);
        Release(pHandle);
        return nullptr;
    }
    // Release leaves uIdent alone, so a reused slot could still hold a logic node's number.
    pHandle->uIdent = 0;
    if (!FinishCreate(pHandle, pClass))
        return nullptr;

    // The record and the collision callback data are tied to the handle before any message goes
    // out, so the handlers of the messages below find these links in place.
    _tagOBJECT* pRecord = pHandle->pObject;
    pRecord->hObject = pHandle;
    pCreate->hObject = pHandle;
    if (pCreate->pCollision != nullptr) {
        int iData = HandleToCallbackData(pHandle);
        ObjectPhysics& phys = GetObjectPhysics();
        if (phys.PreCollisionCallBackDataSet != nullptr)
            phys.PreCollisionCallBackDataSet(pCreate->pCollision, iData);
        if (phys.PostCollisionCallBackDataSet != nullptr)
            phys.PostCollisionCallBackDataSet(pCreate->pCollision, iData);
    }
    pRecord->uFlags = pCreate->uFlags;
    pRecord->iModelIndex = pCreate->iGeometry;
    pRecord->pPhysicsObject = pCreate->pCollision;

    SendMessage(pHandle, MSG_SETHANDLE, pHandle, 0);
    SendMessage(pHandle, MSG_CREATE, pCreate, 0);
    // Written after MSG_CREATE, so a value its handler stored here is replaced; the new object
    // starts one frame behind the current one.
    pRecord->uFrameReference = CBase::m_uCurrentFrame - 1;
    if (ObjectWorld_IsWorldActive())
        SendMessage(pHandle, MSG_INITIALUPDATE, nullptr, 0);
    return pHandle;
}

HOBJECT CHandleManager::CreateLogicNode(const char* pszClassname, unsigned uIdent, void* pProperties)
{
    ObjectWorld_ServiceStreamer();
    CClassInfo* pClass = nullptr;
    bool bReused = false;
    _tagHANDLE* pHandle = BeginCreate(pszClassname, &pClass, &bReused);
    if (pHandle == nullptr || bReused)
        return pHandle;

    // A logic node has no actor record: pObject stays null, as Initialize or Release left it, and
    // DeleteObject then skips ReleaseActor.
    pHandle->uIdent = uIdent;
    pHandle->uFlags = HF_LOGICNODE;
    if (!FinishCreate(pHandle, pClass))
        return nullptr;

    SendMessage(pHandle, MSG_SETHANDLE, pHandle, 0);
    SendMessage(pHandle, MSG_CREATE, pProperties, 0);
    if (ObjectWorld_IsWorldActive())
        SendMessage(pHandle, MSG_INITIALUPDATE, nullptr, 0);
    return pHandle;
}

void CHandleManager::DeleteObject(HOBJECT hObject)
{
    if (hObject == nullptr || hObject == HOBJ_BROADCAST)
        return;
    _tagHANDLE* pHandle = HandleRecord(hObject);
    if (pHandle->uRefCount == 0) {
        std::fprintf(stderr, "CHandleManager: DeleteObject on a released handle\n");
        return;
    }
    // Earlier references only lower the count. With the last one, the count is already 0 when
    // MSG_DESTROY goes out, so a handler that deletes the same object again is turned away above.
    if (--pHandle->uRefCount > 0)
        return;

    // Sent while the object and its actor record are still attached, so the handler can use both.
    SendMessage(pHandle, MSG_DESTROY, nullptr, 0);
    if (pHandle->pClass != nullptr) {
        if (pHandle->pObject != nullptr) {
            ObjectWorld& world = GetObjectWorld();
            if (world.ReleaseActor != nullptr)
                world.ReleaseActor(pHandle->pObject);
        }
        CClassInfo* pClass = pHandle->pClassInfo;
        // A singleton's held handle goes with its last reference, so the next creation makes a
        // new object instead of reviving a released (or reused) handle.
        if (pClass != nullptr && pClass->pObject == hObject)
            pClass->pObject = nullptr;
        if (pClass != nullptr)
            pClass->Destroy(pHandle->pClass);
        pHandle->pClass = nullptr;
        pHandle->pClassInfo = nullptr;
    }
    Release(pHandle);
}

bool CHandleManager::Owns(HOBJECT hObject) const
{
    // Tests only the address range; a free slot also counts as owned.
    const _tagHANDLE* p = HandleRecord(hObject);
    return p >= m_HandleArray && p < m_HandleArray + MAX_HANDLES;
}

int CHandleManager::HandleToCallbackData(HOBJECT hObject) const
{
    if (hObject == nullptr || !Owns(hObject))
        return 0;
    return static_cast<int>(HandleRecord(hObject) - m_HandleArray) + 1;
}

HOBJECT CHandleManager::CallbackDataToHandle(int iData) const
{
    // Valid numbers run from 1 to the high-water mark: 5 gives slot 4, even if it has been
    // released since, and SendMessage to such an empty slot returns 0.
    if (iData < 1 || iData > m_iNumHandles)
        return nullptr;
    return const_cast<_tagHANDLE*>(&m_HandleArray[iData - 1]);
}

DWORD SendMessage(HOBJECT hObject, _tagMESSAGE* pMessage)
{
    if (hObject == nullptr || pMessage == nullptr)
        return 0;
    // A broadcast has no single answer, so the handlers' results are dropped and 0 comes back,
    // also when there is no handle manager.
    if (hObject == HOBJ_BROADCAST) {
        CHandleManager* pHandles = GetObjectWorld().pHandles;
        if (pHandles != nullptr)
            pHandles->Broadcast(static_cast<unsigned>(pMessage->dwMessageID), pMessage->pParam, pMessage->dwParam);
        return 0;
    }
    _tagHANDLE* pHandle = HandleRecord(hObject);
    if (pHandle->pClass == nullptr || pHandle->pMsgTarget == nullptr)
        return 0;
    pMessage->hTarget = hObject;
    if (hw::census::g_bOn && pMessage->dwMessageID == MSG_UPDATE && pHandle->pClassInfo) [[unlikely]]
        hw::census::Keep("class-updated", pHandle->pClassInfo->pszClassname);
    return pHandle->pMsgTarget->MessageHandler(pMessage);
}

DWORD SendMessage(HOBJECT hObject, DWORD dwMessageID, void* pParam, DWORD dwParam)
{
    _tagMESSAGE msg{hObject, pParam, dwMessageID, dwParam};
    return SendMessage(hObject, &msg);
}
