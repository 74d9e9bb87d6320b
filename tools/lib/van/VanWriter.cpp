#include "van/VanWriter.h"

#include "gps/GpsWriter.h"
#include "pdl/PdlWriter.h"
#include "props/PropsWriter.h"
#include "shadow/ShadowWriter.h"
#include "tsc/TscWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace van {
namespace {

using props::ByteWriter;

struct Node {
    const Part* part;
    int parent, child = -1, sibling = -1;
};

void Flatten(const Part& p, int parent, std::vector<Node>& out)
{
    const int me = static_cast<int>(out.size());
    out.push_back({&p, parent});
    int previous = -1;
    for (const Part& c : p.children) {
        const int at = static_cast<int>(out.size());
        if (previous < 0)
            out[me].child = at;
        else
            out[previous].sibling = at;
        previous = at;
        Flatten(c, me, out);
    }
}

bool IsPanel(int type) { return type == 1 || type == 24; }

std::vector<uint8_t> BoxGeometry(float w, float h, float d, int lods = 1, Vec3 centre = {0, 0, 0},
                                 std::array<uint8_t, 3> colour = {128, 128, 128})
{
    gps::ModelDesc m;
    m.buffers.push_back({0, gps::Box(w, h, d)});
    for (gps::Triangle& t : m.buffers[0].triangles)
        for (gps::Vertex& c : t.v) {
            c.x += centre[0], c.y += centre[1], c.z += centre[2];
            c.r = colour[0], c.g = colour[1], c.b = colour[2];
        }
    return gps::WriteGeometry(std::vector<gps::ModelDesc>(static_cast<size_t>(std::max(lods, 1)), m));
}

// A box of those half-extents about centre, in the caster's frame.
std::vector<uint8_t> BoxShadow(Vec3 half, Vec3 centre = {0, 0, 0})
{
    return kvtools::shadow::WriteShadowFile(
        kvtools::shadow::Box({centre[0] - half[0], centre[1] - half[1], centre[2] - half[2]},
                             {centre[0] + half[0], centre[1] + half[1], centre[2] + half[2]}),
        1, "vehicle");
}

void Matrix(ByteWriter& w, Vec3 t)
{
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], 1};
    for (float f : m)
        w.F32(f);
}

// A wheel's placement: its own axes are x the axle (pointing left), y along the car's length and
// z up, a proper rotation of the car's axes (so y points to the car's rear).
void WheelMatrix(ByteWriter& w, Vec3 t)
{
    const float m[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, t[0], t[1], t[2], 1};
    for (float f : m)
        w.F32(f);
}

// A panel's dent box and loose body: its drawn box, in the body's frame, whose origin is the box's
// centre (the panel's panelTransform moves the model's frame there), so that a loose panel turns
// about its own middle.
kvpdl::Model PanelSolids(const Panel& p)
{
    const Vec3& h = p.halfExtents;
    return kvpdl::Model{{kvpdl::Box(2 * h[0], 2 * h[1], 2 * h[2])}, {}};
}

// A wheel's tyre: a cylinder about the wheel's axle (its own x), so that a wheel that comes off
// rolls and lies as the tyre drawn (thin along x) rather than across it.
kvpdl::Model WheelSolids(const Wheel& wh)
{
    kvpdl::Solid tyre = kvpdl::Cylinder(wh.radius, 2 * wh.halfHeight);
    tyre.transform[0] = MAv4(0.0f, -1.0f, 0.0f, 0.0f);
    tyre.transform[1] = MAv4(1.0f, 0.0f, 0.0f, 0.0f);
    return kvpdl::Model{{tyre}, {}};
}

// The four floats of a record's moments of inertia: the part's solids weighed at its mass, as the
// game weighs them, so that a part breaking off turns as a solid of its shape.
void Moments(ByteWriter& w, const kvpdl::Model& solids, float mass)
{
    const MAv3 t = kvpdl::MassTensor(solids, mass);
    w.F32(t[0]).F32(t[1]).F32(t[2]).F32(0.0f);
}

void Block(ByteWriter& w, const std::string& label, const std::vector<uint8_t>& bytes, size_t align)
{
    w.Align(align).Label(label).Raw(bytes.data(), bytes.size());
}

} // namespace

