/*
 * Gives the last instance a box as its creation data, or a turn about the vertical.
 */
#include "mps/MpsVolumes.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "pdl/PdlWriter.h"

namespace mps {

Bytes VolumeBox(float x, float y, float z) {
    kvpdl::Model model;
    model.solids = {kvpdl::Box(x, y, z)};
    return kvpdl::Write({model});
}

bool ParseVolumeLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "box" && verb != "yaw") return false;
    auto fail = [line](const std::string& what) { throw std::runtime_error("line " + std::to_string(line) + ": " + what); };
    if (m.instances.empty()) fail("a " + verb + " line belongs to an instance");
    const size_t n = verb == "box" ? 3 : 1;
    if (args.size() != n) fail(verb == "box" ? "box X Y Z" : "yaw DEGREES");
    float v[3];
    for (size_t i = 0; i < n; ++i) {
        char* end = nullptr;
        v[i] = std::strtof(args[i].c_str(), &end);
        // strtof stops at the first character it cannot use, so "2m" leaves `end` on the m and
        // fails.
        if (args[i].empty() || *end) fail("\"" + args[i] + "\" is not a number");
    }
    if (verb == "box") {
        m.instances.back().creation = VolumeBox(v[0], v[1], v[2]);
        return true;
    }
    // A turn about the vertical: forward (row 2) becomes (sin a, 0, cos a); the position stays.
    Matrix& r = m.instances.back().matrix;
    // Degrees to radians: 90 gives a sine of 1 and a cosine near 0, so forward is (1, 0, 0), along
    // +x.
    const float a = v[0] * 0.017453292f, c = std::cos(a), s = std::sin(a);
    // The rotation is replaced, not added to, so a second yaw line overrides the first.
    r[0] = c, r[1] = 0, r[2] = -s;
    r[4] = 0, r[5] = 1, r[6] = 0;
    r[8] = s, r[9] = 0, r[10] = c;
    return true;
}

} // namespace mps
