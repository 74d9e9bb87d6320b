// The arena's toy and car tables against the figures the game's data and the career rely on, and
// the lookups over them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaToyTables.h"

namespace {

TEST(ToyTables, GroupTypesHaveTheirInstancesFlagsAndTriggerBoxes) {
    // Per group: instances, extra boxes, first instance's model and flags, its offset's height.
    struct Row {
        // A count of 0 marks an abstract car group, rows 7 and 14. The extra boxes go with the
        // toy's triggers: the ground pyro has 1 for its fuse, a loop has 2 for its halves.
        int n, extra, model, flags;
        float y;
    };
    // The position of a row is the group's id, so the order must follow SAETGtoyGroupTypeId. A row
    // left out at the end would be filled with zeros and be taken for a group without instances.
    const std::array<Row, SA_ETG__Final_Group_Variety> rows = {{
        {1, 0, SA_ETM_Podium, 1, 0},        {1, 0, SA_ETM_Ramp_Low, 1, 0},
        {1, 0, SA_ETM_Ramp_Low_Landing, 1, 0}, {1, 0, SA_ETM_Crate, 0, 0.4f},
        {1, 0, SA_ETM_Barrel, 0, 0.386f},   {1, 0, SA_ETM_Barrier, 1, 0},
        {5, 0, SA_ETM_Crate, 0, 0.4f},      {0, 0, -1, 0, 0},
        {1, 0, SA_ETM_Flick_Ramp, 1, 0},    {1, 0, SA_ETM_Ramp_Medium, 1, 0},
        {1, 0, SA_ETM_Ramp_Medium_Landing, 1, 0}, {6, 0, SA_ETM_Barrel, 0, 0.386f},
        {1, 0, SA_ETM_Pipe_Ramp, 1, 0},     {1, 0, SA_ETM_Ramp_High, 1, 0},
        {0, 0, -1, 0, 0},                   {1, 0, SA_ETM_Van, 0, 1.05f},
        {1, 0, SA_ETM_Spiral_Ramp, 1, 0},   {1, 0, SA_ETM_Hoop, 1, 0},
        {1, 0, SA_ETM_Bus, 0, 1.52f},       {1, 1, SA_ETM_Ramp_Low, 1, 0},
        {4, 0, SA_ETM_Car_Horizontal_NoWheels_2, 0, 0.48f}, {1, 1, SA_ETM_Ramp_Medium, 1, 0},
        {1, 0, SA_ETM_Gate, 0, 0},          {1, 1, SA_ETM_Trailer_Pyro, 1, 1.465f},
        {1, 1, SA_ETM_Ramp_High, 1, 0},     {1, 0, SA_ETM_Wheelie_Ramp, 1, 0},
        {1, 1, SA_ETM_Ground_Pyro, 1, 0},   {1, 2, SA_ETM_Loop_Small, 1, 0},
        {1, 1, SA_ETM_Ramp_Vertical, 1, 0}, {2, 0, SA_ETM_Billboard_Trailer, 0x10, 1.825f},
        {1, 1, SA_ETM_Cannon_Jump, 1, 0},   {2, 0, SA_ETM_Truck_Jump_Body, 1, 1.476f},
        {1, 2, SA_ETM_Loop_Big, 1, 0},      {2, 0, SA_ETM_Car_Launcher_Car, 4, 0.575f},
        {1, 0, SA_ETM_Car_Horizontal_1, 0, 0.575f}, {1, 0, SA_ETM_Car_Horizontal_2, 0, 0.807f},
        {1, 0, SA_ETM_Car_Horizontal_3, 0, 0.622f}, {1, 0, SA_ETM_Car_Vertical_1, 2, 2.196f},
        {1, 0, SA_ETM_Car_Vertical_2, 2, 2.493f},   {1, 0, SA_ETM_Car_Vertical_3, 2, 2.036f},
    }};
    for (int g = 0; g < SA_ETG__Final_Group_Variety; ++g) {
        const SAStoyGroupType& t = saToyGroups[g];
        const Row& r = rows[g];
        EXPECT_EQ(t.nToyModelInstances, r.n) << g;
        EXPECT_EQ(t.physicsExtraBoxes, r.extra) << g;
        // A group without instances must have a null pointer, not a pointer to an empty list. The
        // rest of its row is not compared.
        if (r.n == 0) {
            EXPECT_EQ(t.aToyModelInstances, nullptr) << g;
            continue;
        }
        // An assertion that ends the test, because the lines below read through this pointer.
        ASSERT_NE(t.aToyModelInstances, nullptr) << g;
        EXPECT_EQ(saGetToyModelIdFromToyModel(t.aToyModelInstances[0].pToyModelType), r.model) << g;
        EXPECT_EQ(t.aToyModelInstances[0].bfFlags, r.flags) << g;
        EXPECT_FLOAT_EQ(t.aToyModelInstances[0].posOffset[1], r.y) << g;
        // The row describes only the first instance. This loop goes over all of them and requires
        // a model id inside the table, as an index into aToyModels needs.
        for (int i = 0; i < t.nToyModelInstances; ++i) {
            const int m = saGetToyModelIdFromToyModel(t.aToyModelInstances[i].pToyModelType);
            EXPECT_TRUE(m >= 0 && m < SA_ETM__Final_Model_Variety) << g << "/" << i;
        }
    }
    // The instances beyond the first that carry their own placement.
    EXPECT_FLOAT_EQ(saToyGroups[SA_ETG_Crate_Stack].aToyModelInstances[4].posOffset[0], -0.06f);
    // The later heights differ from the first ones: 3.6 is 0.4 + 4 x 0.8 for the fifth crate, and
    // 1.93 is 5 x 0.386 for the sixth barrel. An instance that merely repeated the first one's
    // offset would fail.
    EXPECT_FLOAT_EQ(saToyGroups[SA_ETG_Crate_Stack].aToyModelInstances[4].posOffset[1], 3.6f);
    EXPECT_FLOAT_EQ(saToyGroups[SA_ETG_Barrel_Stack].aToyModelInstances[5].posOffset[1], 1.93f);
    EXPECT_EQ(saToyGroups[SA_ETG_Car_Stack].aToyModelInstances[3].bfFlags, 0x40);
    EXPECT_EQ(saToyGroups[SA_ETG_Billboard_Truck].aToyModelInstances[1].bfFlags, 0x20);
    EXPECT_FLOAT_EQ(saToyGroups[SA_ETG_Billboard_Truck].aToyModelInstances[1].posOffset[2], -1.921f);
    EXPECT_EQ(saToyGroups[SA_ETG_Trailer].aToyModelInstances[1].bfFlags, 8);
    EXPECT_FLOAT_EQ(saToyGroups[SA_ETG_Trailer].aToyModelInstances[1].posOffset[2], 6.528f);
    // The flags are compared as a whole mask: 0x31 is 0x20, 0x10 and 0x01 together, so one bit
    // gained or lost fails.
    EXPECT_EQ(saToyGroups[SA_ETG_Car_Launcher].aToyModelInstances[1].bfFlags, 0x31);
}

TEST(ToyTables, ModelTypesNameTheirMissionToysAndVehicles) {
    // Indexed by model id. The export ids are not unique: the last six entries repeat 30, 31 and
    // 32, and 30 occurs once more before them, so an export id cannot be turned back into one
    // model.
    const std::array<int, 40> model = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 16, 14, 13, 15, 17, 18, 19, 30,
                                       22, 21, 23, 24, 25, 26, 27, 29, 255, 255, 36, 38, 40, 41, 30, 31, 32, 30, 31, 32};
    // These are the figures a group's render load is summed from, against the arena's budget of
    // 100. Three instances of the dearest model, at 34, would come to 102 and exceed it.
    const std::array<int, 40> load = {1, 8, 2, 8, 2,  2,  8,  20, 8, 22, 8, 14, 1, 2, 4, 20, 18, 24, 34, 5,
                                      2, 10, 8, 8, 4, 4, 18, 8,  4, 4,  4, 5,  4, 4, 4, 4,  4,  4,  4,  4};
    for (int m = 0; m < SA_ETM__Final_Model_Variety; ++m) {
        EXPECT_EQ(aToyModels[m].exportModelId, model[m]) << m;
        EXPECT_EQ(aToyModels[m].renderLoad, load[m]) << m;
        // Three models carry an edit id of their own; for the others the entry is 255.
        const int edit = m == SA_ETM_Podium ? 48 : m == SA_ETM_Loop_Big ? 28 : m == SA_ETM_Gate ? 39 : 255;
        EXPECT_EQ(aToyModels[m].exportModelIdEdit, edit) << m;
    }
    // Several models may share a vehicle: ESAMV_car2 serves the wheelless, the horizontal and the
    // vertical car. The list therefore goes from model to vehicle and cannot be reversed.
    const std::vector<std::pair<int, ESAMissionVehicle>> cars = {
        {SA_ETM_Billboard_Trailer, ESAMV_billboardTrailer}, {SA_ETM_Car_Launcher_Car, ESAMV_carLauncher},
        {SA_ETM_Van, ESAMV_van}, {SA_ETM_Bus, ESAMV_bus}, {SA_ETM_Car_Horizontal_NoWheels_2, ESAMV_car2},
        {SA_ETM_Car_Horizontal_NoWheels_3, ESAMV_car3}, {SA_ETM_Car_Horizontal_1, ESAMV_car1},
        {SA_ETM_Car_Horizontal_2, ESAMV_car2}, {SA_ETM_Car_Horizontal_3, ESAMV_car3},
        {SA_ETM_Car_Vertical_1, ESAMV_car1}, {SA_ETM_Car_Vertical_2, ESAMV_car2}, {SA_ETM_Car_Vertical_3, ESAMV_car3}};
    int nCars = 0;
    for (int m = 0; m < SA_ETM__Final_Model_Variety; ++m)
        if (aToyModels[m].missionVehicle != ESAMV__invalid) ++nCars;
    EXPECT_EQ(nCars, static_cast<int>(cars.size())); // no model is a car by mistake
    for (auto [m, v] : cars) EXPECT_EQ(aToyModels[m].missionVehicle, v) << m;
}

