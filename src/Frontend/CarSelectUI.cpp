/*
 * Keeps a ring of car pictures that slides sideways past a fixed centre place, and answers the
 * front end's questions about each one. CarSelectionMove changes the selection at once but only
 * arms a slide; Update then moves the pictures a little per call until it ends. The reply methods
 * read the positions as they stand, so pictures grow and fade in mid-slide. New choices are
 * refused until the slide is done, so Update must keep being called.
 */
#include "Frontend/CarSelectUI.h"

#include <cstdlib>

#include "Frontend/FEStateLinks.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaCars.h"

// Ring order: an entry's index here is also its index in m_carSelectPos, so the two must stay in
// step.
const int CCarSelectUI::VEHICLE_ID_MAPPING[RING_ENTRIES + 1] = {
    0, 1, 31, 35, 2, 10, 21, 26, 5, 3, 27, 4, 43, 6, 7, 8, 58, 23, 61,
    9, 70, 11, 29, 28, 12, 30, 13, 14, 25, 74, 15, 16, 17, 18, 19, 77, 125,
};

CCarSelectUI carSelector;

namespace {
constexpr unsigned short FE_RETURN_POSITION = 0xFFFD;
constexpr unsigned short FE_RETURN_STATE = 0xFFFC;
constexpr int SLIDE_SETUP_SPEED = 16;
} // namespace

CCarSelectUI::CCarSelectUI(int, int) {
    SetConstants(288, 360);
    // A static picker starts unshifted; Init clears it again for each use.
    m_extraShift = 0;
    CarSelectSetup();
}

void CCarSelectUI::Init(int x, int y) {
    SetConstants(x, y);
    m_extraShift = 0;
    CarSelectSetup();
}

void CCarSelectUI::SetConstants(int x, int y) {
    NUM_SELECTABLE_CARS = RING_ENTRIES;
    CAR_X_POS = x;
    CAR_Y_POS = y;
    CAR_SIZE = 64;
    CAR_SPACE = 12;
    CAR_MOVE_SPEED = 4;
    SelectMode = CSUI_SELECTING;
    m_bMovingCars = false;
    m_carMovingAmount = 0;
    m_carMoveSpeed = 0;
    m_selectedCar = 0;
}

// With CAR_X_POS 288 the step is 76 and the ring 2736 wide: entries 0 to 17 run from 288 to 1580,
// entry 18 would be at 1656 and wraps to -1080, and entry 35 ends at 212, one step left of entry
// 0.
void CCarSelectUI::CarSelectSetup() {
    const int step = CAR_SIZE + CAR_SPACE;
    const int right = CAR_X_POS + 17 * step;
    const int ring = NUM_SELECTABLE_CARS * step;
    for (int& x : m_carSelectPos) x = 0;
    int x = CAR_X_POS;
    for (int i = 0; i < NUM_SELECTABLE_CARS; ++i) {
        m_carSelectPos[i] = x;
        // The row continues on the far left once it would pass the right end of its half.
        x = x + step > right ? x + step - ring : x + step;
    }
    m_selectedCar = 0;
}

void CCarSelectUI::MoveCarGraphics() {
    const int step = CAR_SIZE + CAR_SPACE;
    const int ring = NUM_SELECTABLE_CARS * step;
    // The slide ends exactly on the next place even when its speed does not divide the distance.
    int move = m_carMoveSpeed;
    // m_carMovingAmount holds the distance left with the sign opposite to the speed, so adding the
    // move brings it to 0. At speed 16 a step of 76 takes four moves of 16 and one of 12.
    if (std::abs(move) > std::abs(m_carMovingAmount)) move = -m_carMovingAmount;
    m_carMovingAmount += move;
    if (m_carMovingAmount == 0) m_bMovingCars = false;
    for (int i = 0; i < NUM_SELECTABLE_CARS; ++i) {
        int& x = m_carSelectPos[i];
        x += move;
        // Wrapping by a whole ring keeps the spacing: on a move to the next car, a picture at
        // -1080 goes to -1084 and reappears at 1652.
        if (move > 0 && x > CAR_X_POS + 17 * step + step) x -= ring;
        else if (move < 0 && x < CAR_X_POS - 18 * step) x += ring;
    }
}

bool CCarSelectUI::Update() {
    if (m_bMovingCars) MoveCarGraphics();
    const int target = SelectMode == CSUI_DECIDING ? 128 : 0;
    if (m_extraShift < target) m_extraShift = m_extraShift + 4 > target ? target : m_extraShift + 4;
    else if (m_extraShift > target) m_extraShift = m_extraShift - 4 < target ? target : m_extraShift - 4;
    return m_bMovingCars;
}

