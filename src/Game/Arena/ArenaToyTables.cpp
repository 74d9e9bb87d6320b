/*
 * Holds the tables that describe the arena's toys and works out how many physics objects each toy
 * group costs. A group row points to its model instances, and each instance points to a model row
 * carrying export ids, a render load and a mission vehicle. The vehicle leads through
 * MissionVIDeqiv to the loaded mission's car, so table ids must be registered there before loads
 * are calculated. Loads are then written back into saToyGroups, the varieties first and the
 * abstract car groups from them. The remaining functions pick car varieties and look up free toys
 * and prizes.
 */
#include "Game/Arena/ArenaToyTables.h"

#include <algorithm>

#include "Actors/Panel.h"
#include "Mission/Mission.h"
#include "Mission/PropPhysics.h"

// Rows stand in SAETMtoyModelTypeId order and are found by position, so a new model must be
// inserted at the same place in both. The export ids follow no such order: row 12 has id 16 and
// row 14 has id 13. Rows 28 and 29, the abstract cars, have no export model.
const SAStoyModelType aToyModels[SA_ETM__Final_Model_Variety] = {
    {1, 48, 1, ESAMV__invalid},   {2, 255, 8, ESAMV__invalid},  {3, 255, 2, ESAMV__invalid},
    {4, 255, 8, ESAMV__invalid},  {5, 255, 2, ESAMV__invalid},  {6, 255, 2, ESAMV__invalid},
    {7, 255, 8, ESAMV__invalid},  {8, 255, 20, ESAMV__invalid}, {9, 255, 8, ESAMV__invalid},
    {10, 255, 22, ESAMV__invalid}, {11, 255, 8, ESAMV__invalid}, {12, 255, 14, ESAMV__invalid},
    {16, 255, 1, ESAMV__invalid}, {14, 255, 2, ESAMV__invalid}, {13, 255, 4, ESAMV_billboardTrailer},
    {15, 255, 20, ESAMV__invalid}, {17, 255, 18, ESAMV__invalid}, {18, 255, 24, ESAMV__invalid},
    {19, 28, 34, ESAMV__invalid}, {30, 255, 5, ESAMV_carLauncher}, {22, 255, 2, ESAMV__invalid},
    {21, 255, 10, ESAMV__invalid}, {23, 255, 8, ESAMV__invalid}, {24, 255, 8, ESAMV__invalid},
    {25, 255, 4, ESAMV__invalid}, {26, 255, 4, ESAMV__invalid}, {27, 39, 18, ESAMV__invalid},
    {29, 255, 8, ESAMV__invalid}, {255, 255, 4, ESAMV__invalid}, {255, 255, 4, ESAMV__invalid},
    {36, 255, 4, ESAMV_van},      {38, 255, 5, ESAMV_bus},      {40, 255, 4, ESAMV_car2},
    {41, 255, 4, ESAMV_car3},     {30, 255, 4, ESAMV_car1},     {31, 255, 4, ESAMV_car2},
    {32, 255, 4, ESAMV_car3},     {30, 255, 4, ESAMV_car1},     {31, 255, 4, ESAMV_car2},
    {32, 255, 4, ESAMV_car3},
};

