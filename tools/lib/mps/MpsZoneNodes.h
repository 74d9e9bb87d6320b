// A node's creation list and the mission's actor sets, in readable mission lines:
//   targets I,J,...          (the actors an object-activity node (class 16) or an actor switch
//                             commands besides its "pTargetActor", as {i32 count, count actor
//                             indexes}; applies to the last node added; indexes outside the actor
//                             table are written as given, so a description can stage a bad list)
//   actor-set I,J,...        (the mission's next actor set, numbered from 0 in the order of these
//                             lines, that an actor-set node (class 33) switches off and on; every
//                             index names an instance described above the line)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

// The creation data of a list of actor indexes.
Bytes TargetList(const std::vector<int32_t>& actors);

// Handles a "targets" line; false when the verb is another. Errors throw naming the line.
bool ParseTargetsLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);
// Handles an "actor-set" line; false when the verb is another. Errors throw naming
// the line.
bool ParseZoneLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
