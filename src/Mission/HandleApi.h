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

// The handle's record when it is a live object, else 0.
_tagHANDLE* GetLiveHandle(HOBJECT hObject);
