// TEMPORARY stand-in for the debug font manager: initialised at start-up, draws nothing.
// Replaced by the game's own CFontManager.
#pragma once

class CFontManager {
public:
    void Initialize();
};

extern CFontManager g_FontManager;
