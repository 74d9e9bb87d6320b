// The lock status of the arena's toys and cars and of the training courses, which the career and
// the configuration save keep: the editor, the car picker and the score tables ask here what the
// player may use and what is newly won.
#pragma once

#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaToyTables.h"
#include "System/Heap/HeapNew.h"

enum SAELSlockStatus {
    SA_ELS_Locked = 0,
    SA_ELS_Unlocked = 1,
    SA_ELS_Newly_Unlocked = 2, // unlocked and not yet shown to the player
    SA_ELS__Final = 3,
};

// No data of its own: every accessor reads or writes one element of the career's or the
// configuration's arrays, so they are usable outside an arena instance too (the training menus
// and score tables run without one). An index outside its array reads as locked and is not
// written: the stored arrays are never written past their end.
class CArenaAccessStatus {
    KV_HEAP_NEW
public:
    static SAELSlockStatus getStatusToy(SAETGtoyGroupTypeId type);
    static void setStatusToy(SAETGtoyGroupTypeId type, SAELSlockStatus status);
    static SAELSlockStatus getStatusCar(SAECTcarTypeId car);
    static void setStatusCar(SAECTcarTypeId car, SAELSlockStatus status);
    static SAELSlockStatus getStatusStuntTrack(unsigned int course);
    static void setStatusStuntTrack(unsigned int course, SAELSlockStatus status);
    static SAELSlockStatus getStatusAutoTesting(unsigned int course);
    static void setStatusAutoTesting(unsigned int course, SAELSlockStatus status);
    static SAELSlockStatus getStatusBarrelChase(unsigned int course);
    static void setStatusBarrelChase(unsigned int course, SAELSlockStatus status);
};

extern CArenaAccessStatus* g_pArenaAccessStatus;
void _saCreateArenaAccessStatus();
void _saDestroyArenaAccessStatus();
