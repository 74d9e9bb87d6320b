// TEMPORARY stand-in for the front end's user options and filmography choice: full volumes and
// no film chosen; the 56-byte options record is kept as bytes, live and default, so the options
// save can store, reload and make it the default. Replaced by the front end's own options and
// filmography screen.
#pragma once

constexpr unsigned USER_OPTIONS_SIZE = 56;

float GetVoiceVolume();
float GetEffectsVolume();
int GetFrontendFilmoLevel();
// Copies the live options into the default options (a loaded options save becomes the default).
void SetDefaultUserOptions();
unsigned char* UserOptionsBytes();
const unsigned char* DefaultUserOptionsBytes();
