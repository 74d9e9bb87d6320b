#include "mps/MpsCharacters.h"

#include "mps/MpsLines.h"
#include "props/PropsWriter.h"

namespace mps {

Bytes CharacterPathData(const std::vector<std::array<float, 3>>& points, std::optional<int32_t> storedCount)
{
    props::ByteWriter w;
    w.I32(storedCount ? *storedCount : static_cast<int32_t>(points.size())).Zeros(12);
    for (const std::array<float, 3>& p : points) w.F32(p[0]).F32(p[1]).F32(p[2]).F32(1.0f);
    return w.bytes();
}

bool ParseCharacterPathLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line)
{
    if (verb != "charpath") return false;
    if (m.instances.empty() || m.instances.back().classId != kClassCharacterPath)
        lines::Fail(line, "a charpath line belongs to a character path instance (class 9)");
    if (args.empty()) lines::Fail(line, "charpath X,Y,Z ...");
    std::vector<std::array<float, 3>> points;
    for (const std::string& a : args) {
        const std::vector<float> p = lines::Reals(a, line);
        if (p.size() != 3) lines::Fail(line, "a point is X,Y,Z");
        points.push_back({p[0], p[1], p[2]});
    }
    m.instances.back().creation = CharacterPathData(points);
    return true;
}

} // namespace mps