TEST(ToyTables, MissionVehiclesAreUnknownUntilTheMissionRegistersThem) {
    for (int v = ESAMV_car1; v < ESAMV__invalid; ++v)
        EXPECT_EQ(saGetExportVehicleForExportModelId(static_cast<ESAMissionVehicle>(v)), -1) << v;
    // Indexed by ESAMissionVehicle. Vehicle 104 stands at both 0 and 5, so a registration has to
    // go through the whole table and not stop at the first match.
    const std::array<int, 7> ids = {104, 105, 106, 110, 112, 104, 114};
    for (int v = 0; v < 7; ++v) EXPECT_EQ(MissionVIDeqiv[v].vehicleId, ids[v]);
    // The launcher car shares the first wreck's vehicle: one registration sets both.
    saSetMissionTableIdForVehicleId(104, 3);
    saSetMissionTableIdForVehicleId(114, 5);
    // No entry has vehicle 99, so this registration must change nothing. The check that ESAMV_car2
    // still gives -1 would show it landing there by mistake.
    saSetMissionTableIdForVehicleId(99, 7);
    EXPECT_EQ(saGetExportVehicleForExportModelId(ESAMV_car1), 3);
    EXPECT_EQ(saGetExportVehicleForExportModelId(ESAMV_carLauncher), 3);
    EXPECT_EQ(saGetExportVehicleForExportModelId(ESAMV_billboardTrailer), 5);
    EXPECT_EQ(saGetExportVehicleForExportModelId(ESAMV_car2), -1);
    EXPECT_EQ(saGetExportVehicleForExportModelId(ESAMV__invalid), -1);
    // The table is global and there is no fixture to reset it. Without this, the first loop would
    // fail if the test were repeated in the same process.
    for (SMissionVIDequiv& e : MissionVIDeqiv) e.missionTableId = -1;
}

