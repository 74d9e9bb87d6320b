// The actor of one placed toy model that is not a car: it carries the toy's prop from the arena
// mission's toy table, draws it with the editor's tint, forwards updates and collisions to it, and
// holds the static bodies a static toy is made of beyond the prop's own.
#pragma once

#include "Mission/BaseObject.h"
#include "system/Maths.h"
#include "system/Types.h"

class CProp;
struct PHbaseObj;

// The placement handed to a new prop actor through its creation structure's pContext.
struct SArenaPropActorPlace {
    MAm3 matOri;
    MAv3 vecPos;
};

enum SA_ETCS_toyColourState {
    SA_ETCS_toyColourState_normal = 0,
    SA_ETCS_toyColourState_selectable = 1,
    SA_ETCS_toyColourState_selected = 2,
    SA_ETCS_toyColourState_clash = 3,
};

// The tint message (its parameter is the SA_ETCS_toyColourState).
constexpr DWORD MSG_ARENA_SETTINT = 33059;

class CArenaPropActor : public CBaseObject {
    DECLARE_CREATECLASS(CArenaPropActor)

public:
    enum : u32 { bfStatic = 1, bfPlaymode = 2, bfSleeping = 4 };

    ~CArenaPropActor() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    // Room for n bodies; false when the heap has none or a list is already held.
    bool AllocStaticObject(unsigned n);
    // Appends a body; false when the list is full.
    bool AttachGeoObject(PHbaseObj* pObject);

    CProp* m_pProp = nullptr;
    int m_iToyExportIndex = -1;
    SA_ETCS_toyColourState m_toyTint = SA_ETCS_toyColourState_normal;
    u32 m_toyFlags = 0;
    PHbaseObj** m_ppStaticObjects = nullptr;
    unsigned m_nStaticObjects = 0;
    unsigned m_nStaticRoom = 0;

private:
    void OnCreate(const _tagCREATESTRUCT* pCreate);
    void OnInitialUpdate();
    void OnRender();
    void OnDestroy();
};

// The arena prop actor behind a handle, or null for any other object.
CArenaPropActor* saGetArenaPropActor(HOBJECT hObject);
// The multipliers (red, green, blue, alpha) a tint draws with; normal draws untinted.
MAv4 saToyTintColour(SA_ETCS_toyColourState tint);
// Gives an arena actor's prop back to the mission's pool, after draining the frames in flight that
// may still draw it (once a frame, however many props go), and clears the pointer.
void saDeleteArenaProp(CProp*& pProp);
