// Writer of terrain collision grids ("TC_001.000.001c"): ground triangles with material numbers
// in, one relocatable grid section out, with the deliberately broken variants the tests feed the
// resolver, and the brute-force ground search the grid's answers are checked against.
//
// Top cells are halved (across X, then Z, alternately) while they hold more than two triangles
// and the depth allows; a leaf holding more than one triangle gets a tree of dividing lines taken
// from the triangles' edges. Dividers are signed bytes in a top cell's unit square, so edges whose
// ends lie on a 1/64 lattice of the top cell are exact; other edges are rounded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvgrid {

struct Triangle {
    std::array<std::array<float, 3>, 3> v; // world x, y, z of the corners
    int material = 0;
    // The face equation written instead of the corners' plane (a face standing on its edge, ...).
    std::optional<std::array<float, 4>> plane;
};

struct Layout {
    float originX = 0.0f, originZ = 0.0f;
    float cellSize = 1.0f; // world units per top cell (scaleX = scaleZ = 1 / cellSize)
    int columns = 1, rows = 1;
    int maxDepth = 4;         // deepest halving below a top cell
    bool facesFirst = false;  // faces before the cells (any order the resolver allows)
};

std::vector<uint8_t> Write(const std::vector<Triangle>& triangles, const Layout& layout);

// Two triangles for the quad (x0, z0)-(x1, z1) whose corners have heights h00 (x0, z0), h10
// (x1, z0), h01 (x0, z1) and h11, split along the diagonal from (x0, z0) to (x1, z1).
void Quad(std::vector<Triangle>& out, float x0, float z0, float x1, float z1, float h00, float h10, float h01, float h11,
          int material);

// A flat ground at y = 0, the square of half-width `half` around the origin, in 8 x 8 top cells:
// the scene car tests, fuzz targets and benchmarks drive on.
std::vector<uint8_t> FlatSquare(float half, int material = 3);

// The ground under (x, z) by a search over every triangle: the height of a triangle holding the
// point (on an edge any of them: the height field is continuous there) and its material.
struct Ground {
    float height;
    int material;
};
// Every triangle holding the point (more than one on a shared edge); empty outside the ground.
std::vector<Ground> BruteForce(const std::vector<Triangle>& triangles, float x, float z);

// Header fields, for broken variants.
enum Field : size_t {
    CellTable = 0, ColumnTable = 4, FaceTable = 8, TreeBranchTable = 12, TreeLeafTable = 16, NumColumns = 20,
    Size = 44, Version = 48,
};
void SetWord(std::vector<uint8_t>& section, size_t offset, uint32_t value);
uint32_t GetWord(const std::vector<uint8_t>& section, size_t offset);
void SetVersion(std::vector<uint8_t>& section, const char* version); // up to 16 bytes, zero-filled
// Points the first branch's front child at itself (the section must hold a branch tree).
void MakeBranchCycle(std::vector<uint8_t>& section);
// Swaps the column and cell table offsets (a misordered layout).
void Misorder(std::vector<uint8_t>& section);

} // namespace kvgrid
