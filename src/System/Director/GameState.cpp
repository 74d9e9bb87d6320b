/*
 * Keeps the running states as a linked stack with g_pCurrentState at its top, and creates them by
 * id. Static exporters link themselves into a list during start-up; SetGameState only records a
 * request, and CSystem::ManageGameState later finds the exporter and calls its creation function.
 * That function takes space from the arena in g_pStateMem, constructs the state and pushes it, so
 * the arena must exist first. OnDestroy reverses this by unlinking the top state and then giving
 * its space back.
 */
#include "System/Director/GameState.h"

#include <cstdio>

#include "Level/Level.h"
#include "Mission/Mission.h"
#include "System/System.h"

CGameState* g_pCurrentState = nullptr;
// Zero means that nothing is pending, so id 0, which CGameState itself registers, cannot be
// requested through here.
DWORD gs_dwPendingGameState = 0;
void* gs_pStateParam = nullptr;
DWORD gs_dwStateParam = 0;
BOOL g_bRemoveGameState = 0;
CStateMem* g_pStateMem = nullptr;

// A constant initialiser, so the head is null before any exporter's constructor runs, whatever
// order the source files are initialised in.
CGameStateExporter* CGameStateExporter::m_pExportList = nullptr;

// ---- CStateMem ----------------------------------------------------------------------------

// The arena is made while the system object is constructed, before the game heap exists, so it
// comes from the process's allocator; its size and LIFO discipline are what the game relies on.
CStateMem::CStateMem() : memory(new char[STATE_MEMORY_SIZE]), nextfree(memory) {}

CStateMem::~CStateMem() {
    delete[] memory;
    memory = nextfree = nullptr;
}

void* CStateMem::New(int size) {
    // The comparison is >=, so the arena can never be filled exactly: with 4,080 bytes in use, a
    // 16-byte request reaches 4,096 and is refused.
    if (size < 0 || (nextfree - memory) + size >= STATE_MEMORY_SIZE) {
        std::printf("CStateMem::New: %d bytes do not fit (%d in use)\n", size, GetUsed());
        return nullptr;
    }
    char* p = nextfree;
    nextfree += size;
    return p;
}

void CStateMem::Delete(int size) {
    // A size that cannot be right empties the whole arena, which keeps nextfree from dropping
    // below memory.
    if (size < 0 || size > GetUsed()) {
        std::printf("CStateMem::Delete: %d bytes but only %d in use\n", size, GetUsed());
        nextfree = memory;
        return;
    }
    nextfree -= size;
}

// ---- CGameStateExporter -------------------------------------------------------------------

CGameStateExporter::CGameStateExporter(GAMESTATE_CREATEFN pConstructor, DWORD dwID, const char* pszClassname)
    : m_dwID(dwID), m_pszClassname(pszClassname), m_pConstructor(pConstructor), m_pNext(m_pExportList) {
    m_pExportList = this;
}

CGameStateExporter* CGameStateExporter::FindGameState(DWORD dwID) {
    // New exporters go in at the head, so if two shared an id, the one constructed last would be
    // found.
    for (CGameStateExporter* p = m_pExportList; p; p = p->m_pNext)
        if (p->m_dwID == dwID) return p;
    return nullptr;
}

void CGameStateExporter::DumpStateList() {
    for (CGameStateExporter* p = m_pExportList; p; p = p->m_pNext) {
    }
}

// ---- CGameState ---------------------------------------------------------------------------

CGameState::CGameState() : m_dwID(0), m_pNextState(nullptr), m_pPreviousState(nullptr) {}
CGameState::~CGameState() = default;

DWORD CGameState::OnFinish() { return 0; }
DWORD CGameState::OnInitialise(void*, DWORD) { return 1; }
void CGameState::OnInput() {}

// Only these three pass the call down, so an overlay that does not override them lets the
// state beneath keep running and drawing.
void CGameState::OnUpdate() {
    if (m_pPreviousState) m_pPreviousState->OnUpdate();
}
void CGameState::OnRender3D(CBasicRenderer* pRenderer) {
    if (m_pPreviousState) m_pPreviousState->OnRender3D(pRenderer);
}
void CGameState::OnRender2D(CBasicRenderer* pRenderer) {
    if (m_pPreviousState) m_pPreviousState->OnRender2D(pRenderer);
}

void CGameState::OnInGameTrailerEnd() {}
void CGameState::OnInGameTrailerBegin() {}
void CGameState::OnFocusLost(DWORD) {}
void CGameState::OnFocusState(DWORD, DWORD) {}
void CGameState::OnInputLost() {}
DWORD CGameState::OnMenuCommand(DWORD, CMenu*, int) { return 0; }

// Being noexcept makes the new expression test for null before it runs the constructor;
// CreateGameState depends on that when the arena is full.
void* CGameState::operator new(size_t size) noexcept {
    if (!g_pStateMem) return nullptr;
    return g_pStateMem->New(ArenaSize(size));
}

// The virtual destructor makes size that of the most derived class, so the same rounding as in
// operator new applies: a 40-byte state takes and returns 48.
void CGameState::operator delete(void* p, size_t size) noexcept {
    if (!p || !g_pStateMem) return;
    // Strictly last in, first out: anything else would hand out memory still in use.
    if (static_cast<char*>(p) + ArenaSize(size) != g_pStateMem->nextfree)
        std::printf("CGameState: state freed out of order\n");
    g_pStateMem->Delete(ArenaSize(size));
}

CGameState* CGameState::PushGameState(CGameState* pState) {
    CGameState* pPrevious = g_pCurrentState;
    pState->m_pNextState = nullptr;
    pState->m_pPreviousState = pPrevious;
    if (pPrevious) pPrevious->m_pNextState = pState;
    g_pCurrentState = pState;
    return pPrevious;
}

// Everything needed from the members is read before delete this. Callers must not touch the state
// afterwards, which is why RemoveGameState copies its id first.
void CGameState::OnDestroy() {
    g_pCurrentState = m_pPreviousState;
    if (g_pCurrentState) g_pCurrentState->m_pNextState = nullptr;
    delete this;
}

void CGameState::DumpStateList() {
    for (CGameState* p = g_pCurrentState; p; p = p->m_pPreviousState) {
    }
}

CGameState* CGameState::__CreateFunction() { return CreateGameState<CGameState>(STATE_ID); }

static CGameStateExporter s_ExporterCGameState(&CGameState::__CreateFunction, CGameState::STATE_ID, "CGameState");

// Only the pointer pParam is stored, so what it points to must stay valid until the new state's
// OnInitialise has received it.
void SetGameState(DWORD dwID, void* pParam, DWORD dwParam) {
    gs_pStateParam = pParam;
    gs_dwStateParam = dwParam;
    gs_dwPendingGameState = dwID;
}

// ---- CNormalState -------------------------------------------------------------------------

IMPLEMENT_GAMESTATE(CNormalState)

DWORD CNormalState::OnInitialise(void*, DWORD) { return 1; }
DWORD CNormalState::OnFinish() { return 0; }

// None of the update and draw overrides here call the base version, so states beneath this one
// neither update nor draw.
void CNormalState::OnUpdate() { CMission::GetInstance()->OnUpdate(); }

void CNormalState::OnRender3D(CBasicRenderer* pRenderer) {
    g_pSystem->m_GameWorld.OnRender3D(pRenderer);
    CMission::GetInstance()->OnRender3D(pRenderer);
}

void CNormalState::OnRender2D(CBasicRenderer* pRenderer) { CMission::GetInstance()->OnRender2D(pRenderer); }
