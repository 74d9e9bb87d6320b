// What the editor may still place (the arena's budgets against the placed groups' summed cost) and
// the lock status of toys, cars and training courses that the career and configuration keep.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/Career.h"
#include "Game/SaveGameFiles.h"

namespace {

// The physics loads come from the loaded arena mission; the tests set their own and put the
// table back.
class ToyAllowances : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy is bytewise, and its length comes from the saved array,
        // SA_ETG__Final_Group_Variety entries. It has to come before the loop below, or TearDown
        // would put zeroed loads back.
        std::memcpy(saved, saToyGroups, sizeof saved);
        // Only the three physics figures are cleared. The model instances stay, so render load,
        // objects, launchers and vehicles still come from the real table, while a physics cost
        // appears only where a test sets one.
        for (SAStoyGroupType& g : saToyGroups) g.physicsPrimLoadStatic = g.physicsPrimLoadDynamic = g.physicsExtraBoxes = 0;
    }
    // The framework runs this after a failed assertion too, so one test's loads do not reach the
    // next.
    void TearDown() override { std::memcpy(saToyGroups, saved, sizeof saved); }
    SAStoyGroupType saved[SA_ETG__Final_Group_Variety];
};

// Compares counter by counter, so padding bytes cannot make two equal loads differ. A counter
// added to SToyLoadData must be added here as well, or the restore checks below will not notice a
// difference in it.
bool SameLoad(const CToyLoad& a, const CToyLoad& b) {
    const SToyLoadData &x = a.m_data, &y = b.m_data;
    return x.physicsStatic == y.physicsStatic && x.physicsDynamic == y.physicsDynamic &&
           x.nGroupInstances == y.nGroupInstances && x.renderLoad == y.renderLoad && x.nHObjects == y.nHObjects &&
           x.nCarLaunchers == y.nCarLaunchers && x.nVehicles == y.nVehicles;
}

TEST_F(ToyAllowances, AGroupCostsItsModelsAndTheAbstractCarsCostTheirLastVariety) {
    // The extra boxes count as static load: 3 + 2 = 5. The dynamic 7 is carried over unchanged.
    saToyGroups[SA_ETG_Car_Launcher].physicsPrimLoadStatic = 3;
    saToyGroups[SA_ETG_Car_Launcher].physicsExtraBoxes = 2;
    saToyGroups[SA_ETG_Car_Launcher].physicsPrimLoadDynamic = 7;
    const SToyLoadData launcher = CToyLoad(SA_ETG_Car_Launcher).m_data;
    EXPECT_EQ(launcher.physicsStatic, 5);
    EXPECT_EQ(launcher.physicsDynamic, 7);
    EXPECT_EQ(launcher.nGroupInstances, 1);
    EXPECT_EQ(launcher.nHObjects, 2);
    EXPECT_EQ(launcher.renderLoad, 5 + 2); // the launcher car and its house
    EXPECT_EQ(launcher.nCarLaunchers, 1);
    EXPECT_EQ(launcher.nVehicles, 1); // the house is no car
    // The abstract car groups have no models of their own: they cost as varieties 36 and 39.
    saToyGroups[SA_ETG_Car_Horizontal_3].physicsPrimLoadDynamic = 9;
    // The two loads differ, 9 and 11, so the final check of 11 also shows that the vertical group
    // did not take the horizontal one's figures.
    saToyGroups[SA_ETG_Car_Vertical_3].physicsPrimLoadDynamic = 11;
    EXPECT_TRUE(SameLoad(CToyLoad(SA_ETG_Car_Horizontal), CToyLoad(SA_ETG_Car_Horizontal_3)));
    EXPECT_TRUE(SameLoad(CToyLoad(SA_ETG_Car_Vertical), CToyLoad(SA_ETG_Car_Vertical_3)));
    EXPECT_EQ(CToyLoad(SA_ETG_Car_Horizontal).m_data.nVehicles, 1);
    EXPECT_EQ(CToyLoad(SA_ETG_Car_Vertical).m_data.physicsDynamic, 11);
}

