// A logic node's creation list of actors: {s32 count, count actor indexes} in the mission file,
// read at creation into one heap block (the handles, then the indexes they come from), resolved
// at the initial update (an index outside the actor table becomes no actor) and freed when the
// node goes. The nodes differ only in what a count longer than its data gets.
#pragma once

#include "system/ClassInfo.h"
#include "system/Types.h"

enum EActorListOverrun {
    ACTORLIST_CUT,    // the list is cut to what the data holds
    ACTORLIST_REFUSE, // the list is refused whole, and said so under pszWho
};

// Reads the list at pData (its size in the word before it); returns the count, 0 with no list.
int ActorListRead(const u8* pData, EActorListOverrun eOverrun, const char* pszWho, HOBJECT** ppTargets);
// Turns the stored indexes into the handles of the mission's actors.
void ActorListResolve(HOBJECT* pTargets, int nTargets);
void ActorListFree(HOBJECT*& pTargets, int& nTargets);
