// Clutter in readable mission lines: loose props (class 15) that the mission places from its prop
// table. Each line adds whole instances with their four properties: "pPropIndex" (the table
// record), "pPropFlags" (2 starts the body asleep, 4 hides it unless recording, 8 makes it at the
// stunt's start), "pSleepingOn" (the instance it rests on, or none) and "pSpecialEffect".
//   clutter PROP X,Y,Z [flags=N] [on=INSTANCE] [effect=N] [key=A,B]
//                            (one prop; "on" names the instance it rests on)
//   clutter-stack PROP X,Y,Z COUNT STEP [flags=N]
//                            (COUNT props one above another, STEP apart upwards from X,Y,Z, each
//                             resting on the one below)
// Instances get the key 15,INDEX unless given one. A "yaw" or "prop" line that follows applies
// to the last instance added.
#pragma once

#include <string>
#include <vector>

#include "mps/MpsWriter.h"
#include "props/PropsWriter.h"

namespace mps {

enum { kClutterClass = 15 };

struct ClutterDesc {
    int32_t propIndex = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t flags = 8;
    int32_t restsOn = -1; // an instance index, -1 none
    int32_t effect = 0;
};

// Appends one clutter instance; its property records go to `properties` (one list per instance,
// in step with m.instances). Returns its instance index.
int AddClutter(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const ClutterDesc& desc);

// Handles a "clutter" or "clutter-stack" line; false when the verb is neither.
bool ParseClutterLine(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const std::string& verb,
                      const std::vector<std::string>& args, int line);

} // namespace mps
