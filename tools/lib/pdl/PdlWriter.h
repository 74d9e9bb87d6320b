// Writer of collision-model blocks ("PDL001.002.003a") through the game's own builder, and the
// deliberately broken variants the tests feed the loader.
#pragma once

#include "physics/model/mmModels.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvpdl {

enum class Kind { Box, Cylinder, Sphere };

struct Solid {
    Kind kind = Kind::Box;
    // Box: full sizes x, y, z. Cylinder: radius, full height. Sphere: radius.
    float a = 1.0f, b = 1.0f, c = 1.0f;
    MAm4 transform = MAm4::CreateIdentity(); // loaded with mmLoadMatrix before the solid
    int material = 0;
    bool enabled = true;
};

struct Model {
    std::vector<Solid> solids;
    std::optional<Solid> bounding; // an explicit bounding solid (capability 5)
};

Solid Box(float x, float y, float z, int material = 0);
Solid Cylinder(float radius, float height, int material = 0);
Solid Sphere(float radius, int material = 0);
Solid At(Solid s, float x, float y, float z); // moved by (x, y, z)

// The block the builder writes for these models; throws std::runtime_error with the builder's
// message when it records an error.
std::vector<uint8_t> Write(const std::vector<Model>& models);

// The diagonal inertia tensor about the model's origin of its enabled solids sharing `mass` by
// volume, by the rules the game weighs a loaded model with (mmPrimitivesMassTensor); throws
// std::invalid_argument when they have no volume or the mass is not positive.
MAv3 MassTensor(const Model& model, float mass);

// Broken variants.
void SetVersion(std::vector<uint8_t>& block, const char* version); // copies up to 16 bytes, zero-filled
void SetWord(std::vector<uint8_t>& block, size_t offset, uint32_t value);
uint32_t GetWord(const std::vector<uint8_t>& block, size_t offset);

// A copy of a block in main memory (never freed: the static region), for tests that resolve it.
char* CopyToArena(const std::vector<uint8_t>& block);
// Write + CopyToArena + mmResolveModels; returns the resolved list (throws when refused).
MMmodelList* Load(const std::vector<Model>& models);

} // namespace kvpdl
