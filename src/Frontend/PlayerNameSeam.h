// TEMPORARY until the front end's name entry lands: the name the player entered for a new career
// ("" when none was). The name entry replaces this file pair with its own GetPlayerName.
#pragma once

const char* GetPlayerName();
void SetPlayerNameForTests(const char* pszName);
