// Vector properties in readable mission lines, as the camera target's and mission camera's
// "pPositionOffset" carry them:
//   prop vector NAME X,Y,Z        (w is written as 0)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "props/PropsWriter.h"

namespace mps {

// args: the prop line's words after "prop" (kind, name, value).
props::PropRecord VectorProp(uint16_t nameId, const std::vector<std::string>& args, int line);

} // namespace mps
