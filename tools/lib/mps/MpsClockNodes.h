// Node creation lists in readable mission lines, after a node line: "targets I J K" gives that
// node (an actor switch or an object-activity node) the list {count, actor indices} the mission
// hands it at creation. Indices are written as given, outside the actor table or not.
#pragma once

#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

Bytes NodeTargets(const std::vector<int32_t>& actors);

// Handles a "targets" line for the last node; false when the verb is another line's.
bool ParseNodeTargetsLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
