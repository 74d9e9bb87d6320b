// The developer option --log-states: after every tick in which the stack of game states changed,
// one line "states TICK: ID ID ..." lists the stack from the bottom up (ids in hex), so a person
// or a test can follow the game from start-up through the menus into play and out again.
#pragma once

#include "Options.h"

namespace app {

const char* SetLogStates(kestrava::Options&, const char* value);
// Called once per main-loop tick.
void StateLogTick(long tick);

} // namespace app
