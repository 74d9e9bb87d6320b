#include "Mission/CmdTarget.h"

#include "Mission/ObjectApi.h"
#include "Mission/ObjectSnapshot.h"

IMPLEMENT_RUNTIMECLASS(CCmdTarget)

CCmdTarget::~CCmdTarget()
{
    if (m_pNextLink == nullptr && m_pPreviousLink == nullptr)
        return;
    // An interceptor that heads its handle's chain hands the chain on as it goes, so the handle
    // never keeps a target that no longer exists.
    HOBJECT hLinked = m_hInternalLinkObject;
    CCmdTarget* pHead = Unlink();
    if (hLinked != nullptr && hLinked != HOBJ_BROADCAST) {
        _tagHANDLE* pHandle = HandleRecord(hLinked);
        if (pHandle->pMsgTarget == this)
            pHandle->pMsgTarget = pHead;
    }
}

DWORD CCmdTarget::MessageHandler(_tagMESSAGE* pMessage)
{
    switch (pMessage->dwMessageID) {
    case MSG_SETHANDLE:
        m_hThisObject = static_cast<HOBJECT>(pMessage->pParam);
        m_pNextLink = nullptr;
        m_pPreviousLink = nullptr;
        return 1;
    case MSG_TRAILERBEGIN:
        OnTrailerBegin();
        return 1;
    case MSG_QUERYPOSITION:
        if (pMessage->pParam != nullptr)
            OnQueryPosition(static_cast<_tagQUERYPOS*>(pMessage->pParam));
        return 1;
    // Queries only some classes answer (speed, physics object, input stream, button pressure...):
    // callers read the result as a value or a pointer, so everyone else says 0. The wheel-spin
    // query (188) is not among them: like any other message it gets 1.
    case 161:
    case 176:
    case 177:
    case 185:
    case 186:
    case 187:
    case 189:
    case 1024:
        return 0;
    case MSG_GETTRANSFORM:
        if (pMessage->pParam != nullptr)
            GetObjectTransform(m_hThisObject, *static_cast<MAm4*>(pMessage->pParam));
        return 1;
    case MSG_WATERHIT:
        return static_cast<DWORD>(m_iWaterHitCount++);
    case MSG_SERIALISE:
        if (pMessage->pParam == nullptr)
            return 0;
        return static_cast<DWORD>(OnSerialise(*static_cast<ISerialise*>(pMessage->pParam)));
    default:
        return 1;
    }
}

void CCmdTarget::OnQueryPosition(_tagQUERYPOS* pQuery)
{
    pQuery->vectPosition = GetObjectPosition(m_hThisObject);
    pQuery->hObject = m_hThisObject;
}

BOOL CCmdTarget::OnSerialise(ISerialise& s)
{
    s.Serialise(&m_iWaterHitCount, sizeof(m_iWaterHitCount));
    SerialiseObjectHandle(m_hThisObject, s);
    return 0;
}

void CCmdTarget::LinkToTarget(HOBJECT hObject, CCmdTarget* pPrevious)
{
    m_hInternalLinkObject = hObject;
    m_pNextLink = pPrevious;
    if (pPrevious != nullptr)
        pPrevious->m_pPreviousLink = this;
}

CCmdTarget* CCmdTarget::Unlink()
{
    CCmdTarget* pNext = m_pNextLink;
    CCmdTarget* pFront = m_pPreviousLink;
    if (pNext != nullptr)
        pNext->m_pPreviousLink = pFront;
    if (pFront != nullptr)
        pFront->m_pNextLink = pNext;
    m_hInternalLinkObject = nullptr;
    m_pNextLink = nullptr;
    m_pPreviousLink = nullptr;
    if (pFront == nullptr)
        return pNext;
    while (pFront->m_pPreviousLink != nullptr)
        pFront = pFront->m_pPreviousLink;
    return pFront;
}

DWORD CCmdTarget::DeferMessage(_tagMESSAGE* pMessage)
{
    return m_pNextLink != nullptr ? m_pNextLink->MessageHandler(pMessage) : 0;
}
