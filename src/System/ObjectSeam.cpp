// TEMPORARY: see ObjectSeam.h.
#include "System/ObjectSeam.h"

#include <utility>

#include "system/Maths.h"

namespace objseam {
namespace {
CBasicRenderer* g_pRenderer = nullptr;
// An empty std::function tests false, and calling one throws, so each query checks its hook first.
// Replacing g_hooks with a default Hooks brings back the quiet answers.
Hooks g_hooks;
} // namespace

// Hands back the renderer it replaces, so a caller can restore it later. Only the pointer is kept.
CBasicRenderer* SetRenderer(CBasicRenderer* pRenderer) {
    CBasicRenderer* pOld = g_pRenderer;
    g_pRenderer = pRenderer;
    return pOld;
}
CBasicRenderer* GetRenderer() { return g_pRenderer; }
void IncreaseFrameCounter() {}

void InitializeHandles() {}
void DestroyHandles() {}

DWORD SendMessage(HOBJECT hObject, DWORD dwMessageID, void* pParam, DWORD dwParam) {
    if (g_hooks.sendMessage) return g_hooks.sendMessage(hObject, dwMessageID, pParam, dwParam);
    return 0;
}

void GetObjectPosition(HOBJECT hObject, MAv3& vectPosition) {
    if (g_hooks.getPosition) return g_hooks.getPosition(hObject, vectPosition);
    vectPosition = MAv3(0.0f, 0.0f, 0.0f);
}

void GetObjectOrientation(HOBJECT hObject, MAm4* pOrientation) {
    // An installed hook replaces the default wholly: no identity is written first, so the hook
    // must fill pOrientation.
    if (g_hooks.getOrientation) return g_hooks.getOrientation(hObject, pOrientation);
    pOrientation->setId();
}

CClassInfo* FindClass(const char*) { return nullptr; }
void DumpClassList() {}

void SetHooks(Hooks hooks) { g_hooks = std::move(hooks); }

} // namespace objseam