const char* CorruptionName(Corruption c)
{
    switch (c) {
    case Corruption::None: return "none";
    case Corruption::SizeTooLarge: return "size-too-large";
    case Corruption::OffsetPastEnd: return "offset-past-end";
    case Corruption::PartType0: return "part-type-0";
    case Corruption::PartType3: return "part-type-3";
    case Corruption::PartType28: return "part-type-28";
    case Corruption::ChildToAncestor: return "child-to-ancestor";
    case Corruption::CollisionVersion: return "collision-version";
    case Corruption::WheelCollisionZero: return "wheel-collision-0";
    case Corruption::BadMagic: return "bad-magic";
    case Corruption::BadVersion: return "bad-version";
    case Corruption::NoParts: return "no-parts";
    case Corruption::NoTextures: return "no-textures";
    case Corruption::NoCollision: return "no-collision";
    case Corruption::PartDataZero: return "part-data-0";
    case Corruption::PanelModelZero: return "panel-model-0";
    case Corruption::GeometryMisaligned: return "geometry-misaligned";
    case Corruption::WheelRecordOverPart: return "wheel-record-over-part";
    case Corruption::ParentIntoRecord: return "parent-into-record";
    case Corruption::SharedWheelRecord: return "shared-wheel-record";
    case Corruption::ParentToOtherPart: return "parent-to-other-part";
    }
    return "?";
}

std::vector<Corruption> AllCorruptions()
{
    return {Corruption::SizeTooLarge,     Corruption::OffsetPastEnd,      Corruption::PartType0, Corruption::PartType3,
            Corruption::PartType28,       Corruption::ChildToAncestor,    Corruption::CollisionVersion,
            Corruption::WheelCollisionZero, Corruption::BadMagic,         Corruption::BadVersion,
            Corruption::NoParts,          Corruption::NoTextures,         Corruption::NoCollision,
            Corruption::PartDataZero,     Corruption::PanelModelZero,     Corruption::GeometryMisaligned,
            Corruption::WheelRecordOverPart, Corruption::ParentIntoRecord, Corruption::SharedWheelRecord,
            Corruption::ParentToOtherPart};
}

Part PanelPart(Panel p, int subType)
{
    Part part;
    part.type = 1;
    part.subType = subType;
    part.panel = p;
    return part;
}

Part WheelPart(Wheel w)
{
    Part part;
    part.type = 2;
    part.wheel = w;
    part.tension = 1.0f;
    part.damping = 1.0f;
    return part;
}

Part CosmeticPart(int id, Vec3 position, Vec3 direction)
{
    Part part;
    part.type = id;
    part.cosmetic = {position, direction};
    return part;
}

Vehicle CanonicalCar()
{
    Vehicle v;
    // The body box sits above the wheels' reach: at rest the car's origin is about 0.02 m above
    // the ground, so a box reaching below it would carry the car instead of the wheels.
    v.body = {0.9f, 0.35f, 2.2f};
    v.bodyOffset = {0, 0.5f, 0};
    v.root = PanelPart({});
    for (int i = 0; i < 4; ++i) {
        Wheel w;
        const bool front = i < 2;
        w.position = {i % 2 ? -0.75f : 0.75f, 0.3f, front ? 1.3f : -1.3f};
        w.steer = front;
        w.driven = !front;
        w.handbrake = !front;
        v.root.children.push_back(WheelPart(w));
    }
    v.root.children.push_back(CosmeticPart(12, {8, 1.25f, 0}));
    v.root.children.push_back(CosmeticPart(15, {0.35f, 0.9f, -0.1f}));
    v.root.children.push_back(CosmeticPart(17, {0.35f, 0.5f, -0.1f}));
    Panel bonnet;
    bonnet.halfExtents = {0.8f, 0.05f, 0.6f};
    bonnet.offset = {0, 0.6f, 1.5f};
    Part b = PanelPart(bonnet);
    b.children.push_back(CosmeticPart(11, {0, 0, 0.2f}));
    v.root.children.push_back(b);
    return v;
}

