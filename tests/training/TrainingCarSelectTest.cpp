// The training car choice: the project's items for the picker's slots, cancelling (999, the menu
// stays and the car chosen before is kept), choosing a car the career holds (the test restarts
// with it), refusing one it does not hold, and the screen's sprite set and drawing.
#include "TrainingFixture.h"

#include <set>

#include "Frontend/CarSelectUI.h"
#include "Game/Career.h"
#include "Game/InGameStates/TrainingCarSelect.h"

namespace kvtest {
namespace {

class TrainingCarSelectTest : public TrainingTest {
protected:
    void SetUp() override {
        TrainingTest::SetUp();
        Career = CCareer();
        carSelector.Init(CTrainingGameCarSelect::CAR_X, CTrainingGameCarSelect::CAR_Y);
    }
    void TearDown() override {
        TrainingTest::TearDown();
        Career = CCareer();
        carSelector.Init(CTrainingGameCarSelect::CAR_X, CTrainingGameCarSelect::CAR_Y);
    }
    // The menu over the play, and the car choice over the menu, as the menu's command opens it.
    CTrainingGameCarSelect* Open() {
        _tagJOYPADSCAN scan{};
        scan.bStart = 1;
        play->OnUpdate_PadHandle(&scan);
        g_pSystem->ManageGameState();
        if (Top() != GS_CInGameMenuState) return nullptr;
        DemoPauseMessageHandler(FECM_SEND_MESSAGE, IGI_CHOOSE_CAR, nullptr);
        g_pSystem->ManageGameState();
        return Top() == GS_CTrainingGameCarSelect ? static_cast<CTrainingGameCarSelect*>(g_pCurrentState) : nullptr;
    }
    static void Send(unsigned short item) { TrainingCarMessageHandler(FECM_SEND_MESSAGE, item, nullptr); }
    static void Slide() {
        for (int i = 0; i < 100 && carSelector.m_bMovingCars; ++i) carSelector.Update();
    }
    // The result the menu got from the choice, as it left (or not).
    DWORD Finish() {
        hw::trace::Clear();
        g_pSystem->ManageGameState();
        return Top();
    }
};

TEST_F(TrainingCarSelectTest, EachCarItemStandsForOneSlot) {
    const struct {
        unsigned short item;
        int slot;
    } cases[] = {{38, 0}, {40, 3}, {42, 2}, {51, 29}, {72, 6}, {73, 5}, {93, 36}, {37, -1}, {74, -1}, {94, -1}, {131, -1}, {0, -1}};
    for (const auto& c : cases) EXPECT_EQ(TrainingCarSlotOfItem(c.item), c.slot) << c.item;
    std::set<int> slots;
    for (unsigned short item = 38; item <= 73; ++item) slots.insert(TrainingCarSlotOfItem(item));
    slots.insert(TrainingCarSlotOfItem(93));
    EXPECT_EQ(slots.size(), 37u);
    EXPECT_EQ(*slots.begin(), 0);
    EXPECT_EQ(*slots.rbegin(), 36);
    // The sample project gives each slot the item the game reads back.
    for (int s = 0; s < kvfep::kTrainingCarSlots; ++s) EXPECT_EQ(TrainingCarSlotOfItem(kvfep::TrainingCarItem(s)), s);
}

TEST_F(TrainingCarSelectTest, CancellingKeepsTheMenuAndTheCarChosenBefore) {
    Career.CheatUnlockAllCars();
    carSelector.SetSelectedCar(CCarSelectUI::VEHICLE_ID_MAPPING[4]);
    ASSERT_NE(play, nullptr);
    CTrainingGameCarSelect* select = Open();
    ASSERT_NE(select, nullptr);
    ASSERT_NE(select->m_pMenu, nullptr);
    const char* label = select->m_pMenu->GetScreenLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label, 4), "CARS");
    EXPECT_EQ(select->m_vehicleStore, CCarSelectUI::VEHICLE_ID_MAPPING[4]);
    EXPECT_EQ(carSelector.m_selectedCar, 4);