// m_selectedCar changes before the pictures move, so during the slide GetSelectedCar already
// answers for the new entry.
int CCarSelectUI::CarSelectionMove(bool bNext) {
    if (m_bMovingCars) return 0;
    const int step = CAR_SIZE + CAR_SPACE;
    if (bNext) {
        m_selectedCar = m_selectedCar + 1 >= NUM_SELECTABLE_CARS ? 0 : m_selectedCar + 1;
        m_carMovingAmount = step;
        m_carMoveSpeed = -CAR_MOVE_SPEED;
    } else {
        m_selectedCar = m_selectedCar <= 0 ? NUM_SELECTABLE_CARS - 1 : m_selectedCar - 1;
        m_carMovingAmount = -step;
        m_carMoveSpeed = CAR_MOVE_SPEED;
    }
    m_bMovingCars = true;
    return 1;
}

int CCarSelectUI::SetCarSpriteData(int n, unsigned short* pData) {
    if (!pData || n < 0 || n >= NUM_SELECTABLE_CARS) return 0;
    const int x = m_carSelectPos[n];
    const int d = std::abs(CAR_X_POS - x);
    const bool bSelected = n == m_selectedCar;
    int y = CAR_Y_POS + (bSelected ? 0 : m_extraShift);
    int alpha = 255 - d;
    if (alpha < 0) alpha = 0;
    // The push-down penalty cannot take the alpha below transparent.
    if (!bSelected) alpha = alpha - 2 * m_extraShift < 0 ? 0 : alpha - 2 * m_extraShift;
    // At the centre the scale is 1536: a 64 wide picture becomes 96 wide and is shifted back by
    // 16. One step away (d = 76) it is 928, giving 58 and a correction of -3. From d = 192 on it
    // is 0.
    int scale = 1536 - 8 * d;
    if (scale < 0) scale = 0;
    const int correction = (CAR_SIZE * scale / 1024 - CAR_SIZE) / 2;
    pData[0] = FE_RETURN_POSITION;
    pData[2] = static_cast<unsigned short>(x - correction);
    pData[4] = static_cast<unsigned short>(y - correction);
    pData[6] = static_cast<unsigned short>(scale);
    pData[12] = static_cast<unsigned short>(scale);
    pData[14] = static_cast<unsigned short>(alpha);
    return correction;
}

int CCarSelectUI::CheckCarAvailable(int n, unsigned short* pData) {
    if (!pData || n < 0 || n >= NUM_SELECTABLE_CARS) return 0;
    SAECTcarTypeId type;
    if (!saGetCarTypeIdFromVEHICLEID(&type, VEHICLE_ID_MAPPING[n])) return 0;
    const int state = IsGameLocked() && !felink::HasCar(type) ? 2 : 4;
    pData[0] = FE_RETURN_STATE;
    pData[2] = static_cast<unsigned short>(state);
    return state;
}

int CCarSelectUI::GetSelectedCar() {
    if (m_selectedCar < 0 || m_selectedCar >= NUM_SELECTABLE_CARS) return -1;
    const int vehicle = VEHICLE_ID_MAPPING[m_selectedCar];
    SAECTcarTypeId type;
    if (!saGetCarTypeIdFromVEHICLEID(&type, vehicle) || !felink::HasCar(type)) return -1;
    return vehicle;
}

// Resets the row to entry 0 and replays one slide per place, so the pictures end where that many
// presses of next would leave them. Vehicle 31 is entry 2 and takes two slides; an unknown vehicle
// selects entry 0.
void CCarSelectUI::SetSelectedCar(int iVehicle) {
    if (m_bMovingCars) return;
    CarSelectSetup();
    int k = 0;
    for (int i = 0; i < NUM_SELECTABLE_CARS; ++i)
        if (VEHICLE_ID_MAPPING[i] == iVehicle) {
            k = i;
            break;
        }
    // Each slide runs to its end inside this call, in five moves instead of 19; the normal speed
    // must be restored for the slides the player sees.
    const int speed = CAR_MOVE_SPEED;
    CAR_MOVE_SPEED = SLIDE_SETUP_SPEED;
    for (int i = 0; i < k; ++i) {
        CarSelectionMove(true);
        while (m_bMovingCars) MoveCarGraphics();
    }
    CAR_MOVE_SPEED = speed;
    m_selectedCar = k;
}

int CCarSelectUI::SetMode(CSUIEselectMode eMode) {
    SelectMode = eMode;
    return 1;
}

int GetTrainingGameCar() { return carSelector.GetSelectedCar(); }
