// CCarSelectUI: the car picker, a row of 36 car pictures on a ring that slides one place per
// choice. The library asks for each picture's place, scale and alpha (a position reply) and for
// whether it can be chosen (a state reply); the picker only keeps the row's geometry. The
// selected car sits at CAR_X_POS; the others fade and shrink with their distance from it.
#pragma once

#include "System/Heap/HeapNew.h"

enum CSUIEselectMode { CSUI_SELECTING = 0, CSUI_DECIDING = 1 };

class CCarSelectUI {
    // The arena editor makes its picker with new: it lives on the game heap like the editor's other parts.
    KV_HEAP_NEW
    enum { MAX_ENTRIES = 40, RING_ENTRIES = 36 };

    CCarSelectUI(int iUnused0 = 0, int iUnused1 = 0);
    void Init(int x, int y);

    // One frame: a running slide advances, then the push-down of the unselected cars eases by 4
    // toward 0 (selecting) or 128 (deciding). Returns whether a slide still runs.
    bool Update();
    // Refused (0) while a slide runs; else selects the next or previous entry (wrapping) and
    // starts a slide of one place; 1.
    int CarSelectionMove(bool bNext);
    // Position reply for entry n (tag 0xFFFD); returns the centring correction applied.
    int SetCarSpriteData(int n, unsigned short* pData);
    // State reply for entry n (tag 0xFFFC): 2 (not won, game locked) or 4; nothing for a vehicle
    // that is no arena car. Returns the state written, or 0.
    int CheckCarAvailable(int n, unsigned short* pData);
    // The selected entry's vehicle when the career holds its car, else -1.
    int GetSelectedCar();
    void SetSelectedCar(int iVehicle);
    int SetMode(CSUIEselectMode eMode);

    int NUM_SELECTABLE_CARS;
    int CAR_X_POS;
    int CAR_Y_POS;
    int CAR_SIZE;
    int CAR_SPACE;
    int CAR_MOVE_SPEED;
    CSUIEselectMode SelectMode;
    int m_carSelectPos[MAX_ENTRIES];
    bool m_bMovingCars;
    int m_carMovingAmount;
    int m_carMoveSpeed;
    int m_selectedCar;
    int m_extraShift;

    // VEHICLE_ID of each entry, closed by 125.
    static const int VEHICLE_ID_MAPPING[RING_ENTRIES + 1];

private:
    void SetConstants(int x, int y);
    void CarSelectSetup();
    void MoveCarGraphics();
};

extern CCarSelectUI carSelector;

// The training game's car: carSelector's selected car.
int GetTrainingGameCar();