Vehicle SampleCar()
{
    Vehicle v = CanonicalCar();
    // The body is drawn where it collides, a little larger than its collision box, which is also
    // its shadow model: the shadow volume's near cap then lies just inside the body's lit faces
    // and never darkens them.
    for (int i = 0; i < 3; ++i)
        v.root.panel.halfExtents[i] = v.body[i] + 0.02f;
    v.root.panel.centre = v.bodyOffset;
    // The bonnet and the driver's door dent and break off (each has a dent box); the exhaust
    // smokes at the rear.
    for (Part& p : v.root.children)
        if (p.type == 1 && p.panel.offset[2] == 1.5f) {
            p.panel.flags = 0x2;
            p.panel.collision = true;
        }
    Panel door;
    door.halfExtents = {0.05f, 0.35f, 0.5f};
    door.offset = {0.9f, 0.5f, 0.1f};
    door.flags = 0x2;
    door.collision = true;
    door.mass = 25.0f;
    v.root.children.push_back(PanelPart(door, 1));
    v.root.children.push_back(CosmeticPart(10, {-0.5f, 0.25f, -2.2f}, {0, 0, -1}));
    // The camera points the rig camera mounts on: a mount looks along the reverse of its
    // direction, so the driver, bonnet, bumper and wheel views look ahead and the boot and rear
    // bumper views back.
    for (Part& p : v.root.children)
        if (p.type == 15)
            p.cosmetic.direction = {0, 0, -1};
    v.root.children.push_back(CosmeticPart(14, {0, 0.45f, 2.35f}, {0, 0, -1}));
    v.root.children.push_back(CosmeticPart(18, {1.1f, 0.4f, 0.3f}, {0, 0, -1})); // +x is the car's left
    v.root.children.push_back(CosmeticPart(19, {-1.1f, 0.4f, 0.3f}, {0, 0, -1}));
    v.root.children.push_back(CosmeticPart(20, {0, 1.0f, -1.8f}, {0, 0, 1}));
    v.root.children.push_back(CosmeticPart(21, {0, 1.0f, 1.4f}, {0, 0, -1}));
    v.root.children.push_back(CosmeticPart(27, {0, 0.45f, -2.35f}, {0, 0, 1}));
    // The body casts its shadow, and so do the wheels, which turn and come off on their own.
    v.shadow = true;
    for (Part& p : v.root.children)
        if (p.type == 2)
            p.wheel.shadow = true;
    return v;
}

std::vector<std::string> VariantNames()
{
    return {"canonical", "gunv",   "defaultsuspension", "mirror",    "monster",  "snowmobile", "motorcycle",
            "sidecar",   "tuktuk", "shadow",            "big",       "cosmetics", "exhausts", "wheels20"};
}

