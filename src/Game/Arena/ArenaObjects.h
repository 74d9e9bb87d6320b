// The toys placed in the arena. A placed toy is a toy group: one group type (a ramp with its
// landing, a stack of crates, a loop, a car launcher...) at one position and heading, made of one
// to six world instances, each a prop actor or, in play, a car. The arena's objects keep a pool
// of 40 groups within a limit of 60 world instances, the podium (where the player's car starts)
// and the car launchers, and tell the editor which group its cursor or a moved group touches.
#pragma once

#include "Actors/Vehicle.h"
#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaPropActor.h"
#include "Game/Arena/ArenaToyTables.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

class CArenaCarLauncherCar;
struct PHbaseObj;

class CArenaActorGroup {
public:
    CArenaActorGroup() = default;
    ~CArenaActorGroup() { destroy(); }
    CArenaActorGroup(const CArenaActorGroup&) = delete;
    CArenaActorGroup& operator=(const CArenaActorGroup&) = delete;

    // Makes the type's world instances at the position and heading; returns how many.
    unsigned create(SAETGtoyGroupTypeId type, MAv3 pos, float orientY, unsigned int playMode);
    void destroy();
    void moveBy(MAv3 delta, float deltaOrientY);
    void moveTo(MAv3 pos, float orientY);

    SAETGtoyGroupTypeId getToyGroupType() const { return m_toyGroupTypeId; }
    float GetOrientY() const { return m_groupOrientY; }
    const MAv3& GetPosition() const { return m_groupPosition; }
    unsigned GetInstanceCount() const { return m_nWorldInstances; }
    HOBJECT GetInstance(unsigned i) const { return i < m_nWorldInstances ? m_aWorldInstances[i] : nullptr; }

    // The first instance touching the object, or null.
    HOBJECT checkCollisionAgainst(PHbaseObj* pObject) const;
    // 1 when any instance of this group touches any of the other's.
    int checkCollisionAgainst(const CArenaActorGroup* pOther) const;
    void setToyColourState(SA_ETCS_toyColourState state);
    void updateObject();

private:
    void PlaceInstances();

    SAETGtoyGroupTypeId m_toyGroupTypeId = SA_ETG_Podium;
    MAv3 m_groupPosition{0.0f, 0.0f, 0.0f};
    float m_groupOrientY = 0.0f;
    unsigned m_nWorldInstances = 0;
    HOBJECT* m_aWorldInstances = nullptr;
};

class CArenaObjects {
    KV_HEAP_NEW

public:
    enum { MAX_GROUPS = 40, MAX_WORLD_INSTANCES = 60, MAX_LAUNCHERS = 5 };

    CArenaObjects();
    ~CArenaObjects();

    void initialise();
    // Null when the group or instance limit would be passed; nothing then changes.
    CArenaActorGroup* createToyGroup(SAETGtoyGroupTypeId type, MAv3 pos, float orientY, unsigned int playMode);
    void deleteToyGroup(CArenaActorGroup* pGroup);
    void deleteAllToyGroups();

    // The group whose instances touch the object (the editor's cursor), nearest first.
    CArenaActorGroup* checkCollisionAgainst(PHbaseObj* pObject, bool bColour);
    // The nearest group a moved group clashes with.
    CArenaActorGroup* checkCollisionAgainst(CArenaActorGroup* pMoving, bool bColour);
    // The type of the placed group the body belongs to (a prop's body, each of a static toy's
    // bodies, a toy car's body, or one of its trigger volumes); -1 for any other body.
    int toyTypeOfBody(const PHbaseObj* pBody) const;

    // The active groups in list order; the reader steps through them (the layout writer, the
    // editor), and a group deleted meanwhile does not make it skip or repeat one.
    unsigned GetGroupCount() const { return m_nActive; }
    CArenaActorGroup* GetGroup(unsigned i) const { return i < m_nActive ? m_apList[i] : nullptr; }
    void RewindReader() { m_iReadNext = 0; }
    CArenaActorGroup* ReadNext() { return m_iReadNext < m_nActive ? m_apList[m_iReadNext++] : nullptr; }

    unsigned GetWorldInstanceCount() const { return m_arenaWorldInstances; }
    // The car the player drives in the arena. It stays chosen from one visit of the arena to the
    // next (saArenaCarType), as the car choice of the arena's menus leaves it.
    void setCarType(SAECTcarTypeId type);
    SAECTcarTypeId getCarType() const;
    MAv3 getPodiumPos() const;
    float getPodiumOri() const;
    void getCarStartPos(MAv3* pPos, float* pOrientY, VEHICLE_ID vehicle) const;
    void setCarLauncherCar(CArenaCarLauncherCar* pCar);
    // Frees a registered car's slot (the car going away); any other car changes nothing.
    void forgetCarLauncherCar(const CArenaCarLauncherCar* pCar);
    CArenaCarLauncherCar* GetCarLauncherCar(int i) const { return i >= 0 && i < MAX_LAUNCHERS ? m_apCarLauncherCars[i] : nullptr; }
    void fireArenaCarLauncher();

private:
    void RebuildPool();

    CArenaActorGroup m_aGroups[MAX_GROUPS];
    CArenaActorGroup* m_apList[MAX_GROUPS];
    unsigned m_nActive = 0;   // the active part of the list ends here (the first free pointer)
    unsigned m_iReadNext = 0; // the reader's cursor
    unsigned m_arenaWorldInstances = 0;
    CArenaCarLauncherCar* m_apCarLauncherCars[MAX_LAUNCHERS] = {};
};

extern CArenaObjects* g_pArenaObjects;
// Where the player's car starts: on the podium of the open arena's layout, or of the last one
// (the podium is kept from one arena to the next, and starts at its default).
void saGetArenaCarStartPos(MAv3* pPos, float* pOrientY, VEHICLE_ID vehicle);
// The census's "toy-ridden N": the player's car touched a body of a toy of type N (its body in a
// contact, a wheel standing on it, or its trigger volume). Callers test hw::census::g_bOn first.
void saNoteToyRidden(const PHbaseObj* pBody);
// Whether a point of the floor lies on the podium's turntable, which has no body: a wheel
// standing there rides the podium.
bool saIsOnPodium(const MAv3& at);
// The arena's objects as ArenaCreate and ArenaDestroy make and delete them.
void saCreateArenaObjects();
void saDestroyArenaObjects();

// A toy's orientation at a heading: the heading's turn, after a quarter turn about X for a model
// stood on end.
MAq getToyQuaternion(float orientY, bool bStandsOnEnd);
// The world position of a group's model instance.
MAv3 saToyInstancePosition(const MAv3& groupPos, float orientY, const MAv3& offset);
