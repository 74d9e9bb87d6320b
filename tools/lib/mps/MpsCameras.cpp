/*
 * Writes a camera path's creation bytes, either from vertices handed over directly or from a
 * campath line, which applies to the last instance and needs it to be of class 11.
 */
#include "mps/MpsCameras.h"

#include "mps/MpsLines.h"
#include "mps/MpsWriter.h"
#include "props/PropsWriter.h"

namespace mps {

std::vector<uint8_t> CameraPathData(const std::vector<std::array<float, 4>>& vertices, std::optional<int32_t> storedCount) {
    props::ByteWriter w;
    w.I32(storedCount ? *storedCount : static_cast<int32_t>(vertices.size())).Zeros(12);
    for (const auto& v : vertices)
        for (float f : v) w.F32(f);
    return w.bytes();
}

bool ParseCameraPathLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "campath") return false;
    if (m.instances.empty() || m.instances.back().classId != 11)
        lines::Fail(line, "a campath line belongs to a camera path instance (class 11)");
    if (args.empty()) lines::Fail(line, "campath X,Y,Z ...");
    // Collected before writing because the rule concerns the whole count: the first segment takes
    // 4 vertices and a further one 3 more, sharing a knot. Seven make two segments; six are
    // refused.
    std::vector<std::array<float, 4>> vertices;
    for (const std::string& a : args) {
        const std::vector<float> p = lines::Reals(a, line);
        if (p.size() != 3) lines::Fail(line, "a vertex is X,Y,Z");
        vertices.push_back({p[0], p[1], p[2], 1.0f});
    }
    // The game refuses a path whose vertices are not whole Bezier segments.
    if (vertices.size() % 3 != 1)
        lines::Fail(line, "a campath has 3K + 1 vertices (knots and two handles per segment), not " + std::to_string(vertices.size()));
    // Assigns instead of appending, so a second campath line replaces the first.
    m.instances.back().creation = CameraPathData(vertices);
    return true;
}

} // namespace mps
