/*
 * Builds the bytes of a level package from a description, and reads such bytes back far enough to
 * find and list their sections. Parse fills a Level line by line while a Scenery collects the
 * drawn surfaces beside it; Finish then turns those surfaces and the shadow meshes into finished
 * blocks. Write lays the Level out in one growing Body whose records refer to each other mainly by
 * offsets from the body's start, with 0 for none. Locate follows the same links and adds the 16
 * bytes of the file header, so a change to the layout in Write needs the same change in Locate and
 * ListSections.
 */
#include "level/LevelWriter.h"

#include "gps/GpsWriter.h"
#include "tsc/TscWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace kvlevel {
namespace {

// The growing body of the file. Callers hold offsets instead of pointers, because any growth may
// move the bytes; an offset stays good since nothing is ever inserted before the end.
class Body {
public:
    std::vector<uint8_t> bytes;
    // Zero bytes put in before each alignment step, so one Level can be written with different
    // gaps between its sections.
    unsigned padding = 0;

    // The padding goes in first and the rounding follows, so the result is a multiple of a
    // whatever the padding: at size 20 with padding 5 and a = 16, the size goes to 25 and then 32.
    uint32_t Align(uint32_t a)
    {
        bytes.resize(bytes.size() + padding, 0);
        while (bytes.size() % a != 0)
            bytes.push_back(0);
        return static_cast<uint32_t>(bytes.size());
    }
    // The new bytes are zero, so a field that is never Put reads as 0, which the format uses for
    // "none".
    uint32_t Reserve(uint32_t n, uint32_t align)
    {
        const uint32_t at = Align(align);
        bytes.resize(bytes.size() + n, 0);
        return at;
    }
    uint32_t Append(const std::vector<uint8_t>& b, uint32_t align)
    {
        const uint32_t at = Align(align);
        bytes.insert(bytes.end(), b.begin(), b.end());
        return at;
    }
    // The Put methods overwrite bytes that exist and check no bounds, so the range must have been
    // reserved before.
    void Put(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void PutF(uint32_t at, float v) { std::memcpy(bytes.data() + at, &v, 4); }
    void PutFloats(uint32_t at, const float* f, size_t n) { std::memcpy(bytes.data() + at, f, 4 * n); }
};

} // namespace

// Elements 12 to 14 are the translation of a matrix kept by columns; the other elements keep the
// identity from the defaults. The model number is not checked until Write.
Instance Placed(int model, float x, float y, float z, float scale, unsigned zones)
{
    Instance i;
    i.placement[12] = x;
    i.placement[13] = y;
    i.placement[14] = z;
    i.scale = {scale, scale, scale, 1.0f};
    i.model = model;
    i.zones = zones;
    return i;
}

// Headers and tables are reserved before their contents are known, then filled in once the things
// they name have been placed. It throws when there is no root node, or when an instance or a child
// names something outside its list.
std::vector<uint8_t> Write(const Level& level)
{
    if (level.nodes.empty())
        throw std::runtime_error("level: the tree needs a root node");
    Body b;
    b.padding = 0;
    // The level header has to sit at body offset 0, since the readers look for it right behind the
    // 16-byte file header; hence no padding for this one call. As it occupies offset 0, no other
    // section can, which leaves 0 free to mean "none". Without padding the next ones fall at 16
    // (visual), 32 (scene), 48 (model header) and 64 (models).
    const uint32_t levelHeader = b.Reserve(16, 16);
    b.padding = level.bodyPadding;
    const uint32_t visual = b.Reserve(16, 16);
    const uint32_t scene = b.Reserve(8, 16);
    const uint32_t modelHeader = b.Reserve(16, 16);
    const uint32_t n = static_cast<uint32_t>(level.models.size());
    // One zeroed record is kept even without models, so the model header's offset still points at
    // space of its own.
    const uint32_t models = b.Reserve(16 * (n ? n : 1), 16);
    b.Put(modelHeader, n);
    b.Put(modelHeader + 4, models);
    // Offset of each model's shadow model, filled here so that all instances of the model can
    // share one copy; it stays 0 for a model that casts none.
    std::vector<uint32_t> shadowAt(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const Model& m = level.models[i];
        if (m.type == 1 && !m.shadowModel.empty())
            shadowAt[i] = b.Append(m.shadowModel, 16);
        const uint32_t sphere = b.Reserve(48, 16);
        b.PutFloats(sphere, m.sphere.centre, 3);
        b.PutF(sphere + 12, m.sphere.radius);
        // A model without geometry still gets a block of 16 zero bytes, so its record never holds
        // offset 0.
        const uint32_t geometry = m.geometry.empty() ? b.Reserve(16, 16) : b.Append(m.geometry, 16);
        b.Put(models + 16 * i, geometry);
        b.Put(models + 16 * i + 4, sphere);
        b.PutF(models + 16 * i + 8, m.threshold);
        b.Put(models + 16 * i + 12, m.type);
    }
    // Nodes: records first (so children's offsets are known), then instances and child arrays.
    std::vector<uint32_t> nodeAt;
    // Each offset is remembered because padding can separate the records; they cannot be computed
    // as first + 12 * i. A node record is the instance offset, the child count and the offset of
    // the child array.
    for (size_t i = 0; i < level.nodes.size(); ++i)
        nodeAt.push_back(b.Reserve(12, 4));
    for (size_t i = 0; i < level.nodes.size(); ++i) {
        const Node& node = level.nodes[i];
        if (node.instance) {
            const Instance& in = *node.instance;
            // Checked before the number is used as an index below and as a step into the model
            // table.
            if (in.model < 0 || static_cast<uint32_t>(in.model) >= n)
                throw std::runtime_error("level: an instance names a model that does not exist");
            const bool shadow = level.models[in.model].type == 1;
            // The longer record is needed for shadow instances: their shadow model offset sits at
            // byte 100, past the end of the 96-byte form.
            const uint32_t at = b.Reserve(shadow ? 144 : 96, 16);
            b.PutFloats(at, in.placement.data(), 16);
            b.PutFloats(at + 64, in.scale.data(), 4);
            // The instance names its model by the offset of the model's 16-byte record, not by its
            // number: with the table at 64, model 1 becomes 80.
            b.Put(at + 80, models + 16 * static_cast<uint32_t>(in.model));
            b.Put(at + 84, in.zones);
            if (shadow)
                b.Put(at + kInstanceShadowModel, shadowAt[static_cast<size_t>(in.model)]);
            b.Put(nodeAt[i], at);
        }
        b.Put(nodeAt[i] + 4, static_cast<uint32_t>(node.children.size()));
        if (!node.children.empty()) {
            const uint32_t array = b.Reserve(4 * static_cast<uint32_t>(node.children.size()), 4);
            for (size_t c = 0; c < node.children.size(); ++c) {
                const int child = node.children[c];
                // Node 0 is refused as a child, so no link can lead back to the root. A child may
                // come later in the list than its parent, because every record already has its
                // offset.
                if (child <= 0 || static_cast<size_t>(child) >= level.nodes.size())
                    throw std::runtime_error("level: a child names a node that does not exist (or the root)");
                b.Put(array + 4 * static_cast<uint32_t>(c), nodeAt[child]);
            }
            b.Put(nodeAt[i] + 8, array);
        }
    }
    b.Put(scene, nodeAt[0]);
    b.Put(scene + 4, modelHeader);
    b.Put(visual, scene);
    if (level.water) {
        const uint32_t at = b.Reserve(16, 4);
        for (int i = 0; i < 4; ++i)
            b.Put(at + 4 * i, static_cast<uint32_t>((*level.water)[i]));
        b.Put(visual + 8, at);
    }
    if (!level.casters.empty()) {
        // The table is a count followed by one offset per caster, so entry i lies 4 + 4 * i bytes
        // in.
        const uint32_t table = b.Reserve(4 + 4 * static_cast<uint32_t>(level.casters.size()), 4);
        b.Put(table, static_cast<uint32_t>(level.casters.size()));
        for (size_t i = 0; i < level.casters.size(); ++i) {
            const Caster& c = level.casters[i];
            const uint32_t at = b.Reserve(80, 16);
            b.PutFloats(at, c.placement.data(), 16);
            const uint32_t model = b.Append(c.shadowModel.empty() ? std::vector<uint8_t>(16, 0) : c.shadowModel, 16);
            // Unlike the other links this one is relative. The 80-byte record is the 64-byte
            // matrix and a 16-byte header, so without padding the model follows directly and the
            // value is 16.
            b.Put(at + 72, model - (at + 64)); // from the shadow-file header to the shadow model
            b.Put(table + 4 + 4 * static_cast<uint32_t>(i), at);
        }
        b.Put(visual + 4, table);
    }
    // The argument is evaluated before Put starts, so the bytes Append adds are in place before
    // Put takes the data pointer; the same holds for the ground below.
    if (!level.textures.empty())
        b.Put(levelHeader + 8, b.Append(level.textures, 16));
    if (!level.ground.empty())
        b.Put(levelHeader + 4, b.Append(kvgrid::Write(level.ground, level.gridLayout), 16));
    if (level.physics || !level.objects.empty()) {
        std::vector<kvpdl::Model> pdl;
        for (const StaticObject& o : level.objects)
            pdl.push_back(o.model);
        const std::vector<uint8_t> block = level.objects.empty() ? std::vector<uint8_t>{} : kvpdl::Write(pdl);
        const uint32_t header = b.Reserve(16, 16);
        // The collision-model block follows the header immediately.
        b.bytes.insert(b.bytes.end(), block.begin(), block.end());
        // A transform takes 32 bytes: the position with a fourth value of 1, then the rotation
        // quaternion.
        const uint32_t transforms = b.Reserve(32 * static_cast<uint32_t>(level.objects.size()), 16);
        for (size_t i = 0; i < level.objects.size(); ++i) {
            b.PutFloats(transforms + 32 * static_cast<uint32_t>(i), level.objects[i].position, 3);
            b.PutF(transforms + 32 * static_cast<uint32_t>(i) + 12, 1.0f);
            b.PutFloats(transforms + 32 * static_cast<uint32_t>(i) + 16, level.objects[i].rotation, 4);
        }
        b.Put(header, static_cast<uint32_t>(level.objects.size()));
        // Counts the 16 bytes of the header as well as the block behind it.
        b.Put(header + 4, static_cast<uint32_t>(16 + block.size()));
        b.Put(header + 8, level.objects.empty() ? 0 : transforms);
        b.Put(levelHeader + 12, header);
    }
    b.Put(levelHeader, visual);
    // The final rounding comes before the length is taken, so the length in the file header
    // includes it and is a multiple of 16.
    b.Align(16);
    // The file header is the tag, the version and the body length; its last 4 bytes stay zero.
    std::vector<uint8_t> file(16 + b.bytes.size(), 0);
    std::memcpy(file.data(), "SET*", 4);
    const uint32_t version = 9, length = static_cast<uint32_t>(b.bytes.size());
    std::memcpy(file.data() + 4, &version, 4);
    std::memcpy(file.data() + 8, &length, 4);
    std::copy(b.bytes.begin(), b.bytes.end(), file.begin() + 16);
    return file;
}

// A read past the end gives 0, the same value as a missing section, so a caller cannot tell the
// two apart.
uint32_t GetWord(const std::vector<uint8_t>& file, size_t offset)
{
    uint32_t v = 0;
    if (offset + 4 <= file.size())
        std::memcpy(&v, file.data() + offset, 4);
    return v;
}

// A write that would pass the end is dropped silently and the file never grows.
void SetWord(std::vector<uint8_t>& file, size_t offset, uint32_t value)
{
    if (offset + 4 <= file.size())
        std::memcpy(file.data() + offset, &value, 4);
}

// Follows the links Write made, from the level header down to the nodes. For a level written
// without padding this gives the visual header at 32, the scene at 48, the model header at 64 and
// the models at 80.
Offsets Locate(const std::vector<uint8_t>& file)
{
    Offsets o;
    // Turns a body offset into a file offset and keeps 0 as 0; adding 16 to it would make an
    // absent section look present.
    auto at = [&](uint32_t bodyOffset) { return bodyOffset ? bodyOffset + 16 : 0; };
    o.visualHeader = at(GetWord(file, 16));
    o.grid = at(GetWord(file, 20));
    o.physics = at(GetWord(file, 28));
    o.scene = at(GetWord(file, o.visualHeader));
    o.shadows = at(GetWord(file, o.visualHeader + 4));
    o.water = at(GetWord(file, o.visualHeader + 8));
    o.modelHeader = at(GetWord(file, o.scene + 4));
    o.models = at(GetWord(file, o.modelHeader + 4));
    // Nodes in the order a depth-first walk meets them (bounded: the file may be broken).
    std::vector<uint32_t> stack{at(GetWord(file, o.scene))};
    // The limit on the count also ends the walk when child links form a loop. A node reached from
    // two parents is listed twice.
    while (!stack.empty() && o.nodes.size() < 100000) {
        const uint32_t node = stack.back();
        stack.pop_back();
        if (node == 0 || node + 12 > file.size())
            continue;
        o.nodes.push_back(node);
        const uint32_t count = GetWord(file, node + 4), array = at(GetWord(file, node + 8));
        // Children are pushed from last to first, so the first is popped next: a root with
        // children 1 and 2 gives the order 0, 1, 2. The loop ends at the first entry that lies
        // outside the file, leaving out those before it too.
        for (uint32_t i = count; i-- > 0 && array + 4 * i + 4 <= file.size();)
            stack.push_back(at(GetWord(file, array + 4 * i)));
    }
    return o;
}

namespace {

// Takes exactly n numbers and leaves the rest of the line in the stream, which is where "model"
// then finds its flags and "node" its children.
std::vector<float> Numbers(std::istringstream& in, size_t n, int line)
{
    std::vector<float> v(n);
    for (float& f : v)
        if (!(in >> f))
            throw std::runtime_error("level description line " + std::to_string(line) + ": expected " +
                                     std::to_string(n) + " numbers");
    return v;
}

// What the description says is seen: colours by number, and each model's surfaces.
struct Scenery {
    std::vector<std::array<uint8_t, 3>> colours;
    std::vector<gps::ModelDesc> models; // one per model statement, in order
    int line = 0;

