// TEMPORARY stand-in for the memory-card savers: no card space is needed and no options file
// is ever present. Replaced by the game flow's own CareerSaver and ConfigSaver.
#pragma once

namespace CareerSaver {
unsigned CalcCareerSpace(const char* pszName);
}

namespace ConfigSaver {
unsigned CalcConfigSpace();
int CreateConfig();   // 0 on success, else a saver error code
bool IsConfigPresent();
int LoadConfig();     // 0 on success, else a saver error code
}
