// Shadow-model writer: a closed triangle mesh (outward faces wound anticlockwise seen from
// outside) becomes a ShadowModel (positions, face normals, edges with the winding flag and, for
// version 1, the cap triangles) or a ShadowFile around one; plus the damaged variants the tests
// and the fuzz corpus need.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtools::shadow {

struct Mesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<uint16_t, 3>> triangles;
};

// An axis-aligned box from lo to hi.
Mesh Box(std::array<float, 3> lo, std::array<float, 3> hi);
// A wedge: a box whose top slopes from full height at z = lo.z to nothing at z = hi.z.
Mesh Wedge(std::array<float, 3> lo, std::array<float, 3> hi);
// A car-sized body: a box of 4.2 x 1.4 x 1.8 units with a cabin box on top, as one closed mesh.
Mesh CarBody();

// Edges are stored with position1 < position2. Edge flag bit 0 (the edge's side quad faces
// against the sum of its faces' normals) stays clear: the shells written here are convex, so
// that sum always points out of the volume.
std::vector<uint8_t> WriteShadowModel(const Mesh& mesh, int version);
std::vector<uint8_t> WriteShadowFile(const Mesh& mesh, int version, const std::string& name);
constexpr uint32_t kShadowModelHeader = 32, kShadowFileHeaderBytes = 16;

enum class Damage { EdgePositionOutOfRange, EdgeNormalOutOfRange, PolyPositionOutOfRange, TableOutside, BadVersion,
                    Version0WithPolys, NegativeCount, TableOverHeader };
// A version-1 model of the mesh damaged one way.
std::vector<uint8_t> WriteBrokenShadowModel(const Mesh& mesh, Damage damage);

} // namespace kvtools::shadow