// A total equal to its budget still passes and one more fails: a static load of 200 gives 0, 201
// gives SA_TL_OVER_PHYSICS_STATIC. The other counters stay at zero, so a bit set by the wrong
// counter would show.
TEST_F(ToyAllowances, EachBudgetSetsItsOwnBitOnlyOnceExceeded) {
    struct Case {
        const char* name;
        // The rows below fill these by position: static, dynamic, groups, render, objects,
        // launchers, vehicles. Changing the member order of SToyLoadData means changing the rows
        // too.
        SToyLoadData atLimit, over;
        unsigned bit;
    };
    const std::array<Case, 7> cases{{
        {"static", {200, 0, 0, 0, 0, 0, 0}, {201, 0, 0, 0, 0, 0, 0}, SA_TL_OVER_PHYSICS_STATIC},
        {"dynamic", {0, 360, 0, 0, 0, 0, 0}, {0, 361, 0, 0, 0, 0, 0}, SA_TL_OVER_PHYSICS_DYNAMIC},
        {"groups", {0, 0, 40, 0, 0, 0, 0}, {0, 0, 41, 0, 0, 0, 0}, SA_TL_OVER_GROUPS},
        {"render", {0, 0, 0, 100, 0, 0, 0}, {0, 0, 0, 101, 0, 0, 0}, SA_TL_OVER_RENDER},
        {"objects", {0, 0, 0, 0, 60, 0, 0}, {0, 0, 0, 0, 61, 0, 0}, SA_TL_OVER_OBJECTS},
        {"launchers", {0, 0, 0, 0, 0, 5, 0}, {0, 0, 0, 0, 0, 6, 0}, SA_TL_OVER_LAUNCHERS},
        {"vehicles", {0, 0, 0, 0, 0, 0, 20}, {0, 0, 0, 0, 0, 0, 21}, SA_TL_OVER_VEHICLES},
    }};
    for (const Case& c : cases) {
        CToyLoad load;
        load.m_data = c.atLimit;
        EXPECT_EQ(load.isOverTotals(), 0u) << c.name;
        load.m_data = c.over;
        EXPECT_EQ(load.isOverTotals(), c.bit) << c.name;
    }
    // All seven budgets are exceeded by one at once. The flags combine to 127, the low seven bits,
    // so no exceeded budget hides another, and the result stays distinct from the 255 that
    // toyAvailable gives for a toy that is never available.
    CToyLoad all;
    all.m_data = {201, 361, 41, 101, 61, 6, 21};
    EXPECT_EQ(all.isOverTotals(), 127u);
}

TEST_F(ToyAllowances, NothingIsAvailableUntilTheFirstRecalculationThenAnEmptyArenaTakesEveryType) {
    CArenaToyAllowances a;
    for (int t = 0; t < SA_ETG__Final_Group_Type; ++t) EXPECT_EQ(a.toyAvailable(static_cast<SAETGtoyGroupTypeId>(t)), 255) << t;
    // cleanWorldTotal empties the running total and recalculates, so it has to precede any use of
    // toyAvailable. The answer is a set of exceeded budgets: 0 means the toy may be placed.
    a.cleanWorldTotal();
    for (int t = 0; t < SA_ETG__Final_Group_Type; ++t) EXPECT_EQ(a.toyAvailable(static_cast<SAETGtoyGroupTypeId>(t)), 0) << t;
}

TEST_F(ToyAllowances, TheVarietiesAnswerForTheirAbstractCarGroup) {
    CArenaToyAllowances a;
    a.cleanWorldTotal();
    // Two different marks are written straight into the table. An answer taken from the other
    // group, or worked out afresh for the variety, would not match them.
    a.m_aToyAvailability[SA_ETG_Car_Horizontal] = 8;
    a.m_aToyAvailability[SA_ETG_Car_Vertical] = 16;
    for (SAETGtoyGroupTypeId v : {SA_ETG_Car_Horizontal_1, SA_ETG_Car_Horizontal_2, SA_ETG_Car_Horizontal_3})
        EXPECT_EQ(a.toyAvailable(v), 8) << v;
    for (SAETGtoyGroupTypeId v : {SA_ETG_Car_Vertical_1, SA_ETG_Car_Vertical_2, SA_ETG_Car_Vertical_3})
        EXPECT_EQ(a.toyAvailable(v), 16) << v;
    EXPECT_EQ(a.toyAvailable(SA_ETG__Final_Group_Variety), 255); // no such toy: never available
}

