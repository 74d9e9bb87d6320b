/*
 * Keeps a running total of what the placed toy groups cost and turns it into one answer per
 * ordinary toy type. A CToyLoad is built from a type's row in saToyGroups, added to or taken from
 * the total, and every such change recomputes the whole availability table, which toyAvailable
 * then merely reads. The physics part of a cost comes from loads that saCalcAllGroupsPhysicsLoad
 * fills in, so that must run before toys are counted.
 */
#include "Game/Arena/ArenaToyAllowances.h"

#include <cstring>

CArenaToyAllowances* g_pArenaToyAllowances = nullptr;

namespace {

// A load equal to its budget still fits, since isOverTotals tests with a strict greater-than.
constexpr unsigned kMaxPhysicsStatic = 200, kMaxPhysicsDynamic = 360, kMaxGroups = 40, kMaxRender = 100,
                   kMaxObjects = 60, kMaxVehicles = 20, kMaxLaunchers = 5;

// Field sums are computed as int, so they need an explicit narrowing inside the braced lists. A
// u16 field going from 3 to 3 - 5 holds 65534, and adding 5 again restores 3.
template <class T> T Wrap(unsigned v) { return static_cast<T>(v); }

} // namespace

CToyLoad CToyLoad::operator+(const CToyLoad& o) const {
    CToyLoad r;
    const SToyLoadData &a = m_data, &b = o.m_data;
    r.m_data = {Wrap<u16>(a.physicsStatic + b.physicsStatic), Wrap<u16>(a.physicsDynamic + b.physicsDynamic),
                Wrap<u16>(a.nGroupInstances + b.nGroupInstances), Wrap<u16>(a.renderLoad + b.renderLoad),
                Wrap<u16>(a.nHObjects + b.nHObjects), Wrap<u8>(a.nCarLaunchers + b.nCarLaunchers),
                Wrap<u8>(a.nVehicles + b.nVehicles)};
    return r;
}

CToyLoad CToyLoad::operator-(const CToyLoad& o) const {
    CToyLoad r;
    const SToyLoadData &a = m_data, &b = o.m_data;
    r.m_data = {Wrap<u16>(a.physicsStatic - b.physicsStatic), Wrap<u16>(a.physicsDynamic - b.physicsDynamic),
                Wrap<u16>(a.nGroupInstances - b.nGroupInstances), Wrap<u16>(a.renderLoad - b.renderLoad),
                Wrap<u16>(a.nHObjects - b.nHObjects), Wrap<u8>(a.nCarLaunchers - b.nCarLaunchers),
                Wrap<u8>(a.nVehicles - b.nVehicles)};
    return r;
}

void CToyLoad::zeroData() { m_data = {}; }

// The abstract car groups have no model instances, so the third variety stands in for them. A type
// outside the table costs nothing. A car launcher group gives 2 objects, render load 5 + 2 = 7, 1
// launcher and 1 vehicle.
void CToyLoad::setToyLoad(SAETGtoyGroupTypeId type) {
    zeroData();
    if (type == SA_ETG_Car_Horizontal) type = SA_ETG_Car_Horizontal_3;
    if (type == SA_ETG_Car_Vertical) type = SA_ETG_Car_Vertical_3;
    if (type < 0 || type >= SA_ETG__Final_Group_Variety) return;
    const SAStoyGroupType& g = saToyGroups[type];
    m_data.physicsStatic = Wrap<u16>(g.physicsPrimLoadStatic + g.physicsExtraBoxes);
    m_data.physicsDynamic = g.physicsPrimLoadDynamic;
    m_data.nGroupInstances = 1;
    for (unsigned i = 0; i < g.nToyModelInstances; ++i) {
        const SAStoyModelInstance& inst = g.aToyModelInstances[i];
        ++m_data.nHObjects;
        m_data.renderLoad = Wrap<u16>(m_data.renderLoad + inst.pToyModelType->renderLoad);
        if (inst.bfFlags & SA_TMI_LAUNCHER) ++m_data.nCarLaunchers;
        if (inst.pToyModelType->missionVehicle != ESAMV__invalid) ++m_data.nVehicles;
    }
}

unsigned CToyLoad::isOverTotals() const {
    unsigned bits = 0;
    if (m_data.physicsStatic > kMaxPhysicsStatic) bits |= SA_TL_OVER_PHYSICS_STATIC;
    if (m_data.physicsDynamic > kMaxPhysicsDynamic) bits |= SA_TL_OVER_PHYSICS_DYNAMIC;
    if (m_data.nGroupInstances > kMaxGroups) bits |= SA_TL_OVER_GROUPS;
    if (m_data.renderLoad > kMaxRender) bits |= SA_TL_OVER_RENDER;
    if (m_data.nHObjects > kMaxObjects) bits |= SA_TL_OVER_OBJECTS;
    if (m_data.nVehicles > kMaxVehicles) bits |= SA_TL_OVER_VEHICLES;
    if (m_data.nCarLaunchers > kMaxLaunchers) bits |= SA_TL_OVER_LAUNCHERS;
    return bits;
}

CArenaToyAllowances::CArenaToyAllowances() {
    std::memset(m_aToyAvailability, SA_TOY_AVAILABILITY_UNKNOWN, sizeof m_aToyAvailability);
}

// The budgets are shared, so one placement can change the answer for every type. The bits add up
// to at most 127 and never collide with the unknown value 255.
void CArenaToyAllowances::recalcAvailability() {
    for (int t = 0; t < SA_ETG__Final_Group_Type; ++t) {
        const CToyLoad one(static_cast<SAETGtoyGroupTypeId>(t));
        m_aToyAvailability[t] = static_cast<u8>((one + m_currentToyLoad).isOverTotals());
    }
}

void CArenaToyAllowances::addToyToWorldTotal(SAETGtoyGroupTypeId type) {
    m_currentToyLoad += CToyLoad(type);
    recalcAvailability();
}

// The cost is worked out afresh from saToyGroups, so it cancels the earlier addition only if the
// group loads have not changed in between.
void CArenaToyAllowances::removeToyFromWorldTotal(SAETGtoyGroupTypeId type) {
    m_currentToyLoad -= CToyLoad(type);
    recalcAvailability();
}

void CArenaToyAllowances::cleanWorldTotal() {
    m_currentToyLoad.zeroData();
    recalcAvailability();
}

// The table stops before the varieties, hence the mapping back to the abstract groups.
u8 CArenaToyAllowances::toyAvailable(SAETGtoyGroupTypeId type) const {
    if (isToyAVariety_CarHorizontal(type)) type = SA_ETG_Car_Horizontal;
    if (isToyAVariety_CarVertical(type)) type = SA_ETG_Car_Vertical;
    // Outside the placeable types nothing fits.
    if (type < 0 || type >= SA_ETG__Final_Group_Type) return SA_TOY_AVAILABILITY_UNKNOWN;
    return m_aToyAvailability[type];
}

void _saCreateArenaToyAllowances() { g_pArenaToyAllowances = new CArenaToyAllowances; }
void _saDestroyArenaToyAllowances() {
    delete g_pArenaToyAllowances;
    g_pArenaToyAllowances = nullptr;
}
