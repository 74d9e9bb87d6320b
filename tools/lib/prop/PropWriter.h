// Writer of prop tables ("PROP", version 3): props with their part trees and panel records, and
// behind each record the blocks it names (collision models, shadow files, converted geometry and
// compiled texture sets) made by those formats' own writers. Every offset of a prop, its parts and
// panels counts from the prop record; the table's own offsets count from the table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gps/GpsWriter.h"
#include "pdl/PdlWriter.h"
#include "shadow/ShadowWriter.h"
#include "tsc/TscWriter.h"

namespace kvprop {

using Matrix = std::array<float, 16>; // rows
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
Matrix Translation(float x, float y, float z);

struct PanelDesc {
    int32_t flags = 1;
    std::optional<gps::ModelDesc> geometry;
    std::optional<kvpdl::Model> collision; // none: the panel never gets a body
    float mass = 1.0f;
    Matrix transform = kIdentity;
    Matrix gfxToPhysics = kIdentity;
    std::array<float, 4> inertia{1, 1, 1, 0};
    std::array<float, 4> sphere{0, 0, 0, 1};
    std::optional<kvtools::shadow::Mesh> shadow;
};

struct PartDesc {
    int32_t type = 1; // 1 panel, 5 fragment
    int32_t subtype = 0;
    std::optional<PanelDesc> panel;
    // Without a panel: the data offset stored as given (the game reads no data of such a part).
    uint32_t data = 0;
    std::vector<PartDesc> children;
};

struct PropDesc {
    float mass = 10.0f, power = 0.0f;
    std::array<float, 4> sphere{0, 0, 0, 1};
    std::array<float, 4> inertia{1, 1, 1, 0};
    std::optional<tsc::SetDesc> textures; // ignored when the table has a shared set
    std::optional<kvpdl::Model> collision;
    std::optional<kvtools::shadow::Mesh> shadow;
    int32_t soundbank = 0, objectId = 0;
    float fragility = 1.0f, toughness = 1.0f;
    Matrix gfxToPhysics = kIdentity;
    std::vector<uint32_t> renderMods;
    std::vector<PartDesc> parts; // the root and its siblings
};

struct TableDesc {
    std::optional<tsc::SetDesc> shared;
    std::vector<std::optional<PropDesc>> props; // nullopt: an empty slot
    // Where the table will lie in its package, modulo 128 (a multiple of 4): records and blocks
    // are aligned for the addresses they will have there.
    uint32_t placedAt = 0;
    // Shadow blocks (32-bit words only) on a 4-byte boundary that is not a 16-byte one.
    bool shadowsOffQuadwords = false;
};

// Where the records landed (offsets from the table start), for tests that damage them.
struct Layout {
    uint32_t sharedTsc = 0;
    std::vector<uint32_t> props;  // 0 for an empty slot
    std::vector<uint32_t> parts;  // preorder over every prop's tree
    std::vector<uint32_t> panels; // in the same order, for the parts that have one
};

// A texture set of one 16 x 16 texture of one colour, its one substance and material: a plain
// prop's picture.
tsc::SetDesc OneColourSet(uint32_t rgba);

// The table's bytes (meant to sit at placedAt modulo 128); false with a reason when a texture set
// or collision model cannot be written. Layout offsets count from the table's start.
bool WritePropTable(const TableDesc& desc, std::vector<uint8_t>& out, std::string& error, Layout* layout = nullptr);

// The samples: a crate (one box panel) and a fence (a post with a breakable panel).
PropDesc Crate(float size = 1.0f);
// A precision test's cone: a crate's body and collision drawn as a pale pyramid that can be tinted.
PropDesc Cone(float size);
PropDesc Fence(float width = 3.0f, float height = 1.2f);

// The burning props (root subtypes 23 and 24).
constexpr int32_t kSubtypeHoopFire = 23;
constexpr int32_t kSubtypeGateFire = 24;
// The ring's centre above the prop's origin, where the hoop's fire burns.
constexpr float kHoopHeight = 6.473f;
// A flaming hoop: a ring of the given inner radius standing in the local x-y plane (driven
// through along z) on two posts; only the posts collide. One panel, no body of its own.
PropDesc Hoop(float radius = 2.5f);
// A burning gate across the local x axis, driven through along z: nine panels with collision
// models in tree order, the bars 0-5 and 7 (1.6 long along their x, where the flames run) and the
// posts 6 and 8, all top-level parts. A hard hit on a bar breaks the whole gate apart.
PropDesc Gate();
// The panels of a gate, in the order the game reports them, as translations from the prop origin.
std::array<std::array<float, 3>, 9> GatePanelPositions();

// The arena's blimp (Blimp.cpp): drawn only, no body, length along z, its middle at the origin.
PropDesc Blimp(float length = 40.0f, float diameter = 12.0f);

// The readable description the command reads: one statement per line, "#" comments.
//   shared-texture RGBA            a shared 16 x 16 texture set of one colour (hex 0xAABBGGRR)
//   crate SIZE | cone SIZE | fence WIDTH HEIGHT | hoop RADIUS | gate | empty
//   blimp LENGTH DIAMETER
// false with the line's number and reason when a line is not understood.
bool ParseDescription(const std::string& text, TableDesc& desc, std::string& error);

} // namespace kvprop
