/*
 * Turns a "targets" line into the count-and-indices block stored as the last node's creation data,
 * refusing a malformed line by its number.
 */
#include "mps/MpsClockNodes.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace mps {

Bytes NodeTargets(const std::vector<int32_t>& actors) {
    // One 4-byte word for the count and one for each index: three actors take 16 bytes, an empty
    // list just a zero count.
    Bytes b(4 * (actors.size() + 1));
    const int32_t n = static_cast<int32_t>(actors.size());
    std::memcpy(b.data(), &n, 4);
    if (n) std::memcpy(b.data() + 4, actors.data(), 4 * actors.size());
    return b;
}

bool ParseNodeTargetsLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "targets") return false;
    auto fail = [line](const std::string& what) { throw std::runtime_error("line " + std::to_string(line) + ": " + what); };
    if (m.nodes.empty()) fail("a targets line belongs to a node");
    if (args.empty()) fail("targets ACTOR...");
    std::vector<int32_t> actors;
    for (const std::string& a : args) {
        char* end = nullptr;
        const long v = std::strtol(a.c_str(), &end, 10);
        if (a.empty() || *end) fail("\"" + a + "\" is not an actor index");
        actors.push_back(static_cast<int32_t>(v));
    }
    // The block is replaced, so a second targets line on the same node overrides the first.
    m.nodes.back().creation = NodeTargets(actors);
    return true;
}

} // namespace mps
