// TEMPORARY: see Mission.h.
#include "Mission/Mission.h"

#include <cstring>

#include "System/InputStream.h"
#include "hw/trace.h"

CMission::CMission()
    : m_hPlayer(nullptr), m_bRecording(0), m_hChaseCar(nullptr), m_bReplayOutOfMemory(0), m_pInstanceHandles(nullptr),
      m_nInstanceHandles(0), m_nInputStreams(0), m_pInputStreams(nullptr), m_nActors(0) {
    ClearActors();
}

CMission* CMission::GetInstance() {
    static CMission s_Mission;
    return &s_Mission;
}

int CMission::GetMovieSlotCount(eFilms eFilm) {
    switch (eFilm) {
    case LONDON_FILM: return 6;
    case LOUISIANA_FILM:
    case EGYPT_FILM: return 5;
    case BANGKOK_FILM:
    case SWITZ_FILM:
    case MONACO_FILM: return 4;
    default: return -1;
    }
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
    m_iFailReason = 0;
    m_nStuntFailed = 0;
}

void CMission::StuntFailed(int iReason) {
    ++m_nStuntFailed;
    if (!m_iFailReason) m_iFailReason = iReason;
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
    m_StringTable.Shutdown();
}

void CMission::UpdateInputStreams() {
    for (int i = 0; m_pInputStreams && i < m_nInputStreams; ++i)
        if (m_pInputStreams[i]) m_pInputStreams[i]->Update();
}

IInputStream* CMission::ResolveInputStream(int iIndex, HOBJECT) {
    if (!m_pInputStreams || iIndex < 0 || iIndex >= m_nInputStreams) return nullptr;
    return m_pInputStreams[iIndex];
}

void CMission::NotifyNodeSuccess(HOBJECT, unsigned) {}
void CMission::NotifyNodeFailure(HOBJECT, unsigned) {}
void CMission::NotifyNodeSpecific(HOBJECT, unsigned) {}
