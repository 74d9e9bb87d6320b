// The one-time set-up of the game data every mode shares, run by the routing hub at start-up:
// the ground materials' physics, the three motion databases and the won-toy gallery's floor.
#pragma once

#include "Animation/Motion.h"
#include "system/Types.h"

struct RendererModel;

extern s_ASMotionDatabaseHeader* pedMotionDB;
extern s_ASMotionDatabaseHeader* driverMotionDB;
extern s_ASMotionDatabaseHeader* passengerMotionDB;

// False when the material table could not be loaded: the game cannot run without it, and the
// start-up failure says why.
BOOL GameInitialisation();
// Reads "Media\\cmat.dat" whole into one heap block kept for the run and makes the manager.
BOOL LoadPhysicsMaterials();
void LoadAnimations();
RendererModel* GetWinFloorModel();
