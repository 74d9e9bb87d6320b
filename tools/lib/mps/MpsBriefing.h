// A node's text in readable mission lines: the string a text box (class 4) shows, its "pText".
//   textprop NAME WORDS...   (the last node's property NAME names the string entry whose first text
//                             is WORDS, joined by single spaces; the entry is added when missing
//                             and shared with any other line that names the same text)
// The line must follow a node (not an instance) and carry at least one word.
#pragma once

#include <string>
#include <vector>

#include "mps/MpsWriter.h"
#include "props/PropsWriter.h"

namespace mps {

// Handles a "textprop" line; false when the verb is another. `nodeProperties` holds one list per
// node, in step with m.nodes; `afterNode` tells whether the last block opened was a node. Errors
// throw naming the line.
bool ParseBriefingLine(Mission& m, std::vector<std::vector<props::PropRecord>>& nodeProperties, bool afterNode,
                       const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
