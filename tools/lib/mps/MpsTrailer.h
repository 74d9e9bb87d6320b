// A mission description's trailer lines:
//   clip ID [actors=I,J,...] [nodes=K,...]   a trailer clip: the actor instances and logic nodes
//                                            (by index) a snapshot of it holds
//   trailer-slot ID...                       one trailer slot and the clip ids it chooses from
#pragma once

#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

// False when the verb is not one of these lines; errors throw naming the line.
bool ParseTrailerLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
