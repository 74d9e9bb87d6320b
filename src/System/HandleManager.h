// CHandleManager: the system's table of 1,150 object handles, and creation and deletion of objects
// by class name. A released handle goes on a free list and is handed out again first (most
// recently released first); handles are never moved, so an HOBJECT stays valid while the object lives.
#pragma once

#include "system/ClassInfo.h"

enum : int { MAX_HANDLES = 1150 };

class CHandleManager {
public:
    CHandleManager() { Initialize(); }
    virtual ~CHandleManager() = default;

    void Initialize();
    _tagHANDLE* Allocate();
    void Release(_tagHANDLE* pHandle);
    void Broadcast(unsigned uMessageID, void* pParam, DWORD dwParam);
    void Destroy() {}

    // The system's CreateActor, CreateLogicNode and DeleteObject.
    HOBJECT CreateActor(const char* pszClassname, _tagCREATESTRUCT* pCreate);
    HOBJECT CreateLogicNode(const char* pszClassname, unsigned uIdent, void* pProperties);
    void DeleteObject(HOBJECT hObject);

    // The physics library keeps a 32-bit data word per object, too narrow for a host pointer, so
    // the word holds the handle's slot number plus one (0 stays "no handle").
    int HandleToCallbackData(HOBJECT hObject) const;
    HOBJECT CallbackDataToHandle(int iData) const;

    int GetNumHandles() const { return m_iNumHandles; }
    _tagHANDLE* GetHandle(int i) { return &m_HandleArray[i]; }
    bool Owns(HOBJECT hObject) const;

private:
    // Class lookup, singleton reuse and handle allocation shared by actors and logic nodes.
    _tagHANDLE* BeginCreate(const char* pszClassname, CClassInfo** ppClass, bool* pbReused);
    bool FinishCreate(_tagHANDLE* pHandle, CClassInfo* pClass);

    int m_iNumHandles;
    _tagHANDLE m_HandleArray[MAX_HANDLES];
    _tagHANDLE* m_pLastReleased;
};