    [[noreturn]] void Fail(const std::string& why) const
    {
        throw std::runtime_error("level description line " + std::to_string(line) + ": " + why);
    }
    // Surfaces go to the last model, so the order of statements decides which model owns a face.
    // Buffer 0 exists because Parse adds it with the model.
    std::vector<gps::Triangle>& Surfaces()
    {
        if (models.empty())
            Fail("a surface before any model");
        return models.back().buffers[0].triangles;
    }
    // Colour numbers arrive as floats like all the others, so the comparison at the end of the
    // test refuses fractions: 1.5 becomes 1, and 1 is not 1.5. The colour has to be defined on an
    // earlier line.
    gps::Vertex Corner(float x, float y, float z, float look) const
    {
        const int i = static_cast<int>(look);
        if (i < 0 || static_cast<size_t>(i) >= colours.size() || static_cast<float>(i) != look) {
            // The stream prints a whole number plainly, "7" where std::to_string would give
            // "7.000000".
            std::ostringstream name;
            name << look;
            Fail("colour " + name.str() + " is not defined");
        }
        gps::Vertex v;
        v.x = x, v.y = y, v.z = z;
        v.r = colours[i][0], v.g = colours[i][1], v.b = colours[i][2];
        return v;
    }
    // Takes three or four corners. A quad is split along the diagonal from corner 0 to corner 2,
    // and both halves keep the order of the corners, so they face the same way.
    void Face(const std::vector<std::array<float, 3>>& p, float look)
    {
        auto corner = [&](size_t k) { return Corner(p[k][0], p[k][1], p[k][2], look); };
        Surfaces().push_back({{corner(0), corner(1), corner(2)}});
        if (p.size() == 4)
            Surfaces().push_back({{corner(0), corner(2), corner(3)}});
    }
};

// The plane y = a x + b z + c of a terrain triangle.
std::array<float, 3> HeightPlane(const kvgrid::Triangle& t)
{
    const auto& v = t.v;
    const double ux = v[1][0] - v[0][0], uy = v[1][1] - v[0][1], uz = v[1][2] - v[0][2];
    const double wx = v[2][0] - v[0][0], wy = v[2][1] - v[0][1], wz = v[2][2] - v[0][2];
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    const double a = -nx / ny, b = -nz / ny;
    return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(v[0][1] - a * v[0][0] - b * v[0][2])};
}

// The terrain between (x0, z0) and (x1, z1) as a checkerboard of two colours in tiles of the
// given size. Each tile takes the plane of the terrain triangle under its centre, so tiles that
// do not cross a triangle's edge lie exactly on the ground the physics drives on.
void Ground(Scenery& s, const std::vector<kvgrid::Triangle>& terrain, const std::vector<float>& v)
{
    const float x0 = v[2], z0 = v[3], x1 = v[4], z1 = v[5], tile = v[6];
    // Written as negated comparisons so that a NaN is refused too.
    if (!(tile > 0.0f) || !(x1 > x0) || !(z1 > z0))
        s.Fail("ground needs a rectangle and a tile size above 0");
    // The small subtraction keeps a quotient that rounding pushed just above a whole number from
    // adding a sliver of a tile. A width of 16 with tiles of 5 gives 3.2 and so 4 tiles, the last
    // cut to 1 by the min below.
    const int nx = static_cast<int>(std::ceil((x1 - x0) / tile - 1e-4f));
    const int nz = static_cast<int>(std::ceil((z1 - z0) / tile - 1e-4f));
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const float ax = x0 + i * tile, bx = std::min(x1, ax + tile);
            const float az = z0 + k * tile, bz = std::min(z1, az + tile);
            const float cx = (ax + bx) / 2, cz = (az + bz) / 2;
            const kvgrid::Triangle* under = nullptr;
            for (const kvgrid::Triangle& t : terrain)
                if (!kvgrid::BruteForce({t}, cx, cz).empty()) {
                    under = &t;
                    break;
                }
            if (under == nullptr)
                s.Fail("ground reaches outside the terrain at x " + std::to_string(cx) + ", z " + std::to_string(cz));
            const auto p = HeightPlane(*under);
            auto y = [&p](float x, float z) { return p[0] * x + p[1] * z + p[2]; };
            // All four heights come from one plane, so the quad is flat and its two triangles do
            // not fold. The corner order makes the tile's normal point up.
            s.Face({{ax, y(ax, az), az}, {ax, y(ax, bz), bz}, {bx, y(bx, bz), bz}, {bx, y(bx, az), az}},
                   (i + k) % 2 ? v[1] : v[0]);
        }
}