TEST(ToyTables, AbstractCarGroupsTakeTheLargestLoadOfTheirVarieties) {
    // A copy of the whole table, taken before anything is changed, because the calculation writes
    // to the abstract groups as well as reading the varieties.
    const std::array<SAStoyGroupType, SA_ETG__Final_Group_Variety> saved = [] {
        std::array<SAStoyGroupType, SA_ETG__Final_Group_Variety> a{};
        for (int i = 0; i < SA_ETG__Final_Group_Variety; ++i) a[i] = saToyGroups[i];
        return a;
    }();
    // Columns are static load, dynamic load and extra boxes; the first three rows are the
    // horizontal varieties, the last three the vertical ones. The maximum is taken per column: the
    // horizontal result 7, 9, 1 mixes two varieties and matches none of them as a whole.
    const u8 loads[6][3] = {{3, 9, 0}, {7, 2, 1}, {5, 5, 0}, {1, 1, 0}, {0, 4, 2}, {6, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        // Relies on the six variety ids being consecutive, 34 to 39, so that adding 3 to the first
        // horizontal one gives the first vertical one.
        SAStoyGroupType& g = saToyGroups[SA_ETG_Car_Horizontal_1 + i];
        g.physicsPrimLoadStatic = loads[i][0];
        g.physicsPrimLoadDynamic = loads[i][1];
        g.physicsExtraBoxes = loads[i][2];
    }
    // Larger than any variety's load, so a maximum that started from the old entry would keep 200
    // instead of giving 7.
    saToyGroups[SA_ETG_Car_Horizontal].physicsPrimLoadStatic = 200; // replaced, not kept
    saCalcCarGroupsPhysicsLoad();
    const SAStoyGroupType& h = saToyGroups[SA_ETG_Car_Horizontal];
    const SAStoyGroupType& v = saToyGroups[SA_ETG_Car_Vertical];
    EXPECT_EQ(h.physicsPrimLoadStatic, 7);
    EXPECT_EQ(h.physicsPrimLoadDynamic, 9);
    EXPECT_EQ(h.physicsExtraBoxes, 1);
    EXPECT_EQ(v.physicsPrimLoadStatic, 6);
    EXPECT_EQ(v.physicsPrimLoadDynamic, 4);
    EXPECT_EQ(v.physicsExtraBoxes, 2);
    // The checks above let the test go on after a failure, so this is reached either way. An
    // ASSERT added before it could leave the changed loads for later tests.
    for (int i = 0; i < SA_ETG__Final_Group_Variety; ++i) saToyGroups[i] = saved[i];
}

TEST(ToyTables, CarVarietiesComeInTurn) {
    // Despite their names, the two functions step through their varieties in order and wrap after
    // the third. The calls alternate below, which shows that each keeps its own position. The
    // sequence must start at the first variety, so nothing may have called them earlier in the
    // process.
    const std::array<int, 4> h = {34, 35, 36, 34}, v = {37, 38, 39, 37};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(getRandomToy_HorizontalCar(), h[i]);
        EXPECT_EQ(getRandomToy_VerticalCar(), v[i]);
    }
    // Both ends of each range belong to it: 34 and 36 are horizontal, 37 and 39 vertical. The
    // abstract groups themselves are not varieties.
    for (int t = 0; t < SA_ETG__Final_Group_Variety; ++t) {
        EXPECT_EQ(isToyAVariety_CarHorizontal(t), t >= 34 && t <= 36) << t;
        EXPECT_EQ(isToyAVariety_CarVertical(t), t >= 37 && t <= 39) << t;
    }
}