Vehicle Variant(const std::string& name)
{
    Vehicle v = CanonicalCar();
    auto wheels = [&v] {
        std::vector<Wheel*> out;
        for (Part& p : v.root.children)
            if (p.type == 2)
                out.push_back(&p.wheel);
        return out;
    };
    auto keepWheels = [&v](size_t n, const std::vector<Vec3>& at) {
        std::vector<Part> kept;
        size_t k = 0;
        for (Part& p : v.root.children) {
            if (p.type != 2)
                kept.push_back(p);
            else if (k < n) {
                p.wheel.position = at[k++];
                kept.push_back(p);
            }
        }
        v.root.children = kept;
    };
    if (name == "canonical") {
    } else if (name == "gunv") {
        v.gunv = true;
    } else if (name == "defaultsuspension") {
        for (Wheel* w : wheels())
            w->min = w->max = 0.0f;
    } else if (name == "mirror") {
        auto ws = wheels();
        ws[0]->position[0] = 0.7001f;
        ws[1]->position[0] = -0.7f;
    } else if (name == "monster") {
        v.body = {1.1f, 0.8f, 2.4f};
        for (Wheel* w : wheels()) {
            w->radius = 0.7f;
            w->halfHeight = 0.3f;
            w->position[0] *= 1.4f;
            w->position[1] = 0.7f;
        }
    } else if (name == "snowmobile") {
        v.body = {0.5f, 0.5f, 1.4f};
        keepWheels(4, {{0.4f, 0.2f, 0.9f}, {-0.4f, 0.2f, 0.9f}, {0.3f, 0.2f, -0.9f}, {-0.3f, 0.2f, -0.9f}});
    } else if (name == "motorcycle") {
        v.body = {0.3f, 0.5f, 1.0f};
        keepWheels(2, {{0, 0.3f, 0.8f}, {0, 0.3f, -0.8f}});
    } else if (name == "sidecar") {
        // A bike on its centre line, steered at the front and driven at the rear, with a sidecar
        // wheel on its right level with the bike's middle.
        v.body = {0.3f, 0.5f, 1.0f};
        keepWheels(0, {});
        Wheel front, rear, side;
        front.position = {0, 0.3f, 0.8f};
        front.steer = true;
        rear.position = {0, 0.3f, -0.8f};
        rear.driven = rear.handbrake = true;
        side.position = {-0.9f, 0.3f, 0};
        for (const Wheel& w : {front, rear, side})
            v.root.children.push_back(WheelPart(w));
    } else if (name == "tuktuk") {
        v.body = {0.7f, 0.8f, 1.3f};
        keepWheels(3, {{0, 0.25f, 1.0f}, {0.6f, 0.25f, -0.8f}, {-0.6f, 0.25f, -0.8f}});
    } else if (name == "wheels20") {
        // A ten-axle truck: more wheels than a car steps (18) and more driven ones than it lists
        // (6). The front axle steers and axles 2 to 5 drive. Wheels 16 and 18 stand a tenth of a
        // millimetre off their axle line, so that the symmetry pass, which lines up the first 18
        // wheels only, shows which it reached.
        v.body = {1.0f, 0.35f, 5.0f};
        v.boundingSphere = {0, 0.5f, 0, 5.5f};
        keepWheels(0, {});
        for (int i = 0; i < 20; ++i) {
            const int axle = i / 2;
            Wheel w;
            w.position = {i % 2 ? -0.9f : (i == 16 || i == 18 ? 0.9001f : 0.9f), 0.3f, 4.5f - static_cast<float>(axle)};
            w.steer = axle == 0;
            w.driven = axle >= 2 && axle <= 5;
            v.root.children.push_back(WheelPart(w));
        }
    } else if (name == "shadow") {
        v.shadow = true;
        v.root.panel.shadow = true;
        v.root.panel.collision = true;
    } else if (name == "big") {
        // About 200 KB: a body with many small trim panels, as a detailed model has.
        v.shadow = true;
        for (int i = 0; i < 190; ++i) {
            Panel trim;
            trim.halfExtents = {0.05f + 0.01f * (i % 5), 0.05f, 0.1f};
            trim.offset = {0.004f * i - 0.4f, 0.7f, 0.01f * i - 1.0f};
            trim.collision = i % 4 == 0;
            v.root.children.push_back(PanelPart(trim));
        }
    } else if (name == "cosmetics") {
        // Every cosmetic id the canonical car lacks (24 is a panel), each at its own point.
        for (int id = 5; id <= 27; ++id)
            if (id != 24 && id != 11 && id != 12 && id != 15 && id != 17)
                v.root.children.push_back(CosmeticPart(id, {0.01f * id, 0.5f, -0.02f * id}, {0, 1, 0}));
    } else if (name == "exhausts") {
        // More points asking for a per-frame update than the car's 23-entry list holds.
        for (int i = 0; i < 24; ++i)
            v.root.children.push_back(CosmeticPart(10, {0.05f * i - 0.6f, 0.25f, -2.2f}, {0, 0, -1}));
    } else {
        throw std::invalid_argument("no vehicle variant " + name);
    }
    return v;
}

std::vector<uint8_t> Write(const Vehicle& v, Corruption c) { return Write(v, c, nullptr); }

