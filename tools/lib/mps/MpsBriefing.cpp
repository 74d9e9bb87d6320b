/*
 * Turns a textprop line into a string property on the last node. The words are joined again with
 * single spaces, so "NAME A B" looks up the text "A B", and the property stores the resulting
 * index, not the text.
 */
#include "mps/MpsBriefing.h"

#include "mps/MpsLines.h"

namespace mps {

namespace {

// The record type the game's string reader takes: a string-table index.
constexpr uint8_t kStringProperty = 3;

} // namespace

bool ParseBriefingLine(Mission& m, std::vector<std::vector<props::PropRecord>>& nodeProperties, bool afterNode,
                       const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "textprop") return false;
    // The record goes to the last list, which belongs to the last node just when both vectors have
    // the same length.
    if (!afterNode || m.nodes.empty() || nodeProperties.size() != m.nodes.size())
        lines::Fail(line, "textprop must follow a node");
    if (args.size() < 2) lines::Fail(line, "textprop NAME WORDS...");
    std::string text;
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    const uint16_t name = lines::NameId(m, args[0]);
    const uint16_t entry = lines::NameId(m, text);
    nodeProperties.back().push_back(props::PropInt(name, entry, kStringProperty));
    return true;
}

} // namespace mps
