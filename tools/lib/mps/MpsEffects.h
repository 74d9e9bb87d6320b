// The creation contexts of the special-effect and culling-sphere actors in readable mission lines
// (each applies to the last instance added):
//   points X,Y,Z X,Y,Z ...           a special effect's point list: 16 bytes of header, then one
//                                    16-byte point {x, y, z, 0} each (fires, lines)
//   series X,Y,Z ... [count=N]       an impact series: u32 count at 16, the points from 32; count=N
//                                    stores N whatever the points, so a description can stage a
//                                    list that runs past its block
//   spheres X,Y,Z,R:ZONE ... [count=N]  the culling-sphere block: u32 n, 12 pad, n spheres of four
//                                    floats, then n zone numbers; count=N as for series
#pragma once

#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

struct EffectPoint {
    float x, y, z;
};
struct CullSphere {
    float x, y, z, r;
    int32_t zone;
};

Bytes EffectPoints(const std::vector<EffectPoint>& points);
Bytes ImpactSeries(const std::vector<EffectPoint>& points, uint32_t count);
Bytes CullingSpheres(const std::vector<CullSphere>& spheres, uint32_t count);

// Handles a "points", "series" or "spheres" line; false when the verb is another. Errors throw
// naming the line.
bool ParseEffectLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
