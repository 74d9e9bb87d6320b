// What the player may still place: the running cost of every placed toy group against the arena's
// fixed budgets, and for each ordinary toy type whether one more of it would fit.
#pragma once

#include "Game/Arena/ArenaToyTables.h"
#include "System/Heap/HeapNew.h"
#include "system/Types.h"

struct SToyLoadData {
    u16 physicsStatic;   // static physics objects, extra boxes included
    u16 physicsDynamic;  // movable physics objects
    u16 nGroupInstances; // toy groups
    u16 renderLoad;
    u16 nHObjects;       // world objects (model instances)
    u8 nCarLaunchers;
    u8 nVehicles;        // model instances that become cars
};

// The bits isOverTotals sets, one per budget exceeded.
enum {
    SA_TL_OVER_PHYSICS_STATIC = 1,
    SA_TL_OVER_PHYSICS_DYNAMIC = 2,
    SA_TL_OVER_GROUPS = 4,
    SA_TL_OVER_RENDER = 8,
    SA_TL_OVER_OBJECTS = 16,
    SA_TL_OVER_VEHICLES = 32,
    SA_TL_OVER_LAUNCHERS = 64,
};

// A value type: sums and differences go field by field, each wrapping at its width.
class CToyLoad {
public:
    CToyLoad() { zeroData(); }
    explicit CToyLoad(SAETGtoyGroupTypeId type) { setToyLoad(type); }

    CToyLoad operator+(const CToyLoad& o) const;
    CToyLoad operator-(const CToyLoad& o) const;
    CToyLoad& operator+=(const CToyLoad& o) { return *this = *this + o; }
    CToyLoad& operator-=(const CToyLoad& o) { return *this = *this - o; }

    void zeroData();
    // The cost of one group of the type; the abstract car groups cost as their dearest variety.
    void setToyLoad(SAETGtoyGroupTypeId type);
    // 0 within every budget, else the SA_TL_OVER_* bits of those exceeded.
    unsigned isOverTotals() const;

    SToyLoadData m_data;
};

enum { SA_TOY_AVAILABILITY_UNKNOWN = 255 };

class CArenaToyAllowances {
    KV_HEAP_NEW
public:
    CArenaToyAllowances();

    void addToyToWorldTotal(SAETGtoyGroupTypeId type);
    void removeToyFromWorldTotal(SAETGtoyGroupTypeId type);
    void cleanWorldTotal();
    void recalcAvailability();
    // 0 when one more fits; the varieties answer for their abstract car group.
    u8 toyAvailable(SAETGtoyGroupTypeId type) const;
    void render() {}

    CToyLoad m_currentToyLoad;
    u8 m_aToyAvailability[SA_ETG__Final_Group_Type];
};

extern CArenaToyAllowances* g_pArenaToyAllowances;
void _saCreateArenaToyAllowances();
void _saDestroyArenaToyAllowances();