    Send(96);
    Slide();
    EXPECT_EQ(carSelector.m_selectedCar, 5);
    Send(37); // triangle while choosing
    EXPECT_EQ(Finish(), GS_CInGameMenuState) << "999 keeps the menu open";
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_NO_EXIT);
    EXPECT_EQ(carSelector.m_selectedCar, 4) << "the car chosen before";
    EXPECT_EQ(GetTrainingGameCar(), CCarSelectUI::VEHICLE_ID_MAPPING[4]);
}

TEST_F(TrainingCarSelectTest, AChosenCarRestartsTheTestWithIt) {
    Career.CheatUnlockAllCars();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(Open(), nullptr);
    Send(96);
    Slide();
    Send(132); // decide
    EXPECT_EQ(carSelector.SelectMode, CSUI_DECIDING);
    unsigned short data[4] = {};
    TrainingCarMessageHandler(FECM_REQUEST_STATE, 132, data);
    EXPECT_EQ(data[2], 1) << "DRIVE shows while deciding";
    Send(74); // drive it
    // The menu leaves with the car choice's reason and the play restarts with the new car.
    EXPECT_EQ(Finish(), GS_CTrainingGameState);
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_EXIT_SELECT_CAR);
    const std::vector<std::string> trace = hw::trace::Take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "training restart"), 1);
    EXPECT_EQ(Below(), GS_CInitTrainingGameState);
    EXPECT_EQ(GetTrainingGameCar(), CCarSelectUI::VEHICLE_ID_MAPPING[1]);
}

TEST_F(TrainingCarSelectTest, ACarTheCareerLacksIsRefused) {
    // A new career holds only its starting cars; slot 36 is none of them.
    ASSERT_NE(play, nullptr);
    ASSERT_NE(Open(), nullptr);
    for (int i = 0; i < 36 - carSelector.m_selectedCar; ++i) {
        Send(96);
        Slide();
    }
    ASSERT_LT(carSelector.GetSelectedCar(), 0);
    Send(132);
    EXPECT_EQ(carSelector.SelectMode, CSUI_SELECTING) << "no deciding on a car not held";
    Send(74);
    EXPECT_EQ(Finish(), GS_CTrainingGameCarSelect) << "nor driving it";
    // Leaving through the back button: 999.
    TrainingCarMessageHandler(FECM_FALL_BACK, 0, nullptr);
    EXPECT_EQ(Finish(), GS_CInGameMenuState);
    EXPECT_EQ(CInGameMenuState::GetExitReason(), PAUSE_NO_EXIT);
}

TEST_F(TrainingCarSelectTest, TheSpriteSetIsFoundBesideTheProjectAndBoundsTheDrawing) {
    char name[80];
    TrainingCarSpriteSetName("FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP", name, sizeof name);
    EXPECT_STREQ(name, "FRONTEND\\MEDIA\\ARENA\\GRAPHICS\\ARENAB.TSC");
    TrainingCarSpriteSetName("CARS.FEP", name, sizeof name);
    EXPECT_STREQ(name, "GRAPHICS\\CARS.TSC");

    static int drawn = 0;
    drawn = 0;
    sysutilseam::Get().pfnFEDrawSprite = [](FE_SPRITE*, externalTextureInfo*, Material*) { ++drawn; };
    FE_SPRITE sprite{};
    externalTextureInfo info{};
    info.textID = 0;
    TrainingCarDrawMenuSprite(&sprite, &info);
    EXPECT_EQ(drawn, 0) << "no set loaded";
    ASSERT_NE(play, nullptr);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(CTrainingGameCarSelect::m_pSpriteTSC, nullptr);
    for (unsigned id : {0u, 36u, static_cast<unsigned>(kvfep::kTrainingCarFontMaterial)}) {
        info.textID = id;
        TrainingCarDrawMenuSprite(&sprite, &info);
    }
    EXPECT_EQ(drawn, 3);
    info.textID = kvfep::kTrainingCarFontMaterial + 1;
    TrainingCarDrawMenuSprite(&sprite, &info);
    EXPECT_EQ(drawn, 3) << "a picture past the set draws nothing";
}

} // namespace
} // namespace kvtest