// Gives each model with surfaces its geometry block, refusing surfaces outside the model's
// bounding sphere: the tree culls by the sphere, so they would vanish at the screen's edges.
void Finish(Level& level, const Scenery& s)
{
    for (Model& m : level.models)
        if (!m.shadowMesh.positions.empty())
            m.shadowModel = kvtools::shadow::WriteShadowModel(m.shadowMesh, 1);
    bool any = false;
    for (size_t i = 0; i < s.models.size(); ++i) {
        const gps::ModelDesc& desc = s.models[i];
        if (desc.buffers[0].triangles.empty())
            continue;
        const Sphere& sphere = level.models[i].sphere;
        for (const gps::Triangle& t : desc.buffers[0].triangles)
            for (const gps::Vertex& v : t.v) {
                const float dx = v.x - sphere.centre[0], dy = v.y - sphere.centre[1], dz = v.z - sphere.centre[2];
                // The factor allows for rounding on surfaces that touch the sphere: a radius of 10
                // accepts distances up to 10.01.
                if (std::sqrt(dx * dx + dy * dy + dz * dz) > sphere.radius * 1.001f)
                    throw std::runtime_error("level description: model " + std::to_string(i) +
                                             " has surfaces outside its bounding sphere");
            }
        level.models[i].geometry = gps::WriteGeometry({desc});
        level.models[i].surfaces = desc.buffers[0].triangles;
        level.models[i].objectFlags = desc.objectFlags;
        any = true;
    }
    if (any)
        level.textures = tsc::UntexturedSet();
}

} // namespace

