/*
 * Builds the binary creation blocks for point lists, impact series and culling spheres, and stores
 * the one a text line asks for in the last instance. The parser collects points or spheres first
 * and calls the matching builder once the whole line has been read. The builders write the count
 * they are given without comparing it with the list, which lets a line store a count of its own.
 */
#include "mps/MpsEffects.h"

#include <cstring>

#include "mps/MpsLines.h"

namespace mps {

namespace {

void Put(Bytes& out, const void* p, size_t n) {
    // Grown, then copied into: g++ 12 at -O3 warns falsely on inserting a range at the end.
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
}
void PutU32(Bytes& out, uint32_t v) { Put(out, &v, 4); }
void PutF(Bytes& out, float v) { Put(out, &v, 4); }

} // namespace

Bytes EffectPoints(const std::vector<EffectPoint>& points) {
    Bytes out(16, 0);
    for (const EffectPoint& p : points) {
        PutF(out, p.x), PutF(out, p.y), PutF(out, p.z), PutF(out, 0.0f);
    }
    return out;
}

Bytes ImpactSeries(const std::vector<EffectPoint>& points, uint32_t count) {
    Bytes out(16, 0);
    PutU32(out, count);
    // Zero-fills from the end of the count at byte 20 up to byte 32, where the points must start.
    out.resize(32, 0);
    for (const EffectPoint& p : points) {
        PutF(out, p.x), PutF(out, p.y), PutF(out, p.z), PutF(out, 0.0f);
    }
    return out;
}

Bytes CullingSpheres(const std::vector<CullSphere>& spheres, uint32_t count) {
    Bytes out;
    PutU32(out, count);
    // Pads the 4-byte count to 16, so that the spheres start on a 16-byte step.
    out.resize(16, 0);
    for (const CullSphere& s : spheres) {
        PutF(out, s.x), PutF(out, s.y), PutF(out, s.z), PutF(out, s.r);
    }
    // The zones form a second array after the last sphere. With two spheres they start at byte 48
    // and the block is 56 bytes long.
    for (const CullSphere& s : spheres) PutU32(out, static_cast<uint32_t>(s.zone));
    return out;
}

bool ParseEffectLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line) {
    if (verb != "points" && verb != "series" && verb != "spheres") return false;
    if (m.instances.empty()) lines::Fail(line, "a " + verb + " line belongs to an instance");
    std::vector<EffectPoint> points;
    std::vector<CullSphere> spheres;
    // -1 means that no count was given. It cannot clash with a typed value because negative counts
    // are refused below.
    long count = -1;
    for (const std::string& a : args) {
        // A points line has no count field, so there the word falls through to Reals and is
        // refused as not a number.
        if (a.rfind("count=", 0) == 0 && verb != "points") {
            count = lines::Number(a.substr(6), line);
            if (count < 0) lines::Fail(line, "a count is not negative");
            continue;
        }
        if (verb == "spheres") {
            const auto parts = lines::Split(a, ':');
            if (parts.size() != 2) lines::Fail(line, "a sphere is X,Y,Z,R:ZONE");
            const std::vector<float> v = lines::Reals(parts[0], line);
            if (v.size() != 4) lines::Fail(line, "a sphere is X,Y,Z,R:ZONE");
            spheres.push_back({v[0], v[1], v[2], v[3], static_cast<int32_t>(lines::Number(parts[1], line))});
            continue;
        }
        const std::vector<float> v = lines::Reals(a, line);
        if (v.size() != 3) lines::Fail(line, "a point is X,Y,Z");
        points.push_back({v[0], v[1], v[2]});
    }
    // The block is assigned whole, so a later line of this kind replaces the earlier one.
    Bytes& creation = m.instances.back().creation;
    if (verb == "points") creation = EffectPoints(points);
    else if (verb == "series") creation = ImpactSeries(points, count < 0 ? static_cast<uint32_t>(points.size()) : static_cast<uint32_t>(count));
    else creation = CullingSpheres(spheres, count < 0 ? static_cast<uint32_t>(spheres.size()) : static_cast<uint32_t>(count));
    return true;
}

} // namespace mps
