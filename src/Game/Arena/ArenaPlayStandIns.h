// TEMPORARY stand-in for what the arena's play state asks of the stunt arena, until the arena's
// own instance, toys and replay cameras land: the show effects switch, the per-drive hooks
// (init, frame update, render, cleanup), the placed toys' car type and start podium, the play
// buffer's verification and toys, and the arena car's creation. Each keeps only what the play
// state and its tests need: counts of calls, the switch's last value, a podium at the arena's
// start and, in a replay under the automatic camera, one camera request (the track camera at a
// fixed point near the podium).
#pragma once

#include "Actors/Vehicle.h"
#include "Actors/VehicleManager.h"
#include "system/Maths.h"
#include "system/Types.h"

class IFrontend;

// A camera request of the replay cameras: the camera id, and a position when bit 0 of the flags
// is set.
struct SSetCamParams {
    int cameraType = 0;
    u32 bitFlags = 0;
    MAv3 cameraPos;
};
enum { SA_SETCAM_POSITION = 1 };
struct SReplayCamParams {
    bool bAutoCam = false;
};
struct SReplayCamReturn {
    bool bNewCamera = false;
    SSetCamParams setCamParams;
};
struct SAArenaUpdateParams {
    SReplayCamParams replayCam;
};
struct SAArenaUpdateReturn {
    SReplayCamReturn replayCam;
};

void saArenaEffectsSwitch(unsigned int on);
void saArenaInit();
SAArenaUpdateReturn saArenaUpdate(SAArenaUpdateParams* pParams, IFrontend* pFrontend);
void saArenaRender();
void saArenaCleanupAfterGame();
// The rotation about the vertical axis of a heading in fractions of a full turn.
MAq saGetMAqFromOrientY(float orientY);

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

// The arena car of a drive. Until the arena's own car class exists the arena car is a plain car.
HOBJECT saCreateArenaPlayerCar(VEHICLE_ID vehicle, VEHICLE_INIT_POS& start);

// What the stand-in saw, for tests.
struct SArenaPlayStandInLog {
    int inits = 0, updates = 0, renders = 0, cleanups = 0, toyBuilds = 0, toyDeletes = 0;
    bool effectsOn = false;
};
SArenaPlayStandInLog& saArenaPlayStandInLog();
