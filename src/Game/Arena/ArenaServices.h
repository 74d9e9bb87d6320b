// TEMPORARY stand-in for the stunt arena's services: the mini-games' numbers and, for the props
// placed as static toys, the prop actor's list of static bodies. The car and toy tables are the arena's own (ArenaCars.h, ArenaToyTables.h), as are its mini-games
// and their high scores (ArenaGames.h, ArenaHighScores.h). Replaced by the arena's own code.
#pragma once

#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaToyTables.h"
#include "Mission/BaseObject.h"
#include "system/Maths.h"
#include "system/Types.h"

struct PHbaseObj;

// The mini-games, numbered as the missions' subtypes.
enum { AG_BARREL_CHASE = 1, AG_AUTO_TEST = 2, AG_RACE_TRACK = 3 };

// The arena's actor of a placed toy, as far as the props ask of it: the list of the static bodies
// a static toy is made of. The first is the prop's own and goes with the prop; the actor kills the
// others when it goes.
class CArenaPropActor : public CBaseObject {
    DECLARE_CREATECLASS(CArenaPropActor)

public:
    ~CArenaPropActor() override;
    // Room for n bodies; false when the heap has none or a list is already held.
    bool AllocStaticObject(unsigned n);
    // Appends a body; false when the list is full.
    bool AttachGeoObject(PHbaseObj* pObject);

    PHbaseObj** m_ppStaticObjects = nullptr;
    unsigned m_nStaticObjects = 0;
    unsigned m_nStaticRoom = 0;
};
// The arena prop actor behind a handle, or null for any other object.
CArenaPropActor* saGetArenaPropActor(HOBJECT hObject);