std::vector<uint8_t> Write(const Vehicle& desc, Corruption c, Layout* layout)
{
    const Vehicle& v = desc;
    std::vector<Node> nodes;
    Flatten(v.root, -1, nodes);
    const int ver = v.gunv ? 1 : 0;

    ByteWriter w;
    w.Raw(v.gunv ? "GUNV" : "VAN*", 4).U32(c == Corruption::BadVersion ? 4 : 5);
    const size_t sizeAt = w.size();
    w.U32(0).U32(0);
    w.Label("body");
    auto ref = [&w](const std::string& label) { w.Ref(label, "body"); };

    // VEHICLE
    int numCosmetics = 0;
    for (const Node& n : nodes)
        numCosmetics += !IsPanel(n.part->type) && n.part->type != 2;
    w.I32(static_cast<int32_t>(nodes.size())).I32(numCosmetics).F32(1260).F32(100);
    for (float f : v.boundingSphere)
        w.F32(f);
    w.Zeros(16);
    ref("textures");
    ref("collision");
    ref("part0");
    if (v.shadow)
        ref("shadow");
    else
        w.U32(0);
    w.I32(v.soundbank).I32(v.objectId).F32(v.fragility).F32(v.toughness);
    Matrix(w, {0, 0, 0});
    w.U32(0).Zeros(12);

    Block(w, "textures", tsc::UntexturedSet(), 128);
    // The body's box is of ground material 11 (CAR), the cars' own: the one that floats on water.
    Block(w, "collision", kvpdl::Write({kvpdl::Model{{kvpdl::At(kvpdl::Box(2 * v.body[0], 2 * v.body[1], 2 * v.body[2], 11), v.bodyOffset[0], v.bodyOffset[1], v.bodyOffset[2])}, {}}}), 16);

    // Part records, pre-order.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Part& p = *nodes[i].part;
        const std::string me = std::to_string(i);
        w.Align(4).Label("part" + me).I32(p.type);
        for (int link : {nodes[i].child, nodes[i].sibling, nodes[i].parent}) {
            if (link < 0)
                w.U32(0);
            else
                ref("part" + std::to_string(link));
        }
        ref("data" + me);
        w.I32(p.jointFlags);
        const float min = p.type == 2 ? p.wheel.min : 0.0f, max = p.type == 2 ? p.wheel.max : 0.0f;
        w.F32(min).F32(max).F32(p.tension).F32(p.damping).F32(p.rebound).I32(p.subType);
    }
    // Their own records.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Part& p = *nodes[i].part;
        const std::string me = std::to_string(i);
        w.Align(4).Label("data" + me);
        if (IsPanel(p.type)) {
            w.I32(p.panel.flags);
            ref("geometry" + me);
            if (p.panel.collision)
                ref("pcollision" + me);
            else
                w.U32(0);
            w.F32(p.panel.mass);
            Matrix(w, p.panel.offset);
            // The model's frame to the body's: the body's origin is the drawn box's centre.
            Matrix(w, {-p.panel.centre[0], -p.panel.centre[1], -p.panel.centre[2]});
            Moments(w, PanelSolids(p.panel), p.panel.mass);
            const Vec3& h = p.panel.halfExtents;
            w.F32(0).F32(0).F32(0).F32(std::max({h[0], h[1], h[2]}) * 1.8f);
            if (p.panel.shadow)
                ref("pshadow" + me);
            else
                w.U32(0);
            w.Zeros(12);
        } else if (p.type == 2) {
            const Wheel& wh = p.wheel;
            int flags = (wh.driven ? 0x1 : 0) | (wh.steer ? 0x2 : 0) | (wh.handbrake ? 0x4 : 0) | (wh.roll ? 0x10 : 0);
            if (ver == 1)
                flags <<= 8;
            w.I32(flags);
            ref("geometry" + me);
            ref("wcollision" + me);
            w.F32(wh.mass);
            WheelMatrix(w, wh.position);
            Matrix(w, {0, 0, 0});
            Moments(w, WheelSolids(wh), wh.mass);
            w.F32(wh.grip);
            if (wh.shadow)
                ref("pshadow" + me);
            else
                w.U32(0);
            w.Zeros(8);
        } else {
            for (float f : p.cosmetic.position)
                w.F32(f);
            w.F32(1);
            for (float f : p.cosmetic.direction)
                w.F32(f);
            w.F32(0);
        }
    }
    // Geometry, collision and shadow blocks.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Part& p = *nodes[i].part;
        const std::string me = std::to_string(i);
        if (IsPanel(p.type)) {
            const Vec3& h = p.panel.halfExtents;
            const Vec3& c = p.panel.centre;
            Block(w, "geometry" + me, BoxGeometry(2 * h[0], 2 * h[1], 2 * h[2], p.panel.lods, c, p.panel.colour), 16);
            if (p.panel.collision)
                Block(w, "pcollision" + me, kvpdl::Write({PanelSolids(p.panel)}), 16);
            if (p.panel.shadow)
                Block(w, "pshadow" + me, BoxShadow(h, c), 16);
        } else if (p.type == 2) {
            const Wheel& wh = p.wheel;
            Block(w, "geometry" + me, BoxGeometry(2 * wh.halfHeight, 2 * wh.radius, 2 * wh.radius, 1, {0, 0, 0}, wh.colour), 16);
            Block(w, "wcollision" + me, kvpdl::Write({WheelSolids(wh)}), 16);
            if (wh.shadow)
                Block(w, "pshadow" + me, BoxShadow({wh.halfHeight, wh.radius, wh.radius}), 16);
        }
    }
    if (v.shadow)
        Block(w, "shadow", BoxShadow(v.body, v.bodyOffset), 16);
    w.Align(16);
    const uint32_t bodySize = static_cast<uint32_t>(w.size() - 16);
    w.PatchU32(sizeAt, bodySize);
    w.Finish();

    const size_t body = w.At("body");
    auto at = [&](const std::string& label) { return static_cast<uint32_t>(w.At(label) - body); };
    const size_t last = nodes.size() - 1;
    size_t firstWheel = 0;
    while (firstWheel < nodes.size() && nodes[firstWheel].part->type != 2)
        ++firstWheel;
    switch (c) {
    case Corruption::SizeTooLarge: w.PatchU32(sizeAt, bodySize + 4); break;
    case Corruption::OffsetPastEnd: w.PatchU32(w.At("part0") + 16, bodySize + 16); break;
    case Corruption::PartType0: w.PatchU32(w.At("part" + std::to_string(last)), 0); break;
    case Corruption::PartType3: w.PatchU32(w.At("part" + std::to_string(last)), 3); break;
    case Corruption::PartType28: w.PatchU32(w.At("part" + std::to_string(last)), 28); break;
    case Corruption::ChildToAncestor: w.PatchU32(w.At("part" + std::to_string(last)) + 4, at("part0")); break;
    case Corruption::CollisionVersion:
        for (int i = 0; i < 16; ++i)
            w.PatchU8(w.At("collision") + 16 + i, i < 3 ? static_cast<uint8_t>("XYZ"[i]) : 0);
        break;
    case Corruption::WheelCollisionZero:
        if (firstWheel < nodes.size())
            w.PatchU32(w.At("data" + std::to_string(firstWheel)) + 8, 0);
        break;
    case Corruption::BadMagic: w.PatchU32(0, 0x44434241u); break;
    case Corruption::NoParts: w.PatchU32(body + 56, 0); break;
    case Corruption::NoTextures: w.PatchU32(body + 48, 0); break;
    case Corruption::NoCollision: w.PatchU32(body + 52, 0); break;
    case Corruption::PartDataZero: w.PatchU32(w.At("part" + std::to_string(last)) + 16, 0); break;
    case Corruption::PanelModelZero: w.PatchU32(w.At("data0") + 4, 0); break;
    case Corruption::GeometryMisaligned: w.PatchU32(w.At("data0") + 4, at("geometry0") + 4); break;
    case Corruption::WheelRecordOverPart:
        if (firstWheel < nodes.size())
            w.PatchU32(w.At("part" + std::to_string(firstWheel)) + 16, at("part0"));
        break;
    case Corruption::ParentIntoRecord:
        if (nodes.size() > 1)
            w.PatchU32(w.At("part1") + 12, at("part0") + 8);
        break;
    case Corruption::SharedWheelRecord:
        if (firstWheel + 1 < nodes.size() && nodes[firstWheel + 1].part->type == 2)
            w.PatchU32(w.At("part" + std::to_string(firstWheel + 1)) + 16, at("data" + std::to_string(firstWheel)));
        break;
    case Corruption::ParentToOtherPart:
        if (nodes.size() > 2)
            w.PatchU32(w.At("part1") + 12, at("part2"));
        break;
    default: break;
    }
    if (layout) {
        layout->textures = at("textures");
        layout->collision = at("collision");
        layout->root = at("part0");
        layout->parts.clear();
        layout->data.clear();
        for (size_t i = 0; i < nodes.size(); ++i) {
            layout->parts.push_back(at("part" + std::to_string(i)));
            layout->data.push_back(at("data" + std::to_string(i)));
        }
    }
    return w.bytes();
}

} // namespace van
