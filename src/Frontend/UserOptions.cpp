// TEMPORARY: see UserOptions.h.
#include "Frontend/UserOptions.h"

float GetVoiceVolume() { return 1.0f; }
float GetEffectsVolume() { return 1.0f; }
int GetFrontendFilmoLevel() { return 0; }
