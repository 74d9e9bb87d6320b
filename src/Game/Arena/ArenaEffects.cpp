#include "Game/Arena/ArenaEffects.h"

#include "Game/Arena/ArenaBlimp.h"
#include "Mission/HandleApi.h"
#include "System/System.h"

CArenaEffects* g_pArenaEffects = nullptr;

namespace {

// The blimp behind a live handle, or null once the world has deleted it (a mission reset).
CArenaBlimp* LiveBlimp(HOBJECT hObject) {
    _tagHANDLE* h = GetLiveHandle(hObject);
    CCmdTarget* p = h ? h->pClass : nullptr;
    return p && p->IsKindOf(RUNTIME_CLASS(CArenaBlimp)) ? static_cast<CArenaBlimp*>(p) : nullptr;
}

// Where each blimp starts its lap and its bob: apart on the path, out of step in the bob.
constexpr float kStartPhases[CArenaEffects::NUM_BLIMPS][2] = {{0.0f, 0.2f}, {0.43f, 0.72f}};

} // namespace

CArenaEffects::~CArenaEffects() {
    if (m_bEnabled) destroy();
}

void CArenaEffects::init() {
    // A drive begun before the last one was cleaned up keeps two blimps, not four.
    if (m_bEnabled) destroy();
    if (!g_pSystem) return;
    for (HOBJECT& h : m_aHObjBlimps) {
        _tagCREATESTRUCT create{};
        create.uSize = 40;
        create.iGeometry = -1;
        h = g_pSystem->CreateActor("CArenaBlimp", &create);
    }
    initBlimps();
    m_bEnabled = 1;
}

void CArenaEffects::initBlimps() {
    for (int i = 0; i < NUM_BLIMPS; ++i)
        if (CArenaBlimp* pBlimp = LiveBlimp(m_aHObjBlimps[i])) pBlimp->setParams(kStartPhases[i][0], kStartPhases[i][1]);
}

void CArenaEffects::destroy() {
    for (HOBJECT& h : m_aHObjBlimps) {
        if (LiveBlimp(h) && g_pSystem) g_pSystem->DeleteObject(h);
        h = nullptr;
    }
    m_bEnabled = 0;
}

void _saCreateArenaEffects() {
    _saDestroyArenaEffects();
    g_pArenaEffects = new CArenaEffects;
}

void _saDestroyArenaEffects() {
    delete g_pArenaEffects;
    g_pArenaEffects = nullptr;
}
