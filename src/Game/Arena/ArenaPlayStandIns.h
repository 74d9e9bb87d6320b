// TEMPORARY stand-in for what the arena's play state asks of the stunt arena until the arena's
// replay cameras and placed toys land: the replay cameras' choice, the placed toys' car type and
// start podium, the play buffer's verification and toys. Each keeps only what the play state and
// its tests need: counts of toy builds and deletes, a podium at the arena's start and, in a
// replay under the automatic camera, one camera request (the track camera at a fixed point near
// the podium).
#pragma once

#include "Actors/Vehicle.h"
#include "Game/Arena/ArenaHooks.h"
#include "Actors/VehicleManager.h"
#include "system/Types.h"

// The replay cameras' choice for a replay frame: under the automatic camera, one camera (the
// track camera at a fixed point near the podium) each time the automatic camera takes over.
SReplayCamReturn saReplayCamerasStandIn(const SReplayCamParams& params);

// The placed toys, as far as a drive asks of them: none are built here; the car type is the
// drive's (saArenaCarType) and the podium stands at the start of the sample arena's run-up.
class CArenaObjects {
public:
    static void initialise();
    static void deleteAllToyGroups();
    static int getCarType();
    static void setCarType(int type);
    static void getCarStartPos(MAv3* pPos, float* pOrientY, VEHICLE_ID vehicle);
};

// The layout pack's play buffer: verified (1 to MaxSize bytes) and turned into toys (none here).
bool saVerifyPlayBuffer();
bool saPlayBufferToObjects();

// The arena car of a drive.
HOBJECT saCreateArenaPlayerCar(VEHICLE_ID vehicle, VEHICLE_INIT_POS& start);

// What the stand-in saw, for tests.
struct SArenaPlayStandInLog {
    int toyBuilds = 0, toyDeletes = 0;
};
SArenaPlayStandInLog& saArenaPlayStandInLog();
