// The arena's frame hooks, called by the arena play state: when a drive begins, once a frame while
// it runs, once a 3-D render, and when it ends.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

class IFrontend;

// A camera the replay asks for (the camera manager applies it).
struct SSetCamParams {
    int cameraType = 0;
    u32 bitFlags = 0;
    MAv3 cameraPos;
};
enum { SA_SETCAM_POSITION = 1 }; // bitFlags: cameraPos is set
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

// A live recorded drive draws a new seed; a replay keeps the one it loaded. Then the crowd and the
// arena's generator start afresh from it.
void saArenaInit();
SAArenaUpdateReturn saArenaUpdate(SAArenaUpdateParams* pParams, IFrontend* pFrontend);
void saArenaRender();
void saArenaCleanupAfterGame();
// The player car's position in the frame before (the crowd and the trigger planes read it).
const MAv3& saArenaOldPos();
