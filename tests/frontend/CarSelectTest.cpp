// The car picker: where the ring of 36 pictures lies, how a choice slides it, what the library is
// told of each picture (place, scale, alpha) and whether a car can be chosen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Frontend/CarSelectUI.h"
#include "Game/Arena/ArenaCars.h"

namespace {

// Drives CCarSelectUI through placing, sliding, drawing and availability replies. Pictures sit 76
// pixels apart on a ring 2736 long, and the chosen one belongs at the centre given to Init.
// CarSelectionMove changes the selection at once and starts a slide, which repeated Update calls
// carry out; until it ends, another move is refused. The sprite and availability calls write their
// replies into an array of shorts that the caller supplies.
constexpr int kStep = 76, kRing = 36 * 76;

// Update returns zero once the slide is over. The limit of 100 is far above the 19 frames of one
// place and keeps a slide that never ends from hanging the test.
void RunSlide(CCarSelectUI& ui) {
    for (int guard = 0; guard < 100 && ui.Update(); ++guard) {
    }
}

TEST(CarSelect, RowLiesOnTwoHalvesOfTheRing) {
    CCarSelectUI ui;
    ui.Init(288, 360);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(ui.m_carSelectPos[i], 288 + i * kStep) << i;
    // The second half starts 18 places left of the centre: 288 - 18 * 76 = -1080.
    for (int i = 18; i < 36; ++i) EXPECT_EQ(ui.m_carSelectPos[i], -1080 + (i - 18) * kStep) << i;
    EXPECT_EQ(ui.m_carSelectPos[35] + kStep, 288); // the ring closes on entry 0
    EXPECT_EQ(CCarSelectUI::VEHICLE_ID_MAPPING[36], 125);
}

TEST(CarSelect, MoveSlidesOnePlaceInNineteenFramesAndWraps) {
    CCarSelectUI ui;
    ui.Init(288, 360);
    ASSERT_EQ(ui.CarSelectionMove(true), 1);
    EXPECT_EQ(ui.m_selectedCar, 1);
    EXPECT_EQ(ui.CarSelectionMove(true), 0) << "refused while sliding";
    EXPECT_EQ(ui.m_selectedCar, 1);
    int frames = 0;
    while (ui.Update()) ++frames;
    // The update that finishes the slide already returns zero and is not counted by the loop,
    // hence the one added. At speed 4 a place takes 76 / 4 = 19 frames.
    EXPECT_EQ(frames + 1, 19);
    EXPECT_EQ(ui.m_carSelectPos[1], 288);
    // Entry 18 starts at -1080 and slides 76 left to -1156. One ring length further is 1580, the
    // place entry 17 has just left.
    EXPECT_EQ(ui.m_carSelectPos[18], -1156 + kRing) << "the leftmost entry wrapped to the right end";

    // Back and round the ring the other way: every entry returns where it started.
    ui.Init(288, 360);
    ASSERT_EQ(ui.CarSelectionMove(false), 1);
    EXPECT_EQ(ui.m_selectedCar, 35);
    RunSlide(ui);
    EXPECT_EQ(ui.m_carSelectPos[35], 288);
    // With the move above this makes 36 steps, one full turn, which ends on entry 0 again.
    for (int i = 0; i < 35; ++i) {
        ui.CarSelectionMove(false);
        RunSlide(ui);
    }
    EXPECT_EQ(ui.m_selectedCar, 0);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(ui.m_carSelectPos[i], 288 + i * kStep) << i;
}

TEST(CarSelect, NextOnTheLastEntrySelectsTheFirst) {
    CCarSelectUI ui;
    ui.Init(288, 360);
    ui.SetSelectedCar(77); // entry 35
    EXPECT_EQ(ui.m_selectedCar, 35);
    EXPECT_EQ(ui.m_carSelectPos[35], 288);
    // SetSelectedCar finishes its slide before it returns, so a move is accepted straight away.
    EXPECT_FALSE(ui.m_bMovingCars);
    EXPECT_EQ(ui.CAR_MOVE_SPEED, 4) << "the fast set-up speed is given back";
    ui.CarSelectionMove(true);
    EXPECT_EQ(ui.m_selectedCar, 0);
}

TEST(CarSelect, SetSelectedCarPlacesEveryVehicleAtTheCentre) {
    for (int k = 0; k < 36; ++k) {
        CCarSelectUI ui;
        ui.Init(288, 360);
        ui.SetSelectedCar(CCarSelectUI::VEHICLE_ID_MAPPING[k]);
        EXPECT_EQ(ui.m_selectedCar, k);
        EXPECT_EQ(ui.m_carSelectPos[k], 288) << k;
        // Every other entry still sits on the 76-pixel grid of the ring.
        for (int i = 0; i < 36; ++i) EXPECT_EQ(((ui.m_carSelectPos[i] - 288) % kStep + kStep) % kStep, 0) << k << ' ' << i;
    }
    CCarSelectUI ui;
    ui.Init(288, 360);
    // An id that is not in the mapping leaves entry 0 selected.
    ui.SetSelectedCar(999);
    EXPECT_EQ(ui.m_selectedCar, 0);
}

struct SpriteCase {
    int distancePlaces; // 0: the selected car
    int extraShift;
    int alpha, scale, correction;
};

TEST(CarSelect, SpriteDataFadesAndShrinksWithDistance) {
    // Alpha loses one per pixel of distance and two per pixel of push: 255 - 76 = 179, then 179 -
    // 80 = 99. Scale is 1536 less eight per pixel, so 1536 - 608 = 928, with 1024 as life size.
    // The correction is half the growth of a 64-pixel picture: 64 * 928 / 1024 = 58 and (58 - 64)
    // / 2 = -3.
    const SpriteCase cases[] = {
        {0, 0, 255, 1536, 16},   // at rest: 64 x 1.5 = 96, centred by 16
        {0, 128, 255, 1536, 16}, // the selected car is not pushed
        {1, 0, 179, 928, -3},    // 76 pixels away
        {1, 40, 99, 928, -3},    // less twice the push
        {1, 128, 0, 928, -3},    // never below transparent
        {4, 0, 0, 0, -32},       // 304 away: nothing left
    };
    for (const SpriteCase& c : cases) {
        CCarSelectUI ui;
        ui.Init(288, 360);
        ui.m_extraShift = c.extraShift;
        unsigned short data[16] = {};
        const int n = c.distancePlaces;
        const int x = ui.m_carSelectPos[n];
        EXPECT_EQ(ui.SetCarSpriteData(n, data), c.correction);
        EXPECT_EQ(data[0], 0xFFFD);
        EXPECT_EQ(static_cast<short>(data[2]), x - c.correction);
        // The push moves the other pictures down and leaves the selected one in its row.
        const int y = 360 + (n == 0 ? 0 : c.extraShift);
        EXPECT_EQ(static_cast<short>(data[4]), y - c.correction);
        EXPECT_EQ(data[6], c.scale);
        EXPECT_EQ(data[12], c.scale);
        EXPECT_EQ(data[14], c.alpha) << n << ' ' << c.extraShift;
    }
    CCarSelectUI ui;
    unsigned short data[16] = {};
    EXPECT_EQ(ui.SetCarSpriteData(36, data), 0);
    EXPECT_EQ(ui.SetCarSpriteData(-1, data), 0);
    EXPECT_EQ(data[0], 0) << "an entry outside the ring gets no reply";
}

TEST(CarSelect, ExtraShiftEasesToItsModesTarget) {
    CCarSelectUI ui;
    ui.Init(288, 360);
    EXPECT_EQ(ui.SetMode(CSUI_DECIDING), 1);
    // The shift moves by 4 a frame: 31 updates give 124, the next reaches the target of 128 and it
    // holds there. Going back to selecting takes it down at the same pace.
    for (int i = 0; i < 31; ++i) ui.Update();
    EXPECT_EQ(ui.m_extraShift, 124);
    ui.Update();
    EXPECT_EQ(ui.m_extraShift, 128);
    ui.Update();
    EXPECT_EQ(ui.m_extraShift, 128);
    ui.SetMode(CSUI_SELECTING);
    ui.Update();
    EXPECT_EQ(ui.m_extraShift, 124);
}

TEST(CarSelect, AvailabilityAnswersOnlyForArenaCars) {
    for (int n = 0; n < 36; ++n) {
        // Preset to the end marker, so the lookup has to replace it before it is used as an index
        // into saCars.
        SAECTcarTypeId type = SA_ECT__Final;
        EXPECT_TRUE(saGetCarTypeIdFromVEHICLEID(&type, CCarSelectUI::VEHICLE_ID_MAPPING[n])) << n;
        EXPECT_EQ(saCars[type], CCarSelectUI::VEHICLE_ID_MAPPING[n]);
    }
    // Starts on another car to show that a failed lookup still writes its argument, setting it to
    // SA_ECT_Cutlass.
    SAECTcarTypeId type = SA_ECT_Skyline;
    EXPECT_FALSE(saGetCarTypeIdFromVEHICLEID(&type, 125));
    EXPECT_EQ(type, SA_ECT_Cutlass);

    CCarSelectUI ui;
    ui.Init(288, 360);
    unsigned short data[16] = {};
    const int state = ui.CheckCarAvailable(0, data);
    EXPECT_EQ(data[0], 0xFFFC);
    EXPECT_EQ(data[2], state);
    // Either state is accepted here; what counts is that the reply repeats the returned value.
    EXPECT_TRUE(state == 2 || state == 4);
    unsigned short none[16] = {};
    EXPECT_EQ(ui.CheckCarAvailable(36, none), 0);
    EXPECT_EQ(none[0], 0) << "the closing 125 is no arena car: no reply";
}

} // namespace
