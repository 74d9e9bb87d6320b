// What a character perceives of the world: line casts through the physics world (the ground
// under it, the wall in front of it) and the cars it may have to dodge. The game's defaults ask
// the physics engine, the player's car and the mission's chase car; tests and the fuzz target put
// scripted ground and cars in their place.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

struct OBobject;

// One line cast: the distance along the unit direction to the first hit (the length when nothing
// is hit), the surface's normal and collision material (-1 for none) and the body hit (none for
// static geometry and terrain).
struct SCharacterLineHit {
    BOOL bHit;
    float fDistance;
    MAv3 vectNormal;
    int iMaterial;
    OBobject* pBody;
};

// A car as the characters see it.
struct SCharacterCar {
    BOOL bPresent;
    MAv3 vectPosition;
    MAv3 vectVelocity;
    OBobject* pBody;
};

struct SCharacterWorld {
    SCharacterLineHit (*CastLine)(OBobject* pExclude, const MAv3& start, const MAv3& direction, float length);
    // The player's car and the mission's chase car (either may be absent).
    void (*ReadCars)(SCharacterCar& player, SCharacterCar& chase);
    // How fast a body hit by a line moves (0 for none).
    float (*BodySpeed)(OBobject* pBody);
};
SCharacterWorld& CharacterWorld();
SCharacterWorld CharacterDefaultWorld();
