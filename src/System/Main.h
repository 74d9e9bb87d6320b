// The game's entry point, called by the host program with its command line.
#pragma once

#include "System/System.h"

// Runs the game: 1 after a clean end ("Program completed" printed), 0 when start-up failed.
int GameMain(int argc, char** argv);

// The result of the last start-up, so that the host can name the error.
ERROR GameLastError();
