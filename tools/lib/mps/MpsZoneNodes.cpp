/*
 * Handles two line verbs, "targets" and "actor-set", writing what they list into the Mission being
 * built; each parser returns false for a verb that is not its own and leaves the mission
 * untouched.
 */
#include "mps/MpsZoneNodes.h"

#include "mps/MpsLines.h"

namespace mps {

// Count first, then the actors, each as four bytes, lowest first: {5} gives 01 00 00 00 05 00 00
// 00, and an empty list gives four zero bytes.
Bytes TargetList(const std::vector<int32_t>& actors) {
    Bytes out;
    auto put = [&out](int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(u >> (8 * b)));
    };
    put(static_cast<int32_t>(actors.size()));
    for (int32_t a : actors) put(a);
    return out;
}

bool ParseTargetsLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "targets") return false;
    // The back() below needs a node, so this relies on Fail not returning.
    if (m.nodes.empty()) lines::Fail(line, "targets must follow a node");
    if (args.size() != 1) lines::Fail(line, "targets I,J,...");
    std::vector<int32_t> actors;
    for (const std::string& s : lines::Split(args[0], ','))
        actors.push_back(static_cast<int32_t>(lines::Number(s, line)));
    // Replaces the node's whole creation data, so a second "targets" line overrides the first.
    m.nodes.back().creation = TargetList(actors);
    return true;
}

namespace {

void ParseActorSet(Mission& m, const std::vector<std::string>& args, int line) {
    if (args.size() != 1) lines::Fail(line, "actor-set I,J,...");
    std::vector<int32_t> actors;
    for (const std::string& s : lines::Split(args[0], ',')) {
        // Kept as long until the range check, so narrowing cannot disguise an oversized index.
        const long i = lines::Number(s, line);
        // A set member the mission cannot resolve would be switched silently never.
        if (i < 0 || i >= static_cast<long>(m.instances.size()))
            lines::Fail(line, "actor-set names instance " + s + ", which is not described above it");
        actors.push_back(static_cast<int32_t>(i));
    }
    m.sets.push_back(actors);
}

} // namespace

bool ParseZoneLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "actor-set") return false;
    ParseActorSet(m, args, line);
    return true;
}

} // namespace mps