// Built without Parse, so nothing here passes through Finish.
Level EverySection()
{
    Level l;
    kvgrid::Quad(l.ground, 0, 0, 16, 16, 0, 2, 0, 2, 1);
    l.gridLayout.cellSize = 8.0f;
    l.gridLayout.columns = l.gridLayout.rows = 2;
    // The values follow the order of the fields in Model (geometry, sphere, threshold, type,
    // surfaces, flags, shadow model, shadow mesh); reordering the struct changes what they mean.
    // Two columns of 8 span the 16-unit quad above.
    l.models.push_back({{}, {{0, 0, 0}, 10.0f}, 0.5f, 0, {}, 0, {}, {}});
    l.models.push_back({{}, {{0, 0, 0}, 3.0f}, 0.5f, 1, {}, 0, {}, {}});
    l.models.back().shadowMesh = kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1});
    // Written by hand here, as Write reads only the finished bytes and never the mesh.
    l.models.back().shadowModel = kvtools::shadow::WriteShadowModel(l.models.back().shadowMesh, 1);
    l.nodes.push_back({Placed(0, 8, 0, 8), {1, 2}});
    l.nodes.push_back({Placed(1, 4, 0, 8, 1.0f, 3), {}});
    // A node without an instance, so that this case is in the template as well.
    l.nodes.push_back({std::nullopt, {}});
    l.water = std::array<int, 4>{1, -1, 2, -1};
    StaticObject o;
    o.model.solids.push_back(kvpdl::Box(1, 1, 1, 2));
    l.objects.push_back(o);
    // The shadows block's caster: a box over the start, its model whole so that fuzzing reaches
    // the volume builder behind the model's checks.
    Caster c;
    c.placement[12] = 12.0f;
    c.placement[14] = 4.0f;
    c.shadowModel = kvtools::shadow::WriteShadowModel(kvtools::shadow::Box({-1, 0, -1}, {1, 2, 1}), 1);
    l.casters.push_back(c);
    return l;
}

