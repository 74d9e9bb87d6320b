// Where the free, rig, track and dolly cameras read the pad, the game state, the replay switch, the
// level and the random numbers. The game's defaults read the first pad, the current state's id,
// the physics engine's line collision and maRand; tests put doubles in their place.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

struct _tagJOYPADSCAN;
struct OBobject;

// One line query: the distance to the first hit along the unit direction (the length when nothing
// is hit), the surface's normal and material (-1 for none).
struct SCameraLineHit {
    BOOL bHit;
    float fDistance;
    MAv3 vectNormal;
    int iMaterial;
};

struct SCameraSources {
    void (*ReadPad)(_tagJOYPADSCAN* pScan);
    DWORD (*CurrentStateID)();
    BOOL (*LiveReplay)(); // 1 in live play, 0 while a saved replay is watched
    SCameraLineHit (*CastLine)(OBobject* pExclude, const MAv3& start, const MAv3& direction, float length,
                               int terrainSteps);
    float (*Rand)(); // uniform in [0, 1)
};
SCameraSources& CameraSources();
SCameraSources CameraDefaultSources();

// The game states whose ids the cameras test.
enum : DWORD { CAMSTATE_ARENAGAME = 0x700000 };
