// TEMPORARY stand-in for the front end's user options and filmography choice: full volumes and
// no film chosen. Replaced by the front end's own options and filmography screen.
#pragma once

float GetVoiceVolume();
float GetEffectsVolume();
int GetFrontendFilmoLevel();
