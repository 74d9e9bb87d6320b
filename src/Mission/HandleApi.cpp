/*
 * Works on the flags and the chain of message targets in a handle's record. GetLiveHandle guards
 * the record access, either directly or through IsLogicNode, which is why the functions behind
 * that check can call HandleRecord again without testing. Linking puts a target at the head of the
 * chain, and unlinking stores the head that the target's Unlink returns.
 */
#include "Mission/HandleApi.h"

#include "Mission/CmdTarget.h"
#include "hw/census.h"

// The null and broadcast values are turned away before the lookup because they name no single
// object; a record with a null pClass is not live.
_tagHANDLE* GetLiveHandle(HOBJECT hObject)
{
    if (hObject == nullptr || hObject == HOBJ_BROADCAST)
        return nullptr;
    _tagHANDLE* pHandle = HandleRecord(hObject);
    return pHandle->pClass != nullptr ? pHandle : nullptr;
}

BOOL IsLogicNode(HOBJECT hObject)
{
    _tagHANDLE* p = GetLiveHandle(hObject);
    return p != nullptr && (p->uFlags & HF_LOGICNODE) != 0;
}

void EnableLogicNode(HOBJECT hObject)
{
    // Only the flag changes here; the node itself is sent no message.
    if (IsLogicNode(hObject)) {
        HandleRecord(hObject)->uFlags |= HF_LOGICNODE_ENABLED;
        hw::census::Note("node-enabled", GetClassName(hObject));
    }
}

void DisableLogicNode(HOBJECT hObject)
{
    if (IsLogicNode(hObject))
        HandleRecord(hObject)->uFlags &= ~static_cast<u32>(HF_LOGICNODE_ENABLED);
}

BOOL IsLogicNodeEnabled(HOBJECT hObject)
{
    return IsLogicNode(hObject) && (HandleRecord(hObject)->uFlags & HF_LOGICNODE_ENABLED) != 0;
}

u32 GetNodeFlags(HOBJECT hObject)
{
    _tagHANDLE* p = GetLiveHandle(hObject);
    return p != nullptr ? p->uFlags : 0;
}

void SetNodeFlags(HOBJECT hObject, unsigned uFlags)
{
    if (_tagHANDLE* p = GetLiveHandle(hObject))
        p->uFlags = uFlags;
}

// A null answer means either that nothing was linked before or that the link was refused.
CCmdTarget* LinkObject(HOBJECT hObject, CCmdTarget* pTarget)
{
    _tagHANDLE* p = GetLiveHandle(hObject);
    if (p == nullptr || pTarget == nullptr)
        return nullptr;
    CCmdTarget* pPrevious = p->pMsgTarget;
    p->pMsgTarget = pTarget;
    pTarget->LinkToTarget(hObject, pPrevious);
    return pPrevious;
}

void UnlinkObject(HOBJECT hObject, CCmdTarget* pTarget)
{
    _tagHANDLE* p = GetLiveHandle(hObject);
    if (p == nullptr || pTarget == nullptr)
        return;
    // A target with no neighbour on either side is taken as not linked, and the handle's head
    // stays as it is.
    if (pTarget->GetNextLink() == nullptr && pTarget->GetPreviousLink() == nullptr)
        return;
    p->pMsgTarget = pTarget->Unlink();
}

DWORD UnlinkAndPassOn(HOBJECT hObject, CCmdTarget* pTarget, _tagMESSAGE* pMessage)
{
    // Read before unlinking, since the target's own link cannot be relied on afterwards.
    CCmdTarget* pNext = pTarget ? pTarget->GetNextLink() : nullptr;
    UnlinkObject(hObject, pTarget);
    return pNext ? pNext->MessageHandler(pMessage) : 0;
}

BOOL IsContactWith(const _tagMESSAGE* pMessage, HOBJECT hOther)
{
    // The handle is narrowed to a DWORD to match dwParam. Without the null test, a contact whose
    // dwParam is 0 would match a null hOther.
    return pMessage->dwMessageID == MSG_CONTACT && hOther &&
           pMessage->dwParam == static_cast<DWORD>(reinterpret_cast<uintptr_t>(hOther));
}
