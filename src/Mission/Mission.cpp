// TEMPORARY: see Mission.h.
#include "Mission/Mission.h"

#include <cstring>

#include "hw/trace.h"

CMission::CMission()
    : m_hPlayer(nullptr), m_bRecording(0), m_hChaseCar(nullptr), m_bReplayOutOfMemory(0), m_pInstanceHandles(nullptr),
      m_nInputStreams(0), m_pInputStreams(nullptr), m_nActors(0) {
    ClearActors();
}

CMission* CMission::GetInstance() {
    static CMission s_Mission;
    return &s_Mission;
}

void CMission::OnASyncEvent(ASYNC_EVENT, void*) {}

_tagOBJECT* CMission::AllocateActor() {
    if (m_nActors >= MAX_ACTORS) return nullptr;
    _tagOBJECT* pObject = &m_Actors[m_nActors++];
    pObject->matOrientation.setId();
    return pObject;
}

void CMission::ReleaseActor(_tagOBJECT* pObject) {
    if (!pObject) return;
    pObject->pPhysicsObject = nullptr;
    pObject->matOrientation.setId();
    pObject->vectPosition = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
}

void CMission::Reset() {
    hw::trace::Record("CMission::Reset");
    ClearActors();
}

void CMission::ClearActors() {
    std::memset(static_cast<void*>(m_Actors), 0, sizeof m_Actors);
    for (_tagOBJECT& o : m_Actors) {
        o.matOrientation.setId();
        o.vectPosition = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
        o.iModelIndex = -1;
    }
    m_nActors = 0;
}

void CMission::Initialize(unsigned bRecording) {
    hw::trace::Record("CMission::Initialize");
    m_bRecording = bRecording ? 1 : 0;
}

void CMission::InternalUpdate() { hw::trace::Record("CMission::InternalUpdate"); }
void CMission::OnUpdate() { hw::trace::Record("CMission::OnUpdate"); }
void CMission::OnRender3D(CBasicRenderer*) { hw::trace::Record("CMission::OnRender3D"); }
void CMission::OnRender2D(CBasicRenderer*) { hw::trace::Record("CMission::OnRender2D"); }

void CMission::Unload() {
    hw::trace::Record("CMission::Unload");
    ClearActors();
}

void CMission::UpdateInputStreams() {}