// The counts add up to the 34 ordinary groups: 9 free toys, 2 prizes for mission 0 and 1 for each
// of missions 1 to 23. Counting per toy, not just in total, reveals one given twice while another
// is missing.
TEST(ToyTables, FreeAndPrizeToysCoverEveryOrdinaryGroupOnce) {
    std::array<int, SA_ETG__Final_Group_Type> seen{};
    ASSERT_EQ(saGetNumFreeToys(), 9);
    for (int i = 0; i < saGetNumFreeToys(); ++i) {
        EXPECT_EQ(saGetFreeToy(i), i);
        ++seen[saGetFreeToy(i)];
    }
    // Starts at a wrong count, so the check shows that the call writes it. It must be 2 before
    // p[1] may be read.
    unsigned n = 9;
    const int* p = saGetWhichToyPrizeForMission(0, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(p[0], SA_ETG_Ramp_Medium);
    EXPECT_EQ(p[1], SA_ETG_Ramp_Medium_Landing);
    ++seen[p[0]], ++seen[p[1]];
    for (unsigned m = 1; m <= 23; ++m) {
        p = saGetWhichToyPrizeForMission(m, &n);
        ASSERT_EQ(n, 1u) << m;
        // The prize is used as an index into seen, so its range is asserted before the increment.
        ASSERT_GE(p[0], 0);
        ASSERT_LT(p[0], SA_ETG__Final_Group_Type);
        ++seen[p[0]];
    }
    EXPECT_EQ(saGetWhichToyPrizeForMission(23, &n)[0], SA_ETG_Loop_Big);
    EXPECT_EQ(saGetWhichToyPrizeForMission(8, &n)[0], SA_ETG_Hoop);
    for (int t = 0; t < SA_ETG__Final_Group_Type; ++t) EXPECT_EQ(seen[t], 1) << t;
    // Past the career's missions there is no prize, rather than a read past the table.
    for (unsigned m : {24u, 25u, 1000u}) {
        // A leftover count must be overwritten with 0 even though the result is null, so a caller
        // looping up to n reads nothing.
        n = 5;
        EXPECT_EQ(saGetWhichToyPrizeForMission(m, &n), nullptr);
        EXPECT_EQ(n, 0u);
    }
}

TEST(ToyTables, EditorMenusListEachOrdinaryToyButThePodiumOnce) {
    std::array<int, SA_ETG__Final_Group_Type> seen{};
    // Menu entries index seen directly, so the menus may hold only ordinary types, never the
    // varieties from 34 up.
    for (auto t : saRampMenu) ++seen[t];
    for (auto t : saSmashMenu) ++seen[t];
    for (auto t : saSpecialMenu) ++seen[t];
    for (int t = 0; t < SA_ETG__Final_Group_Type; ++t) EXPECT_EQ(seen[t], t == SA_ETG_Podium ? 0 : 1) << t;
    // Counting says nothing about order, so one position in each menu is checked as well.
    EXPECT_EQ(saRampMenu[2], SA_ETG_Ramp_High);
    EXPECT_EQ(saSmashMenu[2], SA_ETG_Billboard_Truck);
    EXPECT_EQ(saSpecialMenu[10], SA_ETG_Barrier);
}

TEST(ArenaCars, VehiclesMapToCarTypes) {
    // Two runs are checked at their ends: vehicles 0 to 31 keep their number, and 104 to 112
    // become 32 to 40, a shift of 72. The rest follow no formula; 74 gives 50 while 75 gives 49.
    const std::vector<std::pair<int, int>> hits = {{0, 0}, {31, 31}, {104, 32}, {112, 40}, {35, 41}, {36, 42},
                                                   {37, 43}, {43, 44}, {49, 45}, {58, 46}, {61, 47}, {70, 48},
                                                   {75, 49}, {74, 50}, {77, 51}};
    for (auto [vehicle, type] : hits) {
        // Starts at a value that is no car type, so a call that returned true without writing the
        // type would be noticed.
        SAECTcarTypeId t = SA_ECT__Final;
        EXPECT_TRUE(saGetCarTypeIdFromVEHICLEID(&t, vehicle)) << vehicle;
        EXPECT_EQ(t, type) << vehicle;
    }
    // 32 and 113 lie just past the two runs. A miss still overwrites the output with a fallback
    // type, so the return value alone tells a caller that the vehicle is unknown.
    for (int vehicle : {32, 113, 114, 125, -1}) {
        SAECTcarTypeId t = SA_ECT_F355;
        EXPECT_FALSE(saGetCarTypeIdFromVEHICLEID(&t, vehicle)) << vehicle;
        EXPECT_EQ(t, SA_ECT_Cutlass);
    }
}

} // namespace
