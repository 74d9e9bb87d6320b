// Writer of level packages ("SET*" version 9): a description of the level (models, placements,
// the level-of-detail tree with thresholds and zone masks, bounding spheres, water numbers, the
// texture set, the terrain grid, static objects as collision models) in, the file out; the
// deliberately broken variants the tests feed the loader; a reader of the readable description
// kept in data/levels/; and a listing of a file's sections.
#pragma once

#include "gps/GpsWriter.h"
#include "grid/GridWriter.h"
#include "pdl/PdlWriter.h"
#include "shadow/ShadowWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvlevel {

struct Sphere {
    float centre[3] = {0, 0, 0};
    float radius = 1.0f;
};

// Renderer model flags a description can set.
constexpr uint16_t kModelEverywhere = 0x20, kModelAlwaysLit = 0x40;

struct Model {
    std::vector<uint8_t> geometry; // converted geometry block; 16 zero bytes when empty
    Sphere sphere;
    float threshold = 1.0f;
    unsigned type = 0; // 1: shadow-casting instance model
    // What a description said the model shows (its geometry was written from these): the
    // triangles in model space with their colours, and the renderer model's flags.
    std::vector<gps::Triangle> surfaces;
    uint16_t objectFlags = 0;
    // A shadow-casting model (type 1): the shadow model each of its instances casts with, written
    // once and named by every instance (empty: they cast none), and the closed mesh it was
    // written from, in model space.
    std::vector<uint8_t> shadowModel;
    kvtools::shadow::Mesh shadowMesh;
};

struct Instance {
    std::array<float, 16> placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // MAm4 columns
    std::array<float, 4> scale{1, 1, 1, 1};
    int model = 0;
    unsigned zones = 0; // 0: every zone
};
Instance Placed(int model, float x, float y, float z, float scale = 1.0f, unsigned zones = 0);

struct Node {
    std::optional<Instance> instance;
    std::vector<int> children; // node indices; node 0 is the root
};

struct StaticObject {
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1}; // quaternion x, y, z, w
    kvpdl::Model model;
};

struct Caster {
    std::array<float, 16> placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<uint8_t> shadowModel; // the caster's shadow model bytes
};

struct Level {
    std::vector<Model> models;
    std::vector<Node> nodes; // at least the root
    std::optional<std::array<int, 4>> water; // topA, topB, bottomA, bottomB
    std::vector<uint8_t> textures;           // a compiled texture set, or none
    std::vector<kvgrid::Triangle> ground;    // the terrain grid's triangles (no grid when empty)
    kvgrid::Layout gridLayout;
    bool physics = false; // write a physics block even with no objects
    std::vector<StaticObject> objects;
    std::vector<Caster> casters;
    unsigned bodyPadding = 0; // extra zero bytes between sections (any layout loads)
};

std::vector<uint8_t> Write(const Level& level);

// A small level with a section of every kind (grid, two models in a three-node tree, the second
// a shadow-casting box, water, one static object, one box caster in the shadows block): the template fuzzing lays
// its inputs over.
Level EverySection();

// Offsets inside a written file (file offsets, the 16-byte header included), for broken variants.
// Shadow instances name their model's shadow model at instance offset kInstanceShadowModel.
struct Offsets {
    uint32_t levelHeader = 16, visualHeader = 0, scene = 0, modelHeader = 0, models = 0, physics = 0, grid = 0,
             water = 0, shadows = 0;
    std::vector<uint32_t> nodes;
};
constexpr uint32_t kInstanceShadowModel = 100;
Offsets Locate(const std::vector<uint8_t>& file);
void SetWord(std::vector<uint8_t>& file, size_t offset, uint32_t value);
uint32_t GetWord(const std::vector<uint8_t>& file, size_t offset);

// The readable description: one statement per line, '#' starts a comment.
//   grid ORIGIN_X ORIGIN_Z CELL_SIZE COLUMNS ROWS DEPTH
//   quad X0 Z0 X1 Z1 H00 H10 H01 H11 MATERIAL
//   tri X Y Z X Y Z X Y Z MATERIAL
//   model CX CY CZ RADIUS THRESHOLD [shadow] [lit] [everywhere]
//                      (shadow: its instances cast the shapes below; lit: drawn in its own colours
//                      whatever the light; everywhere: drawn beyond the draw distance)
//   node MODEL|- X Y Z SCALE ZONES CHILD...      (nodes in order, the first is the root)
//   water TOP_A TOP_B BOTTOM_A BOTTOM_B
//   box SX SY SZ X Y Z YAW_DEGREES MATERIAL      (a static object; material 19 is water, a fluid
//                                                 volume whose top is the surface: a body of
//                                                 material 11, a car's, floats in it, any other
//                                                 passes through)
// What is seen: colours, and the surfaces of the last model (in its own space, untextured):
//   colour N R G B                               (numbered in order from 0)
//   ground COLOUR COLOUR X0 Z0 X1 Z1 TILE        (the terrain there, a checkerboard of tiles)
//   solid COLOUR SX SY SZ X Y Z                  (a box centred at X Y Z)
//   face COLOUR X Y Z X Y Z X Y Z [X Y Z]        (a triangle or a quad, corners in order)
// The shadow of the last model (which says "shadow"), shapes set kShadowInset inside the surfaces
// they stand for, so that the volume's caps never lie on a drawn surface:
//   castbox SX SY SZ X Y Z                       (a box centred at X Y Z)
//   castramp X0 X1 Z0 Z1 Y HEIGHT                (under a slope on y = Y, across Z0 to Z1, rising along x
//                                                 from nothing at X0 to HEIGHT at X1)
// A static shadow caster of the level's shadows block (the second source of level shadows, beside
// the shadow-casting models), which the game builds its volume for once when the level loads:
//   caster SX SY SZ X Y Z                        (a box centred at X Y Z, its shadow set kShadowInset
//                                                 inside it)
// Throws std::runtime_error naming the line when it cannot read one.
Level Parse(const std::string& text);
constexpr float kShadowInset = 0.1f;

// One line per section of a level file, or the reason it cannot be listed.
std::vector<std::string> ListSections(const std::vector<uint8_t>& file);

} // namespace kvlevel