TEST_F(ToyAllowances, FiftyNineWorldObjectsLeaveRoomForAOneModelToyButNotATwoModelOne) {
    CArenaToyAllowances a;
    a.cleanWorldTotal();
    // The total is changed by hand here, so the recalculation must be asked for. With 59 objects a
    // crate makes 60, exactly the budget; a trailer's two models make 61 and the stack's five make
    // 64.
    a.m_currentToyLoad.m_data.nHObjects = 59;
    a.recalcAvailability();
    EXPECT_EQ(a.toyAvailable(SA_ETG_Crate), 0);
    EXPECT_EQ(a.toyAvailable(SA_ETG_Trailer), SA_TL_OVER_OBJECTS); // body and bits
    EXPECT_EQ(a.toyAvailable(SA_ETG_Crate_Stack), SA_TL_OVER_OBJECTS);
}

TEST_F(ToyAllowances, AFifthLauncherFitsAndASixthDoesNot) {
    CArenaToyAllowances a;
    a.cleanWorldTotal();
    // Availability looks one toy ahead. After four launchers the next would be the fifth, which
    // equals the budget of 5; after five it would be the sixth. Adding and removing both
    // recalculate, so no separate call is needed between the steps.
    for (int i = 0; i < 4; ++i) a.addToyToWorldTotal(SA_ETG_Car_Launcher);
    EXPECT_EQ(a.toyAvailable(SA_ETG_Car_Launcher), 0);
    a.addToyToWorldTotal(SA_ETG_Car_Launcher);
    // The mask limits this check to the launcher budget, whatever other bits might be set.
    EXPECT_EQ(a.toyAvailable(SA_ETG_Car_Launcher) & SA_TL_OVER_LAUNCHERS, SA_TL_OVER_LAUNCHERS);
    EXPECT_EQ(a.toyAvailable(SA_ETG_Ramp_Low), 0); // other toys are not held back by the launchers
    a.removeToyFromWorldTotal(SA_ETG_Car_Launcher);
    EXPECT_EQ(a.toyAvailable(SA_ETG_Car_Launcher), 0);
}

TEST_F(ToyAllowances, PlacingThenDeletingAGroupRestoresEveryCounter) {
    saToyGroups[SA_ETG_Trailer].physicsPrimLoadStatic = 4;
    saToyGroups[SA_ETG_Trailer].physicsPrimLoadDynamic = 6;
    // The abstract horizontal group is charged as this variety, so its load is what placing
    // SA_ETG_Car_Horizontal adds and deleting it must take off again.
    saToyGroups[SA_ETG_Car_Horizontal_3].physicsPrimLoadDynamic = 3;
    CArenaToyAllowances a;
    a.cleanWorldTotal();
    // Starting from an arena that already holds toys shows that a removal subtracts one group's
    // cost and does not simply clear the counters.
    for (SAETGtoyGroupTypeId t : {SA_ETG_Podium, SA_ETG_Barrel_Stack, SA_ETG_Car_Launcher}) a.addToyToWorldTotal(t);
    for (SAETGtoyGroupTypeId t : {SA_ETG_Trailer, SA_ETG_Car_Horizontal, SA_ETG_Car_Vertical, SA_ETG_Billboard_Truck,
                                  SA_ETG_Car_Stack}) {
        const CToyLoad before = a.m_currentToyLoad;
        std::array<u8, SA_ETG__Final_Group_Type> availability{};
        std::memcpy(availability.data(), a.m_aToyAvailability, availability.size());
        a.addToyToWorldTotal(t);
        // Placing must change something first; otherwise the restore check below would pass for a
        // toy that cost nothing.
        EXPECT_FALSE(SameLoad(a.m_currentToyLoad, before)) << t;
        a.removeToyFromWorldTotal(t);
        EXPECT_TRUE(SameLoad(a.m_currentToyLoad, before)) << t;
        // The availability table is derived from the total, so it has to return to its former
        // bytes along with the counters.
        EXPECT_EQ(std::memcmp(availability.data(), a.m_aToyAvailability, availability.size()), 0) << t;
    }
    a.cleanWorldTotal();
    EXPECT_TRUE(SameLoad(a.m_currentToyLoad, CToyLoad()));
}

