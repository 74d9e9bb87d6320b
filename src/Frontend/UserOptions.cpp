// TEMPORARY: see UserOptions.h.
#include "Frontend/UserOptions.h"

#include <cstring>

namespace {
unsigned char s_userOptions[USER_OPTIONS_SIZE];
unsigned char s_defaultOptions[USER_OPTIONS_SIZE];
} // namespace

float GetVoiceVolume() { return 1.0f; }
float GetEffectsVolume() { return 1.0f; }
int GetFrontendFilmoLevel() { return 0; }
void SetDefaultUserOptions() { std::memcpy(s_defaultOptions, s_userOptions, USER_OPTIONS_SIZE); }
unsigned char* UserOptionsBytes() { return s_userOptions; }
const unsigned char* DefaultUserOptionsBytes() { return s_defaultOptions; }
