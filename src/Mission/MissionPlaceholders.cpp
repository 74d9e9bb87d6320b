// TEMPORARY: see MissionPlaceholders.h.
#include "Mission/MissionPlaceholders.h"

#include "Mission/BaseObject.h"
#include "Mission/Mission.h"
#include "Mission/MissionNode.h"

namespace {

class CPlaceholderActor : public CBaseObject {};
class CPlaceholderNode : public CMissionNode {};

// Walks ids 0 to nIds - 1 and registers a T under each name the callback gives. Ids without a name
// are skipped, and a name that comes up twice is added once.
template <class T>
int RegisterMissing(const char* (*name)(int), int nIds, const char* pszBase) {
    int nAdded = 0;
    for (int i = 0; i < nIds; ++i) {
        const char* pszName = name(i);
        if (!pszName || FindClassInfo(pszName)) continue;
        // Registered classes live for the whole program, as the static ones do.
        new TClassInfo<T>(pszName, pszBase, g_NoClassProperties);
        ++nAdded;
    }
    return nAdded;
}

} // namespace

int MissionRegisterPlaceholders() {
    // The counts bound the ids asked for: 0 to 31 for actors and 0 to 56 for logic nodes.
    return RegisterMissing<CPlaceholderActor>(&CMission::GetObjectClassName, 32, "CBaseObject") +
           RegisterMissing<CPlaceholderNode>(&CMission::GetLogicClassName, 57, "CMissionNode");
}
