// TEMPORARY: see Savers.h.
#include "Game/Savers.h"

namespace CareerSaver {
unsigned CalcCareerSpace(const char*) { return 0; }
}

namespace ConfigSaver {
// The stand-in's one error: there is no card behind it.
constexpr int kNoCard = -1;
unsigned CalcConfigSpace() { return 0; }
int CreateConfig() { return kNoCard; }
bool IsConfigPresent() { return false; }
int LoadConfig() { return kNoCard; }
} // namespace ConfigSaver
