// TEMPORARY: see LevelLoadingScreen.h.
#include "Game/InGameStates/LevelLoadingScreen.h"

BOOL CLevelLoadingScreen::m_bInitialised = 0;

void CLevelLoadingScreen::Display() {}
