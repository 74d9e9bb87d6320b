// TEMPORARY: see ArenaServices.h.
#include "Game/Arena/ArenaServices.h"

#include <cstring>

#include "Mission/HandleApi.h"
#include "System/Heap/Heap.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CArenaPropActor, "CBaseObject", 0)

CArenaPropActor::~CArenaPropActor() {
    // The first body is the prop's, which kills it itself.
    for (unsigned i = 1; i < m_nStaticObjects; ++i)
        if (m_ppStaticObjects[i]) phObjectKill(m_ppStaticObjects[i]);
    HeapFree(m_ppStaticObjects);
    m_ppStaticObjects = nullptr;
    m_nStaticObjects = m_nStaticRoom = 0;
}

bool CArenaPropActor::AllocStaticObject(unsigned n) {
    if (m_ppStaticObjects || n == 0) return false;
    m_ppStaticObjects = static_cast<PHbaseObj**>(HeapAllocate(n * sizeof(PHbaseObj*), 16, __LINE__, "Unspecified"));
    if (!m_ppStaticObjects) return false;
    m_nStaticRoom = n;
    return true;
}

bool CArenaPropActor::AttachGeoObject(PHbaseObj* pObject) {
    if (m_nStaticObjects >= m_nStaticRoom) return false;
    m_ppStaticObjects[m_nStaticObjects++] = pObject;
    return true;
}

CArenaPropActor* saGetArenaPropActor(HOBJECT hObject) {
    _tagHANDLE* h = GetLiveHandle(hObject);
    CCmdTarget* p = h ? h->pClass : nullptr;
    return p && p->IsKindOf(RUNTIME_CLASS(CArenaPropActor)) ? static_cast<CArenaPropActor*>(p) : nullptr;
}