// Statements take effect in order: surfaces and shadow shapes belong to the last model, and
// colours and terrain must come before the lines that use them. Model and child numbers are only
// checked later, by Write.
Level Parse(const std::string& text)
{
    Level level;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    Scenery scenery;
    while (std::getline(lines, raw)) {
        ++number;
        scenery.line = number;
        // Without a '#', find gives npos and substr keeps the whole line. Blank and comment lines
        // are skipped below but still counted, so messages name the right line.
        const std::string line = raw.substr(0, raw.find('#'));
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        if (word == "grid") {
            const auto v = Numbers(in, 6, number);
            level.gridLayout.originX = v[0];
            level.gridLayout.originZ = v[1];
            level.gridLayout.cellSize = v[2];
            level.gridLayout.columns = static_cast<int>(v[3]);
            level.gridLayout.rows = static_cast<int>(v[4]);
            level.gridLayout.maxDepth = static_cast<int>(v[5]);
        } else if (word == "quad") {
            const auto v = Numbers(in, 9, number);
            kvgrid::Quad(level.ground, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], static_cast<int>(v[8]));
        } else if (word == "tri") {
            const auto v = Numbers(in, 10, number);
            level.ground.push_back({{{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}}}, static_cast<int>(v[9]),
                                    std::nullopt});
        } else if (word == "model") {
            const auto v = Numbers(in, 5, number);
            Model m;
            m.sphere = {{v[0], v[1], v[2]}, v[3]};
            m.threshold = v[4];
            gps::ModelDesc desc;
            // The one buffer that Surfaces and Finish reach for as buffers[0].
            desc.buffers.push_back({0, {}});
            for (std::string flag; in >> flag;) {
                if (flag == "shadow")
                    m.type = 1;
                else if (flag == "lit")
                    desc.objectFlags |= kModelAlwaysLit;
                else if (flag == "everywhere")
                    desc.objectFlags |= kModelEverywhere;
                else
                    scenery.Fail("unknown model flag \"" + flag + "\"");
            }
            level.models.push_back(m);
            scenery.models.push_back(desc);
        } else if (word == "colour") {
            const auto v = Numbers(in, 4, number);
            // The number must equal the count so far, so it can serve directly as an index: the
            // third colour has to be number 2.
            if (v[0] != static_cast<float>(scenery.colours.size()))
                scenery.Fail("colours are numbered in order from 0");
            // The range is checked before the conversion, and a fraction is dropped: 127.9 gives
            // 127.
            auto byte = [&](float f) {
                if (f < 0 || f > 255)
                    scenery.Fail("a colour's parts run from 0 to 255");
                return static_cast<uint8_t>(f);
            };
            scenery.colours.push_back({byte(v[1]), byte(v[2]), byte(v[3])});
        } else if (word == "ground") {
            // Only the terrain of earlier "quad" and "tri" lines is in level.ground at this point.
            Ground(scenery, level.ground, Numbers(in, 7, number));
        } else if (word == "solid") {
            const auto v = Numbers(in, 7, number);
            for (gps::Triangle t : gps::Box(v[1], v[2], v[3])) {
                // Each vertex is replaced by a new one with the box's offset added and the colour
                // looked up, which also checks the colour number.
                for (gps::Vertex& c : t.v)
                    c = scenery.Corner(c.x + v[4], c.y + v[5], c.z + v[6], v[0]);
                scenery.Surfaces().push_back(t);
            }
        } else if (word == "face") {
            std::vector<float> v;
            for (float f; in >> f;)
                v.push_back(f);
            // One colour and three corners make 10 numbers, four corners make 13.
            if (v.size() != 10 && v.size() != 13)
                scenery.Fail("a face is a colour and three or four corners");
            std::vector<std::array<float, 3>> corners;
            for (size_t k = 1; k + 2 < v.size(); k += 3)
                corners.push_back({v[k], v[k + 1], v[k + 2]});
            scenery.Face(corners, v[0]);
        } else if (word == "castbox" || word == "castramp") {
            if (level.models.empty() || level.models.back().type != 1)
                scenery.Fail("a shadow shape needs a model that says \"shadow\"");
            const float i = kShadowInset;
            kvtools::shadow::Mesh shape;
            if (word == "castbox") {
                const auto v = Numbers(in, 6, number);
                if (!(v[0] > 2 * i && v[1] > 2 * i && v[2] > 2 * i))
                    scenery.Fail("a shadow box is larger than twice the inset each way");
                // For sizes 2 2 2 at 0 1 0 the shape runs from (-0.9, 0.1, -0.9) to (0.9, 1.9,
                // 0.9). The check above keeps the low corner below the high one.
                shape = kvtools::shadow::Box({v[3] - v[0] / 2 + i, v[4] - v[1] / 2 + i, v[5] - v[2] / 2 + i},
                                             {v[3] + v[0] / 2 - i, v[4] + v[1] / 2 - i, v[5] + v[2] / 2 - i});
            } else {
                const auto v = Numbers(in, 6, number);
                const float x0 = v[0], x1 = v[1], z0 = v[2], z1 = v[3], y = v[4], h = v[5];
                // The wedge's slope runs parallel to the drawn one and the inset below it (measured
                // square to the slope), so no part of the caster pokes through the surface it
                // stands for: it starts where that lowered slope meets y = Y + inset.
                const float s = x1 - x0 > 0 ? h / (x1 - x0) : 0.0f, below = i * std::sqrt(1.0f + s * s);
                // With no upward slope start becomes x1, which avoids the division by zero and
                // lies past end, so the check below refuses the ramp.
                const float start = s > 0 ? x0 + (i + below) / s : x1, end = x1 - i;
                const float top = y + s * (end - x0) - below;
                if (!(z1 - z0 > 2 * i && h > 0 && end > start && top > y + i))
                    scenery.Fail("a shadow ramp is too short, narrow or flat for its inset");
                // The writer's wedge falls along z; turned a quarter about y, (x, y, z) to (-z, y, x).
                shape = kvtools::shadow::Wedge({z0 + i, y + i, -end}, {z1 - i, top, -start});
                // This is a pure rotation without mirroring, so the triangles keep their winding.
                // The negated z of the wedge becomes x again, running from start to end.
                for (auto& p : shape.positions)
                    p = {-p[2], p[1], p[0]};
            }
            kvtools::shadow::Mesh& mesh = level.models.back().shadowMesh;
            // Taken before the insertion: the new triangles count from 0 and must be moved past
            // the positions already there. With 8 of them, (0, 1, 2) becomes (8, 9, 10).
            const auto base = static_cast<uint16_t>(mesh.positions.size());
            mesh.positions.insert(mesh.positions.end(), shape.positions.begin(), shape.positions.end());
            for (const auto& t : shape.triangles)
                mesh.triangles.push_back({static_cast<uint16_t>(t[0] + base), static_cast<uint16_t>(t[1] + base),
                                          static_cast<uint16_t>(t[2] + base)});
        } else if (word == "caster") {
            // A caster of the shadows block: a box placed by its own matrix, its shadow model in
            // the box's own space (centred on the origin), set the inset inside the drawn box.
            const auto v = Numbers(in, 6, number);
            const float i = kShadowInset;
            if (!(v[0] > 2 * i && v[1] > 2 * i && v[2] > 2 * i))
                scenery.Fail("a caster box is larger than twice the inset each way");
            Caster c;
            c.placement[12] = v[3];
            c.placement[13] = v[4];
            c.placement[14] = v[5];
            // Written at once, since a caster is a single box; the shapes of a model are gathered
            // first and written in Finish.
            c.shadowModel = kvtools::shadow::WriteShadowModel(
                kvtools::shadow::Box({-v[0] / 2 + i, -v[1] / 2 + i, -v[2] / 2 + i}, {v[0] / 2 - i, v[1] / 2 - i, v[2] / 2 - i}),
                1);
            level.casters.push_back(c);
        } else if (word == "node") {
            std::string model;
            in >> model;
            // The five numbers are required even after "-", where they are read and then ignored.
            const auto v = Numbers(in, 5, number);
            Node node;
            if (model != "-")
                node.instance = Placed(std::stoi(model), v[0], v[1], v[2], v[3], static_cast<unsigned>(v[4]));
            for (int child; in >> child;)
                node.children.push_back(child);
            level.nodes.push_back(node);
        } else if (word == "water") {
            const auto v = Numbers(in, 4, number);
            level.water = std::array<int, 4>{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                             static_cast<int>(v[3])};
        } else if (word == "box") {
            const auto v = Numbers(in, 8, number);
            StaticObject o;
            o.position[0] = v[3];
            o.position[1] = v[4];
            o.position[2] = v[5];
            // A quaternion holds the half angle, so degrees are multiplied by pi / 360. A yaw of
            // 90 gives sine and cosine of 0.7071 in y and w.
            const float half = v[6] * 3.14159265f / 360.0f;
            o.rotation[1] = std::sin(half);
            o.rotation[3] = std::cos(half);
            o.model.solids.push_back(kvpdl::Box(v[0], v[1], v[2], static_cast<int>(v[7])));
            level.objects.push_back(o);
        } else {
            throw std::runtime_error("level description line " + std::to_string(number) + ": unknown statement \"" +
                                     word + "\"");
        }
    }
    Finish(level, scenery);
    return level;
}

