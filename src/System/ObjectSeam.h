// TEMPORARY seam between the system object and the object model (CBase's renderer and frame
// counter, the handle table, messages, object queries, the class registry). The system calls
// only these functions; they are wired to CBase, CHandleManager, SendMessage and the flat object
// API once those are linked into the game, and this file then goes.
// Until then the answers are the quiet ones of an empty world (message result 0, identity pose),
// and tests install hooks to play objects.
#pragma once

#include <functional>

#include "system/ClassInfo.h"
#include "system/Types.h"

class CBasicRenderer;
class MAv3;
class MAm4;

namespace objseam {

// CBase::SetRenderer / GetRenderer / IncreaseFrameCounter.
CBasicRenderer* SetRenderer(CBasicRenderer* pRenderer);
CBasicRenderer* GetRenderer();
void IncreaseFrameCounter();

// The system's handle table (CHandleManager::Initialize / Destroy).
void InitializeHandles();
void DestroyHandles();

// SendMessage(HOBJECT, DWORD id, void* param, DWORD dwParam).
DWORD SendMessage(HOBJECT hObject, DWORD dwMessageID, void* pParam, DWORD dwParam);

// GetObjectPosition(HOBJECT, MAv3&) and GetObjectOrientation(HOBJECT, MAm4*).
void GetObjectPosition(HOBJECT hObject, MAv3& vectPosition);
void GetObjectOrientation(HOBJECT hObject, MAm4* pOrientation);

// The class registry behind CSystem::FindClass and DumpClassList.
CClassInfo* FindClass(const char* pszClassname);
void DumpClassList();

// Tests: play the objects that receive messages and answer position queries.
struct Hooks {
    std::function<DWORD(HOBJECT, DWORD, void*, DWORD)> sendMessage;
    std::function<void(HOBJECT, MAv3&)> getPosition;
    std::function<void(HOBJECT, MAm4*)> getOrientation;
};
void SetHooks(Hooks hooks);

} // namespace objseam
