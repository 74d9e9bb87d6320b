// TEMPORARY stand-in for the level-loading screen: never set up, draws nothing. Replaced by the
// game flow's own CLevelLoadingScreen.
#pragma once

#include "system/Types.h"

class CLevelLoadingScreen {
public:
    static void Display();
    static BOOL m_bInitialised;
};