// The accessors read and write the one stored element; an index past an array neither reads nor
// writes the record lying after it.
class AccessStatus : public ::testing::Test {
protected:
    void SetUp() override {
        // Both records are globals. They are assigned in place, so their addresses stay the same,
        // and they start each test with default contents.
        Career = CCareer();
        SaveGameFiles = CSaveGameFiles();
    }
    void TearDown() override {
        Career = CCareer();
        SaveGameFiles = CSaveGameFiles();
    }
    // Both stored records, byte for byte.
    static std::vector<u8> Records() {
        // The bytes of Career come first and those of SaveGameFiles follow, so a single comparison
        // catches a stray write into either record.
        std::vector<u8> bytes(sizeof Career + sizeof SaveGameFiles);
        std::memcpy(bytes.data(), &Career, sizeof Career);
        std::memcpy(bytes.data() + sizeof Career, &SaveGameFiles, sizeof SaveGameFiles);
        return bytes;
    }
};

TEST_F(AccessStatus, EachAccessorWorksOnItsOwnStoredArray) {
    struct Case {
        const char* name;
        // Plain function pointers. The toy and car accessors take enums, so their rows wrap them
        // in lambdas without captures, which convert to this type; the course accessors fit
        // directly.
        void (*set)(unsigned, SAELSlockStatus);
        SAELSlockStatus (*get)(unsigned);
        // Points into the live global record, which lets the test check an accessor without going
        // through its partner.
        u32* stored;
        unsigned count;
    };
    const std::array<Case, 5> cases{{
        {"toy", [](unsigned i, SAELSlockStatus s) { CArenaAccessStatus::setStatusToy(static_cast<SAETGtoyGroupTypeId>(i), s); },
         [](unsigned i) { return CArenaAccessStatus::getStatusToy(static_cast<SAETGtoyGroupTypeId>(i)); },
         Career.m_aToyLockStatus, 34},
        {"car", [](unsigned i, SAELSlockStatus s) { CArenaAccessStatus::setStatusCar(static_cast<SAECTcarTypeId>(i), s); },
         [](unsigned i) { return CArenaAccessStatus::getStatusCar(static_cast<SAECTcarTypeId>(i)); },
         Career.m_aCarLockStatus, 52},
        {"race track", CArenaAccessStatus::setStatusStuntTrack, CArenaAccessStatus::getStatusStuntTrack,
         SaveGameFiles.m_aTrackGameLockStatus, 7},
        {"auto test", CArenaAccessStatus::setStatusAutoTesting, CArenaAccessStatus::getStatusAutoTesting,
         SaveGameFiles.m_aAutoTestGameLockStatus, 5},
        {"barrel chase", CArenaAccessStatus::setStatusBarrelChase, CArenaAccessStatus::getStatusBarrelChase,
         SaveGameFiles.m_aBarrelGameLockStatus, 3},
    }};
    for (const Case& c : cases) {
        const unsigned last = c.count - 1;
        // Setter and getter are checked separately, each against the raw array. A plain round trip
        // would also pass if both used the same wrong element.
        c.set(last, SA_ELS_Unlocked);
        EXPECT_EQ(c.stored[last], u32{SA_ELS_Unlocked}) << c.name;
        c.stored[0] = SA_ELS_Newly_Unlocked;
        EXPECT_EQ(c.get(0), SA_ELS_Newly_Unlocked) << c.name;
        // Past the end: read as locked, and no byte of either record changes.
        const std::vector<u8> before = Records();
        c.set(c.count, SA_ELS_Newly_Unlocked);
        // The largest unsigned index becomes -1 if taken as signed, so a bounds check on the upper
        // end alone would let it through.
        c.set(~0u, SA_ELS_Newly_Unlocked);
        EXPECT_EQ(Records(), before) << c.name;
        EXPECT_EQ(c.get(c.count), SA_ELS_Locked) << c.name;
        // A value no status has is neither stored nor read back as one.
        c.set(1, SA_ELS__Final);
        EXPECT_NE(c.stored[1], u32{SA_ELS__Final}) << c.name;
        // Written past the setter, to show that the getter checks the stored value itself. Index 1
        // exists in every array, the shortest having 3 elements.
        c.stored[1] = 7;
        EXPECT_EQ(c.get(1), SA_ELS_Locked) << c.name;
    }
}

} // namespace
