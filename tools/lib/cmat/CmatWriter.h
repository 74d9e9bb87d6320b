// Writer of the ground materials' physics table ("Media\\cmat.dat"): a 16-byte header (version,
// count, two reserved words) and one 16-byte record {e, mu, eT, traction} per ground material,
// little-endian; plus the broken variants the tests and the fuzz corpus use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace cmat {

struct Material {
    float e = 0.0f;        // restitution
    float mu = 0.0f;       // friction coefficient
    float eT = 0.0f;       // tangential restitution
    float traction = 0.0f; // tyre traction factor
};

// The sample disc's table: all 45 ground materials.
std::vector<Material> DefaultMaterials();

// count: the stored count (defaults to the number of records given).
std::vector<uint8_t> WriteCmat(const std::vector<Material>& materials, int32_t version = 1);
std::vector<uint8_t> WriteCmat(const std::vector<Material>& materials, int32_t version, int32_t count);

enum class Break {
    CountTooLarge, // claims 64 records (the records given are all there)
    Truncated,     // the last record cut in half
    NegativeCount, // claims -1 records
    ShortHeader,   // only 12 bytes
};
std::vector<uint8_t> BreakCmat(std::vector<uint8_t> file, Break how);

} // namespace cmat
