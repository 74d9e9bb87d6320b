// The game-state stack: every screen and phase of the game is a CGameState, registered by a
// 64-bit id through a static CGameStateExporter, requested with SetGameState and pushed at the
// start of the next tick. States live in one small LIFO arena (CStateMem), so they must be
// destroyed in reverse order of creation, which the stack guarantees.
#pragma once

#include <cstddef>

#include "system/Types.h"

class CBasicRenderer;
class CMenu;
class CGameState;

// The 4,096-byte arena that every game state is created in. Sizes are taken as given; the
// state classes round their own sizes up so that every state starts on a 16-byte boundary.
class CStateMem {
public:
    enum { STATE_MEMORY_SIZE = 4096 };

    CStateMem();
    ~CStateMem();

    // 0 when the states in use would reach the arena's size.
    void* New(int size);
    // Gives back the newest size bytes.
    void Delete(int size);

    int GetUsed() const { return static_cast<int>(nextfree - memory); }

    char* memory;
    char* nextfree;
};

typedef CGameState* (*GAMESTATE_CREATEFN)();

// One static exporter per state class; the list is in reverse order of construction.
class CGameStateExporter {
public:
    CGameStateExporter(GAMESTATE_CREATEFN pConstructor, DWORD dwID, const char* pszClassname);

    static CGameStateExporter* FindGameState(DWORD dwID);
    static void DumpStateList();

    DWORD m_dwID;
    const char* m_pszClassname;
    GAMESTATE_CREATEFN m_pConstructor;
    CGameStateExporter* m_pNext;

    static CGameStateExporter* m_pExportList;
};

class CGameState {
public:
    enum : DWORD { STATE_ID = 0 };

    CGameState();
    virtual ~CGameState();

    virtual DWORD OnFinish();
    virtual DWORD OnInitialise(void* pParam, DWORD dwCode);
    virtual void OnInput();
    virtual void OnUpdate();
    virtual void OnInGameTrailerEnd();
    virtual void OnInGameTrailerBegin();
    virtual void OnRender3D(CBasicRenderer* pRenderer);
    virtual void OnRender2D(CBasicRenderer* pRenderer);
    virtual void OnFocusLost(DWORD dwNewState);
    virtual void OnFocusState(DWORD dwStateLost, DWORD dwParam);
    virtual void OnInputLost();
    virtual DWORD OnMenuCommand(DWORD dwCommand, CMenu* pMenu, int iItem);

    // Arena allocation: a failed allocation yields 0 and no object is constructed.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    static CGameState* PushGameState(CGameState* pState);
    // Pops this state, which must be the top, and destroys it.
    void OnDestroy();

    CGameState* GetNextState() const { return m_pNextState; }
    CGameState* GetPreviousState() const { return m_pPreviousState; }
    DWORD GetStateID() const { return m_dwID; }
    static void DumpStateList();

    static CGameState* __CreateFunction();

    // Space a state of this many bytes takes in the arena.
    static int ArenaSize(size_t size) { return static_cast<int>((size + 15) & ~static_cast<size_t>(15)); }

    DWORD m_dwID;
    CGameState* m_pNextState;
    CGameState* m_pPreviousState;
};

// Allocates the state from the arena, constructs it, gives it its id and pushes it; 0 when the
// arena is full.
template <class T>
CGameState* CreateGameState(DWORD dwID) {
    T* pState = new T;
    if (!pState) return nullptr;
    pState->m_dwID = dwID;
    CGameState::PushGameState(pState);
    return pState;
}

// In a state class: its id and creation function. In one source file: its exporter.
#define DECLARE_GAMESTATE(T, id)                                                                  \
public:                                                                                           \
    enum : DWORD { STATE_ID = (id) };                                                             \
    static CGameState* __CreateFunction() { return CreateGameState<T>(STATE_ID); }

#define IMPLEMENT_GAMESTATE(T) static CGameStateExporter s_Exporter##T(&T::__CreateFunction, T::STATE_ID, #T);

// The play state of a running mission: the mission updates, the level and then the mission draw.
class CNormalState : public CGameState {
    DECLARE_GAMESTATE(CNormalState, 2)
public:
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    DWORD OnFinish() override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
};

// Requests state dwID with its parameters; applied at the start of the next tick. A later
// request before then replaces this one.
void SetGameState(DWORD dwID, void* pParam, DWORD dwParam);

extern CGameState* g_pCurrentState;
extern DWORD gs_dwPendingGameState;
extern void* gs_pStateParam;
extern DWORD gs_dwStateParam;
extern BOOL g_bRemoveGameState;
extern CStateMem* g_pStateMem;
