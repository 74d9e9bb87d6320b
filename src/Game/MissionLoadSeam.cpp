// TEMPORARY: see MissionLoadSeam.h.
#include "Game/MissionLoadSeam.h"

#include "hw/trace.h"

#include <string>

namespace {
// A null name counts as a load that did not start and is traced as empty, because std::string
// cannot be built from null.
int DefaultLoadMission(const char* pszName) {
    hw::trace::Record(std::string("LoadMission(") + (pszName ? pszName : "") + ")");
    return pszName ? 1 : 0;
}
int DefaultLoadFlyby(const char* pszName) {
    hw::trace::Record(std::string("LoadFlyby(") + (pszName ? pszName : "") + ")");
    return 0;
}
BOOL DefaultHasLoaded() { return 1; }
BOOL DefaultIsValid() { return 0; }
// ResetMissionLoadSeam repeats these four entries, in the struct's member order, so a change here
// belongs there too.
SMissionLoadSeam gs_Seam = {DefaultLoadMission, DefaultLoadFlyby, DefaultHasLoaded, DefaultIsValid};
} // namespace

SMissionLoadSeam& MissionLoadSeam() { return gs_Seam; }
void ResetMissionLoadSeam() { gs_Seam = {DefaultLoadMission, DefaultLoadFlyby, DefaultHasLoaded, DefaultIsValid}; }
