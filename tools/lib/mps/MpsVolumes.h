// Trigger volumes in readable mission lines, after an instance line: "box X Y Z" gives that
// instance (a trigger volume, class 3) a creation context holding one collision model, a box of
// those full sizes centred on the instance; "yaw DEGREES" turns the instance about the vertical
// (90 faces it along +x).
#pragma once

#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

// The creation context of a box-shaped trigger volume: a collision-model block with model 0.
Bytes VolumeBox(float x, float y, float z);

// Handles a "box" or "yaw" line for the last instance; false when the verb is not one of these lines.
bool ParseVolumeLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