std::vector<std::string> ListSections(const std::vector<uint8_t>& file)
{
    std::vector<std::string> out;
    // 32 bytes cover the file header and the level header, so the four section offsets below can
    // be read.
    if (file.size() < 32 || std::memcmp(file.data(), "SET*", 4) != 0)
        return {"not a level file (no \"SET*\" header)"};
    char line[160];
    std::snprintf(line, sizeof line, "header: version %u, body %u bytes (file %zu)", GetWord(file, 4), GetWord(file, 8),
                  file.size());
    out.push_back(line);
    // The order matches the words of the level header as Write fills them, at file offsets 16, 20,
    // 24 and 28.
    static const char* names[] = {"visuals", "collision grid", "textures", "physics"};
    for (int i = 0; i < 4; ++i) {
        const uint32_t off = GetWord(file, 16 + 4 * i);
        if (off == 0)
            std::snprintf(line, sizeof line, "%s: none", names[i]);
        else
            std::snprintf(line, sizeof line, "%s: body offset %u", names[i], off);
        out.push_back(line);
    }
    const Offsets o = Locate(file);
    // The node count is of nodes reached from the root, so one that no parent names is left out.
    std::snprintf(line, sizeof line, "scene: %u models, %zu nodes; water %s; shadows %s", GetWord(file, o.modelHeader),
                  o.nodes.size(), o.water ? "yes" : "none", o.shadows ? "yes" : "none");
    out.push_back(line);
    if (o.physics) {
        std::snprintf(line, sizeof line, "static objects: %u", GetWord(file, o.physics));
        out.push_back(line);
    }
    return out;
}

} // namespace kvlevel