namespace {

using I = SAStoyModelInstance;
// Takes only the address of a row, so the instance tables below share the model data instead of
// copying it.
constexpr const SAStoyModelType* M(SAETMtoyModelTypeId id) { return &aToyModels[id]; }

// The y offset lifts a model above the group's origin. SA_TMI_STATIC decides whether the model's
// physics objects count against the static or the movable load.
const I kPodium[] = {{M(SA_ETM_Podium), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kRampLow[] = {{M(SA_ETM_Ramp_Low), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kRampLowLanding[] = {{M(SA_ETM_Ramp_Low_Landing), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kCrate[] = {{M(SA_ETM_Crate), MAv3(0.0f, 0.4f, 0.0f), 0}};
const I kBarrel[] = {{M(SA_ETM_Barrel), MAv3(0.0f, 0.386f, 0.0f), 0}};
const I kBarrier[] = {{M(SA_ETM_Barrier), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
// Five crates 0.8 apart in height, from 0.4 to 3.6, with small x and z shifts so that they do not
// line up exactly.
const I kCrateStack[] = {{M(SA_ETM_Crate), MAv3(0.0f, 0.4f, 0.0f), 0},
                         {M(SA_ETM_Crate), MAv3(0.03f, 1.2f, -0.07f), 0},
                         {M(SA_ETM_Crate), MAv3(-0.02f, 2.0f, 0.04f), 0},
                         {M(SA_ETM_Crate), MAv3(0.0f, 2.8f, -0.02f), 0},
                         {M(SA_ETM_Crate), MAv3(-0.06f, 3.6f, -0.06f), 0}};
const I kFlickRamp[] = {{M(SA_ETM_Flick_Ramp), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kRampMedium[] = {{M(SA_ETM_Ramp_Medium), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kRampMediumLanding[] = {{M(SA_ETM_Ramp_Medium_Landing), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
// A pyramid of three, two and one barrels. Layers are 0.772 apart, twice the first height of
// 0.386, and each layer is shifted by 0.3, half the 0.6 spacing.
const I kBarrelStack[] = {{M(SA_ETM_Barrel), MAv3(-0.6f, 0.386f, 0.0f), 0}, {M(SA_ETM_Barrel), MAv3(0.0f, 0.386f, 0.0f), 0},
                          {M(SA_ETM_Barrel), MAv3(0.6f, 0.386f, 0.0f), 0},  {M(SA_ETM_Barrel), MAv3(-0.3f, 1.158f, 0.0f), 0},
                          {M(SA_ETM_Barrel), MAv3(0.3f, 1.158f, 0.0f), 0},  {M(SA_ETM_Barrel), MAv3(0.0f, 1.93f, 0.0f), 0}};
const I kPipeRamp[] = {{M(SA_ETM_Pipe_Ramp), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kRampHigh[] = {{M(SA_ETM_Ramp_High), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kVan[] = {{M(SA_ETM_Van), MAv3(0.0f, 1.05f, 0.0f), 0}};
const I kSpiralRamp[] = {{M(SA_ETM_Spiral_Ramp), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kHoop[] = {{M(SA_ETM_Hoop), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kBus[] = {{M(SA_ETM_Bus), MAv3(0.0f, 1.52f, 0.0f), 0}};
// Two models alternate up the stack. The bottom car has no flag, while the three above it carry
// SA_TMI_RELEASED.
const I kCarStack[] = {{M(SA_ETM_Car_Horizontal_NoWheels_2), MAv3(0.0f, 0.48f, 0.0f), 0},
                       {M(SA_ETM_Car_Horizontal_NoWheels_3), MAv3(0.0f, 1.313f, 0.0f), SA_TMI_RELEASED},
                       {M(SA_ETM_Car_Horizontal_NoWheels_2), MAv3(0.0f, 2.332f, 0.0f), SA_TMI_RELEASED},
                       {M(SA_ETM_Car_Horizontal_NoWheels_3), MAv3(0.0f, 3.165f, 0.0f), SA_TMI_RELEASED}};
const I kGate[] = {{M(SA_ETM_Gate), MAv3(0.0f, 0.0f, 0.0f), 0}};
const I kTrailerPyro[] = {{M(SA_ETM_Trailer_Pyro), MAv3(0.0f, 1.465f, 0.0f), SA_TMI_STATIC}};
const I kWheelieRamp[] = {{M(SA_ETM_Wheelie_Ramp), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kGroundPyro[] = {{M(SA_ETM_Ground_Pyro), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kLoopSmall[] = {{M(SA_ETM_Loop_Small), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kRampVertical[] = {{M(SA_ETM_Ramp_Vertical), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kBillboard[] = {{M(SA_ETM_Billboard_Trailer), MAv3(0.0f, 1.825f, 0.0f), SA_TMI_PARKED},
                        {M(SA_ETM_Billboard), MAv3(0.0f, 4.104f, -1.921f), SA_TMI_LOWERED}};
const I kCannon[] = {{M(SA_ETM_Cannon_Jump), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
const I kTrailer[] = {{M(SA_ETM_Truck_Jump_Body), MAv3(0.0f, 1.476f, 0.0f), SA_TMI_STATIC},
                      {M(SA_ETM_Truck_Jump_Bits), MAv3(0.0f, 3.386f, 6.528f), SA_TMI_SLEEPING}};
const I kLoopBig[] = {{M(SA_ETM_Loop_Big), MAv3(0.0f, 0.0f, 0.0f), SA_TMI_STATIC}};
// Only the car carries the launcher flag, so a group counts as one launcher. The house's 0x31 is
// SA_TMI_STATIC, SA_TMI_PARKED and SA_TMI_LOWERED together, which puts its physics objects in the
// static load.
const I kLauncher[] = {{M(SA_ETM_Car_Launcher_Car), MAv3(0.0f, 0.575f, 0.0f), SA_TMI_LAUNCHER},
                       {M(SA_ETM_Car_Launcher_House), MAv3(0.0f, 0.575f, 0.0f), 0x31}};
const I kCarH1[] = {{M(SA_ETM_Car_Horizontal_1), MAv3(0.0f, 0.575f, 0.0f), 0}};
const I kCarH2[] = {{M(SA_ETM_Car_Horizontal_2), MAv3(0.0f, 0.807f, 0.0f), 0}};
const I kCarH3[] = {{M(SA_ETM_Car_Horizontal_3), MAv3(0.0f, 0.622f, 0.0f), 0}};
const I kCarV1[] = {{M(SA_ETM_Car_Vertical_1), MAv3(0.0f, 2.196f, 0.0f), SA_TMI_ON_END}};
const I kCarV2[] = {{M(SA_ETM_Car_Vertical_2), MAv3(0.0f, 2.493f, 0.0f), SA_TMI_ON_END}};
const I kCarV3[] = {{M(SA_ETM_Car_Vertical_3), MAv3(0.0f, 2.036f, 0.0f), SA_TMI_ON_END}};

// The instance count is taken from the array's length, so the two cannot disagree. Both physics
// loads start at 0 and stay so until calcGroupPhysicsLoad writes them.
template <size_t N> constexpr SAStoyGroupType Group(const I (&a)[N], u8 extra = 0) {
    return {static_cast<u8>(N), a, 0, 0, extra};
}
// The null instance list is what makes saCalcAllGroupsPhysicsLoad pass over these rows in its
// first step.
constexpr SAStoyGroupType kAbstract = {0, nullptr, 0, 0, 0};

const int g_aFreeToys[9] = {SA_ETG_Podium, SA_ETG_Ramp_Low, SA_ETG_Ramp_Low_Landing, SA_ETG_Crate, SA_ETG_Barrel,
                            SA_ETG_Barrier, SA_ETG_Crate_Stack, SA_ETG_Car_Horizontal, SA_ETG_Flick_Ramp};
// The order is the order of winning, since saGetWhichToyPrizeForMission indexes by mission.
// Together with the nine free toys, this list names each of the 34 ordinary group types exactly
// once.
const int g_aPrizeToys[25] = {
    SA_ETG_Ramp_Medium, SA_ETG_Ramp_Medium_Landing, SA_ETG_Barrel_Stack, SA_ETG_Pipe_Ramp, SA_ETG_Ramp_High,
    SA_ETG_Car_Vertical, SA_ETG_Van, SA_ETG_Spiral_Ramp, SA_ETG_Car_Launcher, SA_ETG_Hoop, SA_ETG_Bus,
    SA_ETG_Ramp_Low_With_Pyro, SA_ETG_Car_Stack, SA_ETG_Ramp_Medium_With_Pyro, SA_ETG_Flaming_Gate,
    SA_ETG_Flatbed_Truck_With_Pyro, SA_ETG_Ramp_High_With_Pyro, SA_ETG_Wheelie_Ramp, SA_ETG_Ground_Pyro,
    SA_ETG_Loop_Small, SA_ETG_Ramp_Vertical_With_Pyro, SA_ETG_Billboard_Truck, SA_ETG_Cannon_Jump, SA_ETG_Trailer,
    SA_ETG_Loop_Big};

} // namespace

// Indexed by SAETGtoyGroupTypeId, varieties last, so the order must match the enum. A ramp with
// and without pyrotechnics shares one instance array and differs only in the extra box:
// Group(kRampLow) and Group(kRampLow, 1).
SAStoyGroupType saToyGroups[SA_ETG__Final_Group_Variety] = {
    Group(kPodium),      Group(kRampLow),        Group(kRampLowLanding),    Group(kCrate),
    Group(kBarrel),      Group(kBarrier),        Group(kCrateStack),        kAbstract,
    Group(kFlickRamp),   Group(kRampMedium),     Group(kRampMediumLanding), Group(kBarrelStack),
    Group(kPipeRamp),    Group(kRampHigh),       kAbstract,                 Group(kVan),
    Group(kSpiralRamp),  Group(kHoop),           Group(kBus),               Group(kRampLow, 1),
    Group(kCarStack),    Group(kRampMedium, 1),  Group(kGate),              Group(kTrailerPyro, 1),
    Group(kRampHigh, 1), Group(kWheelieRamp),    Group(kGroundPyro, 1),     Group(kLoopSmall, 2),
    Group(kRampVertical, 1), Group(kBillboard),  Group(kCannon, 1),         Group(kTrailer),
    Group(kLoopBig, 2),  Group(kLauncher),       Group(kCarH1),             Group(kCarH2),
    Group(kCarH3),       Group(kCarV1),          Group(kCarV2),             Group(kCarV3),
};

// Indexed by ESAMissionVehicle. Rows 0 and 5 both hold vehicle id 104.
SMissionVIDequiv MissionVIDeqiv[ESAMV__invalid] = {
    {104, -1}, {105, -1}, {106, -1}, {110, -1}, {112, -1}, {104, -1}, {114, -1},
};

// The loop runs on after a match because an id may occur twice: setting table id 3 for vehicle 104
// fills rows 0 and 5. An id found in no row changes nothing.
void saSetMissionTableIdForVehicleId(short iVehicleId, short iTableId) {
    for (SMissionVIDequiv& e : MissionVIDeqiv)
        if (e.vehicleId == iVehicleId) e.missionTableId = iTableId;
}

// The result is -1 both for a vehicle outside the table and for one whose table id has not been
// set yet, so callers need a single test.
short saGetExportVehicleForExportModelId(ESAMissionVehicle eVehicle) {
    return eVehicle >= ESAMV_car1 && eVehicle < ESAMV__invalid ? MissionVIDeqiv[eVehicle].missionTableId : -1;
}

// Pointer subtraction gives the row number, which holds only for a pointer into aToyModels itself,
// not for a copy of a row.
int saGetToyModelIdFromToyModel(const SAStoyModelType* pModel) { return static_cast<int>(pModel - aToyModels); }

namespace {

// The physics objects one toy model may make: the larger of its mission car's loose parts and its
// props' panels (the play model and the editor's).
int ModelPhysicsObjects(const SAStoyModelType& model, bool bStatic) {
    CMission* pMission = CMission::GetInstance();
    // With no mission there is nothing to measure, and the model counts as 0 objects.
    if (!pMission) return 0;
    int n = 0;
    if (model.missionVehicle != ESAMV__invalid) {
        // A vehicle without a table id is not looked up, so loads calculated before the ids are
        // registered leave out the cars' loose parts.
        const short table = saGetExportVehicleForExportModelId(model.missionVehicle);
        if (table >= 0) {
            const u8* pCar = pMission->GetNonPlayerCar(pMission->GetNPCVehicleID(table));
            if (pCar) n = QueryPotentialPhysicsObjects(reinterpret_cast<VEHICLE*>(const_cast<u8*>(pCar)));
        }
    }
    // The maximum is taken, not the sum, because the play model and the editor's stand in for one
    // another. With 6 car parts and props of 4 and 9 panels the answer is 9. Ids of 255 or beyond
    // the mission's toy table are skipped.
    for (u8 id : {model.exportModelId, model.exportModelIdEdit}) {
        if (id >= 255 || id >= CMission::MAX_ARENA_TOYS) continue;
        const _tagPROP* pProp = pMission->GetPropRecord(CMission::GetArenaToy(id).iProp);
        if (pProp) n = std::max(n, PropQueryPanelCount(pProp, bStatic));
    }
    return n;
}

} // namespace

// Sums over the instances, so a crate stack whose crate makes 1 object costs 5 movable and 0
// static. The sums are u8 and must stay below 256. physicsExtraBoxes is left alone, as it comes
// from the table.
void calcGroupPhysicsLoad(SAStoyGroupType* pGroup) {
    u8 loadStatic = 0, loadDynamic = 0;
    for (int i = 0; i < pGroup->nToyModelInstances; ++i) {
        const SAStoyModelInstance& inst = pGroup->aToyModelInstances[i];
        const bool bStatic = (inst.bfFlags & SA_TMI_STATIC) != 0;
        const int n = ModelPhysicsObjects(*inst.pToyModelType, bStatic);
        (bStatic ? loadStatic : loadDynamic) += static_cast<u8>(n);
    }
    pGroup->physicsPrimLoadStatic = loadStatic;
    pGroup->physicsPrimLoadDynamic = loadDynamic;
}

void saCalcAllGroupsPhysicsLoad() {
    for (SAStoyGroupType& g : saToyGroups)
        if (g.aToyModelInstances) calcGroupPhysicsLoad(&g);
    // Must come after the loop, because it reads the loads just calculated for the varieties.
    saCalcCarGroupsPhysicsLoad();
}

// Each field is cleared first, so that a larger value from an earlier calculation cannot survive.
// The fields are compared separately: movable loads of 4, 7 and 5 give 7, whichever variety has
// the largest static load.
void saCalcCarGroupsPhysicsLoad() {
    const auto maxOf = [](SAStoyGroupType& out, int first, int last) {
        out.physicsPrimLoadStatic = out.physicsPrimLoadDynamic = out.physicsExtraBoxes = 0;
        for (int i = first; i <= last; ++i) {
            out.physicsPrimLoadStatic = std::max(out.physicsPrimLoadStatic, saToyGroups[i].physicsPrimLoadStatic);
            out.physicsPrimLoadDynamic = std::max(out.physicsPrimLoadDynamic, saToyGroups[i].physicsPrimLoadDynamic);
            out.physicsExtraBoxes = std::max(out.physicsExtraBoxes, saToyGroups[i].physicsExtraBoxes);
        }
    };
    maxOf(saToyGroups[SA_ETG_Car_Horizontal], SA_ETG__Car_Horizontal_First, SA_ETG__Car_Horizontal_Final);
    maxOf(saToyGroups[SA_ETG_Car_Vertical], SA_ETG__Car_Vertical_First, SA_ETG__Car_Vertical_Final);
}

// Not random but a fixed cycle: successive calls return 34, 35, 36 and then 34 again.
SAETGtoyGroupTypeId getRandomToy_HorizontalCar() {
    static unsigned cycleCount = 0;
    return static_cast<SAETGtoyGroupTypeId>(SA_ETG__Car_Horizontal_First + cycleCount++ % 3);
}

// Has its own counter, so horizontal picks do not disturb this cycle of 37, 38, 39.
SAETGtoyGroupTypeId getRandomToy_VerticalCar() {
    static unsigned cycleCount = 0;
    return static_cast<SAETGtoyGroupTypeId>(SA_ETG__Car_Vertical_First + cycleCount++ % 3);
}

bool isToyAVariety_CarHorizontal(int iType) {
    return iType >= SA_ETG__Car_Horizontal_First && iType <= SA_ETG__Car_Horizontal_Final;
}
bool isToyAVariety_CarVertical(int iType) {
    return iType >= SA_ETG__Car_Vertical_First && iType <= SA_ETG__Car_Vertical_Final;
}

int saGetNumFreeToys() { return 9; }
// An index out of range gives 0, which is also SA_ETG_Podium, so a caller must bound i by
// saGetNumFreeToys rather than test the result.
int saGetFreeToy(int i) { return i >= 0 && i < 9 ? g_aFreeToys[i] : 0; }

// The list is static and overwritten by the next call, so use it before asking again. Only the
// first *pCount entries belong to the answer, as the second slot may be left from mission 0.
// pCount may be null.
const int* saGetWhichToyPrizeForMission(unsigned int mission, unsigned int* pCount) {
    static int s_List[2];
    if (mission > 23) {
        if (pCount) *pCount = 0;
        return nullptr;
    }
    if (mission == 0) {
        s_List[0] = SA_ETG_Ramp_Medium;
        s_List[1] = g_aPrizeToys[1];
        if (pCount) *pCount = 2;
    } else {
        // Mission 0 takes the first two prizes, so later missions are shifted by one: mission 1
        // gives entry 2, the barrel stack, and mission 23 gives entry 24, the big loop.
        s_List[0] = g_aPrizeToys[mission + 1];
        if (pCount) *pCount = 1;
    }
    return s_List;
}

// The three menus together list each ordinary group type once, except the podium, which is in none
// of them. A menu's length must match its count in the header.
const SAETGtoyGroupTypeId saRampMenu[SA_RAMP_MENU_COUNT] = {
    SA_ETG_Ramp_Low, SA_ETG_Ramp_Low_Landing, SA_ETG_Ramp_High, SA_ETG_Ramp_Medium, SA_ETG_Ramp_Medium_Landing,
    SA_ETG_Flick_Ramp, SA_ETG_Ramp_Vertical_With_Pyro, SA_ETG_Spiral_Ramp, SA_ETG_Ramp_Low_With_Pyro,
    SA_ETG_Ramp_Medium_With_Pyro, SA_ETG_Ramp_High_With_Pyro, SA_ETG_Wheelie_Ramp};
// Cars appear here as their abstract groups, not as varieties.
const SAETGtoyGroupTypeId saSmashMenu[SA_SMASH_MENU_COUNT] = {
    SA_ETG_Crate, SA_ETG_Crate_Stack, SA_ETG_Billboard_Truck, SA_ETG_Barrel, SA_ETG_Barrel_Stack,
    SA_ETG_Car_Horizontal, SA_ETG_Van, SA_ETG_Bus, SA_ETG_Car_Vertical, SA_ETG_Car_Stack};
const SAETGtoyGroupTypeId saSpecialMenu[SA_SPECIAL_MENU_COUNT] = {
    SA_ETG_Cannon_Jump, SA_ETG_Hoop, SA_ETG_Flaming_Gate, SA_ETG_Flatbed_Truck_With_Pyro, SA_ETG_Loop_Small,
    SA_ETG_Loop_Big, SA_ETG_Trailer, SA_ETG_Car_Launcher, SA_ETG_Ground_Pyro, SA_ETG_Pipe_Ramp, SA_ETG_Barrier};
