// CCmdTarget: an object bound to a handle that receives numbered messages. Interceptors can be
// linked in front of it; the handle's messages then reach the front-most interceptor, which passes
// on what it does not consume with DeferMessage.
#pragma once

#include "Mission/Base.h"
#include "system/Maths.h"

// Message 48: where is the object.
struct _tagQUERYPOS {
    MAv3 vectPosition;
    float fTime;
    HOBJECT hObject;
};

class CCmdTarget : public CBase {
    DECLARE_RUNTIMECLASS(CCmdTarget)

public:
    CCmdTarget() = default;
    ~CCmdTarget() override;

    virtual DWORD MessageHandler(_tagMESSAGE* pMessage);
    virtual void OnQueryPosition(_tagQUERYPOS* pQuery);
    virtual BOOL OnSerialise(ISerialise& s);
    virtual void OnTrailerBegin() {}

    // Makes this an interceptor of hObject, in front of pPrevious (the handle's former target).
    void LinkToTarget(HOBJECT hObject, CCmdTarget* pPrevious);
    // Takes this out of its chain; returns the target that must now head the handle's chain.
    CCmdTarget* Unlink();
    DWORD DeferMessage(_tagMESSAGE* pMessage);

    CCmdTarget* GetNextLink() const { return m_pNextLink; }
    CCmdTarget* GetPreviousLink() const { return m_pPreviousLink; }
    HOBJECT GetThisObject() const { return m_hThisObject; }

protected:
    int m_iWaterHitCount = 0;
    HOBJECT m_hThisObject = nullptr;
    HOBJECT m_hInternalLinkObject = nullptr;
    CCmdTarget* m_pNextLink = nullptr;
    CCmdTarget* m_pPreviousLink = nullptr;
};
