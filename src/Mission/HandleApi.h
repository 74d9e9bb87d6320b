// Logic-node state and message routing kept in the handle itself, for code that holds only a
// handle. Every function accepts a null, broadcast or released handle and then does nothing
// (getters answer 0).
#pragma once

#include "system/ClassInfo.h"

BOOL IsLogicNode(HOBJECT hObject);
void EnableLogicNode(HOBJECT hObject);
void DisableLogicNode(HOBJECT hObject);
BOOL IsLogicNodeEnabled(HOBJECT hObject);
u32 GetNodeFlags(HOBJECT hObject);
void SetNodeFlags(HOBJECT hObject, unsigned uFlags);

// pTarget becomes the handle's message target, in front of the previous one (which is returned).
CCmdTarget* LinkObject(HOBJECT hObject, CCmdTarget* pTarget);
void UnlinkObject(HOBJECT hObject, CCmdTarget* pTarget);
// A watcher of hObject hears it go: pTarget unlinks and hands the message to the link that was
// after it, so the rest of the chain and the object itself still hear it. Answers their answer.
DWORD UnlinkAndPassOn(HOBJECT hObject, CCmdTarget* pTarget, _tagMESSAGE* pMessage);

// Whether the message is a contact (130) with hOther: contacts name the other body's handle in
// dwParam.
BOOL IsContactWith(const _tagMESSAGE* pMessage, HOBJECT hOther);

// The handle's record when it is a live object, else 0.
_tagHANDLE* GetLiveHandle(HOBJECT hObject);
