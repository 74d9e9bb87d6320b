// Writer of vehicle files (".van"): a readable description of the part tree (panels as boxes,
// wheels, cosmetic points) and the file flavour in, the file's bytes out. The texture set,
// geometry, collision and shadow blocks inside come from their own writers. Also makes the
// variants and the named corruptions the loader's tests and fuzz corpus need.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace van {

using Vec3 = std::array<float, 3>;

struct Panel {
    Vec3 halfExtents{0.9f, 0.6f, 2.2f}; // the box drawn, and the dent box when it collides
    Vec3 centre{0, 0, 0};               // that box's centre in the panel's own frame
    Vec3 offset{0, 0, 0};               // translation of the panel in its parent's frame
    float mass = 50.0f;
    int flags = 0;                      // 0x1 morph, 0x2 breakable
    bool collision = false;
    bool shadow = false;
    int lods = 1; // levels of detail in the model table (the same box at each)
    std::array<uint8_t, 3> colour{128, 128, 128}; // the box's vertex colour
};

struct Wheel {
    Vec3 position{0.75f, 0.3f, 1.3f}; // x > 0 left, z > 0 front
    float radius = 0.3f, halfHeight = 0.1f;
    bool driven = false, steer = false, handbrake = false, roll = false;
    float min = 0.0f, max = 0.0f; // both 0: the loader's defaults
    float grip = 1.0f;
    float mass = 20.0f;
    bool shadow = false;
    std::array<uint8_t, 3> colour{128, 128, 128}; // the tyre's vertex colour
};

struct Cosmetic {
    Vec3 position{0, 0, 0};
    Vec3 direction{0, 0, 1};
};

struct Part {
    int type = 1; // 1 or 24 panel, 2 wheel, 5..27 cosmetic id
    int subType = 0;
    int jointFlags = 0;
    float tension = 0, damping = 0, rebound = 0;
    Panel panel;
    Wheel wheel;
    Cosmetic cosmetic;
    std::vector<Part> children;
};

struct Vehicle {
    bool gunv = false; // "GUNV" (ver 1: wheel flags shifted left by 8) instead of "VAN*"
    Part root;
    Vec3 body{0.9f, 0.6f, 2.2f}; // half-extents of the body collision box (primitive 0)
    Vec3 bodyOffset{0, 0, 0};    // its centre in the car's frame (raised, it clears the ground)
    bool shadow = false;
    int soundbank = 0, objectId = 0;
    float fragility = -1.0f, toughness = -1.0f;
    std::array<float, 4> boundingSphere{0, 0.5f, 0, 2.6f};
};

enum class Corruption {
    None,
    SizeTooLarge,        // header size larger than the file holds
    OffsetPastEnd,       // the root part's data offset past the body
    PartType0,
    PartType3,
    PartType28,
    ChildToAncestor,     // a child offset pointing back at the root
    CollisionVersion,    // the body collision block's version "XYZ..."
    WheelCollisionZero,  // a wheel's collision offset 0
    BadMagic,
    BadVersion,
    NoParts,             // the vehicle's parts, textures or collision offset 0
    NoTextures,
    NoCollision,
    PartDataZero,        // the last part's data offset 0
    PanelModelZero,      // the root panel's geometry offset 0
    GeometryMisaligned,  // the root panel's geometry offset 4 bytes past its 16-byte-aligned block
    WheelRecordOverPart, // the first wheel's record stored over the root part's links
    ParentIntoRecord,    // the second part's parent link into the middle of the root part
    // Oddities the game loads:
    SharedWheelRecord,   // the second wheel's part names the first wheel's record
    ParentToOtherPart,   // the second part's parent link names the third part
};
const char* CorruptionName(Corruption c);
std::vector<Corruption> AllCorruptions();

Part PanelPart(Panel p, int subType = 0);
Part WheelPart(Wheel w);
Part CosmeticPart(int id, Vec3 position, Vec3 direction = {0, 0, 1});

// The canonical test car: a body panel with four wheels at (+-0.75, 0.3, +-1.3), r 0.3, the front
// two steered and the rear two driven, cosmetic points 12 (chase offset (8, 1.25, 0)), 15 and
// 17, and a child panel "bonnet" carrying the engine point 11.
Vehicle CanonicalCar();
// The sample disc's car: the canonical car with a breakable bonnet and door, an exhaust point,
// and shadow models for the body (its collision box) and the four wheels.
Vehicle SampleCar();
// Variants by name: "canonical", "gunv", "defaultsuspension", "mirror", "monster", "snowmobile",
// "motorcycle", "sidecar" (the motorcycle and a wheel at its right), "tuktuk", "shadow", "big"
// (about 200 KB), "cosmetics" (every cosmetic id 5..27
// but the panel's 24), "exhausts" (24 exhaust points), "wheels20" (20 wheels, 8 of them driven).
// Throws std::invalid_argument.
Vehicle Variant(const std::string& name);
std::vector<std::string> VariantNames();

// The whole file: 16-byte header, then the body.
std::vector<uint8_t> Write(const Vehicle& v, Corruption c = Corruption::None);

// Body offsets of interest, for tests that look inside a written file.
struct Layout {
    uint32_t textures = 0, collision = 0, root = 0;
    std::vector<uint32_t> parts;  // pre-order
    std::vector<uint32_t> data;   // the records of those parts
};
std::vector<uint8_t> Write(const Vehicle& v, Corruption c, Layout* layout);

} // namespace van
