#include "arenatoys/ArenaToyModels.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace kvarenatoys {

namespace {

using kvprop::PartDesc;
using kvprop::PropDesc;
using V3 = std::array<float, 3>;

constexpr float kPi = 3.14159265f;

// A frame: the images of the local x, y and z axes (rows, as the game's matrices hold them) and
// the place of the local origin.
struct Frame {
    V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, at{0, 0, 0};
};

// Turned by a about the x axis: local z rises towards +y.
Frame Pitched(float a, V3 at) {
    Frame f;
    f.y = {0, std::cos(a), -std::sin(a)};
    f.z = {0, std::sin(a), std::cos(a)};
    f.at = at;
    return f;
}

V3 Apply(const Frame& f, float x, float y, float z) {
    return {f.at[0] + x * f.x[0] + y * f.y[0] + z * f.z[0], f.at[1] + x * f.x[1] + y * f.y[1] + z * f.z[1],
            f.at[2] + x * f.x[2] + y * f.y[2] + z * f.z[2]};
}

// A rigid frame keeps the triangles' winding.
void AppendPlaced(std::vector<gps::Triangle>& to, std::vector<gps::Triangle> mesh, const Frame& f,
                  std::array<uint8_t, 3> rgb = {128, 128, 128}) {
    for (gps::Triangle& t : mesh)
        for (gps::Vertex& v : t.v) {
            const V3 p = Apply(f, v.x, v.y, v.z);
            v.x = p[0], v.y = p[1], v.z = p[2];
            v.r = rgb[0], v.g = rgb[1], v.b = rgb[2];
        }
    to.insert(to.end(), mesh.begin(), mesh.end());
}

kvpdl::Solid PlacedBox(float w, float h, float d, const Frame& f) {
    kvpdl::Solid s = kvpdl::Box(w, h, d);
    s.transform = MAm4(f.x[0], f.x[1], f.x[2], 0, f.y[0], f.y[1], f.y[2], 0, f.z[0], f.z[1], f.z[2], 0, f.at[0],
                       f.at[1], f.at[2], 1);
    return s;
}

Frame At(float x, float y, float z) {
    Frame f;
    f.at = {x, y, z};
    return f;
}

// One undamageable panel drawing the mesh; the prop's body (if any) carries the collision.
PropDesc Drawn(std::vector<gps::Triangle> mesh, uint32_t rgba, float mass, std::array<float, 4> sphere) {
    PropDesc p;
    p.mass = mass;
    p.sphere = sphere;
    const float i = mass * sphere[3] * sphere[3] / 6.0f;
    p.inertia = {i, i, i, 0};
    p.textures = kvprop::OneColourSet(rgba);
    p.fragility = 1.0f; // toys of the arena's own build are not damaged
    p.toughness = 1.0f;
    PartDesc body;
    body.panel = kvprop::PanelDesc{};
    body.panel->flags = 0;
    body.panel->geometry = gps::ModelDesc{{{0, std::move(mesh)}}, 0};
    body.panel->mass = mass;
    body.panel->sphere = sphere;
    p.parts.push_back(std::move(body));
    return p;
}

// The slab whose top face runs from `from` to `to` (both on the local y-z plane), `width` across.
kvpdl::Solid SlopeSlab(float width, V3 from, V3 to) {
    const float dy = to[1] - from[1], dz = to[2] - from[2];
    const float length = std::sqrt(dy * dy + dz * dz), a = std::atan2(dy, dz);
    Frame f = Pitched(a, {0, 0, 0});
    // The top face's middle, less half the thickness along the face's normal.
    f.at = {0, (from[1] + to[1]) / 2 - f.y[1] * kSlabThickness / 2,
            (from[2] + to[2]) / 2 - f.y[2] * kSlabThickness / 2};
    return PlacedBox(width, kSlabThickness, length, f);
}

float Radius(float a, float b, float c) { return 0.5f * std::sqrt(a * a + b * b + c * c); }

} // namespace

PropDesc Ramp(float width, float height, float length, uint32_t rgba) {
    std::vector<gps::Triangle> mesh;
    AppendPlaced(mesh, gps::Ramp(width, height, length), At(0, 0, -length / 2));
    PropDesc p = Drawn(std::move(mesh), rgba, 500.0f, {0, height / 2, -length / 2, Radius(width, height, length)});
    p.collision = kvpdl::Model{{SlopeSlab(width, {0, 0, -length}, {0, height, 0})}, std::nullopt};
    return p;
}

PropDesc Landing(float width, float height, float length, uint32_t rgba) {
    // The ramp turned half round y (which keeps the faces' winding), its high edge on z = 0.
    Frame turned;
    turned.x = {-1, 0, 0};
    turned.z = {0, 0, -1};
    turned.at = {0, 0, length / 2};
    std::vector<gps::Triangle> mesh;
    AppendPlaced(mesh, gps::Ramp(width, height, length), turned);
    PropDesc p = Drawn(std::move(mesh), rgba, 500.0f, {0, height / 2, length / 2, Radius(width, height, length)});
    p.collision = kvpdl::Model{{SlopeSlab(width, {0, height, 0}, {0, 0, length})}, std::nullopt};
    return p;
}

namespace {

// A loop's helix: on the cylinder of radius r round the axis through (0, r, 0), drifting `c` along
// the axis for each radian round, the axis turned about y by `turn` so that the tangent at the
// foot is +z. In the cylinder's own frame a point `a` radians round is (c (pi - a), r - r cos a,
// r sin a): the top, half way round, over the origin.
struct Helix {
    float r, c, cosTurn, sinTurn;

    Helix(float centreHeight, float width)
        : r(centreHeight), c((width + kLoopClearance) / (2.0f * kPi)), cosTurn(r / std::hypot(r, c)),
          sinTurn(c / std::hypot(r, c)) {}

    // From the cylinder's frame to the loop's.
    V3 Turned(V3 p) const { return {p[0] * cosTurn + p[2] * sinTurn, p[1], p[2] * cosTurn - p[0] * sinTurn}; }
    V3 At(float a) const { return Turned({c * (kPi - a), r - r * std::cos(a), r * std::sin(a)}); }
    // The surface's normal there, towards the axis.
    V3 Inward(float a) const { return Turned({0.0f, std::cos(a), -std::sin(a)}); }
};

V3 Cross(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

} // namespace

std::array<float, 3> LoopTrackPoint(float centreHeight, float width, float turn) {
    return Helix(centreHeight, width).At(2.0f * kPi * turn);
}

PropDesc Loop(float centreHeight, float width, int segments) {
    const Helix helix(centreHeight, width);
    std::vector<gps::Triangle> mesh;
    kvpdl::Model collision;
    auto add = [&](float w, float h, float d, const Frame& f, std::array<uint8_t, 3> rgb, float drawnLift) {
        Frame drawn = f;
        drawn.at[1] += drawnLift;
        AppendPlaced(mesh, gps::Box(w, h, d), drawn, rgb);
        collision.solids.push_back(PlacedBox(w, h, d, f));
    };
    const std::array<uint8_t, 3> red{200, 60, 40}, yellow{230, 210, 60};
    for (int k = 0; k < segments; ++k) {
        const float a0 = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments),
                    a1 = 2.0f * kPi * static_cast<float>(k + 1) / static_cast<float>(segments);
        // The slab's top face is the chord between its two ends, so neighbours share an edge; each
        // is a little longer, its overhang tucked under the next slab's face as the track curves
        // in, so that no gap opens at the ribbon's edges where neighbours' ends are not parallel.
        const V3 p0 = helix.At(a0), p1 = helix.At(a1);
        const V3 d{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        Frame f;
        f.z = {d[0] / length, d[1] / length, d[2] / length};
        f.y = helix.Inward((a0 + a1) / 2);
        f.x = Cross(f.y, f.z);
        f.at = {(p0[0] + p1[0]) / 2 - f.y[0] * kSlabThickness / 2, (p0[1] + p1[1]) / 2 - f.y[1] * kSlabThickness / 2,
                (p0[2] + p1[2]) / 2 - f.y[2] * kSlabThickness / 2};
        add(width, kSlabThickness, length * 1.04f, f, k % 2 ? red : yellow, 0.0f);
    }
    // The aprons' top faces lie on the floor (drawn a little above it, so that the floor's sand
    // does not show through them).
    const V3 in = helix.At(0.0f), out = helix.At(2.0f * kPi);
    add(width, kSlabThickness, kLoopApron, At(in[0], -kSlabThickness / 2, in[2] - kLoopApron / 2), yellow, 0.02f);
    add(width, kSlabThickness, kLoopApron, At(out[0], -kSlabThickness / 2, out[2] + kLoopApron / 2), yellow, 0.02f);
    const float r = centreHeight, across = std::abs(in[0]) + width / 2, along = r + kLoopApron;
    PropDesc p = Drawn(std::move(mesh), 0x80F0F0F0u, 5000.0f,
                       {0, r, 0, std::sqrt(r * r + across * across + along * along) + kSlabThickness});
    p.collision = collision;
    return p;
}

PropDesc Podium(float radius) {
    // A flat turntable: a disc of sixteen wedges, alternating two colours, with a darker rim.
    constexpr int kSides = 16;
    constexpr float kTop = 0.03f;
    std::vector<gps::Triangle> mesh;
    auto vertex = [](float x, float y, float z, std::array<uint8_t, 3> rgb) {
        gps::Vertex v;
        v.x = x, v.y = y, v.z = z;
        v.r = rgb[0], v.g = rgb[1], v.b = rgb[2];
        return v;
    };
    for (int k = 0; k < kSides; ++k) {
        const float a0 = 2.0f * kPi * static_cast<float>(k) / kSides,
                    a1 = 2.0f * kPi * static_cast<float>(k + 1) / kSides;
        const std::array<uint8_t, 3> rgb =
            k % 2 ? std::array<uint8_t, 3>{210, 210, 220} : std::array<uint8_t, 3>{150, 40, 40};
        const float inner = radius * 0.9f;
        // Wound as the writers' boxes are, clockwise seen from above.
        mesh.push_back({{vertex(0, kTop, 0, rgb), vertex(inner * std::sin(a1), kTop, inner * std::cos(a1), rgb),
                         vertex(inner * std::sin(a0), kTop, inner * std::cos(a0), rgb)}});
        const std::array<uint8_t, 3> rim{60, 60, 70};
        const gps::Vertex i0 = vertex(inner * std::sin(a0), kTop, inner * std::cos(a0), rim),
                          i1 = vertex(inner * std::sin(a1), kTop, inner * std::cos(a1), rim),
                          o0 = vertex(radius * std::sin(a0), kTop, radius * std::cos(a0), rim),
                          o1 = vertex(radius * std::sin(a1), kTop, radius * std::cos(a1), rim);
        mesh.push_back({{i0, i1, o1}});
        mesh.push_back({{i0, o1, o0}});
    }
    return Drawn(std::move(mesh), 0x80F0F0F0u, 2000.0f, {0, 0, 0, radius});
}

PropDesc LauncherHouse(float bed) {
    constexpr float kHalfWidth = 1.35f, kWall = 0.2f, kRoof = 1.7f, kBack = -2.7f, kFront = 2.5f, kBedDepth = 0.8f;
    const float bottom = -bed - kBedDepth;
    struct Piece {
        V3 lo, hi;
        std::array<uint8_t, 3> rgb;
    };
    const std::array<uint8_t, 3> walls{90, 110, 130}, bedRgb{160, 150, 60};
    const Piece pieces[] = {
        {{-kHalfWidth + kWall, bottom, kBack}, {kHalfWidth - kWall, -bed, kFront}, bedRgb}, // the bed under the wheels
        {{-kHalfWidth, bottom, kBack}, {-kHalfWidth + kWall, kRoof, kFront}, walls},
        {{kHalfWidth - kWall, bottom, kBack}, {kHalfWidth, kRoof, kFront}, walls},
        {{-kHalfWidth, bottom, kBack - kWall}, {kHalfWidth, kRoof, kBack}, walls},
        {{-kHalfWidth, kRoof, kBack - kWall}, {kHalfWidth, kRoof + kWall, kFront}, walls},
    };
    std::vector<gps::Triangle> mesh;
    kvpdl::Model collision;
    for (const Piece& p : pieces) {
        const float w = p.hi[0] - p.lo[0], h = p.hi[1] - p.lo[1], d = p.hi[2] - p.lo[2];
        const Frame f = At((p.lo[0] + p.hi[0]) / 2, (p.lo[1] + p.hi[1]) / 2, (p.lo[2] + p.hi[2]) / 2);
        AppendPlaced(mesh, gps::Box(w, h, d), f, p.rgb);
        collision.solids.push_back(PlacedBox(w, h, d, f));
    }
    PropDesc p =
        Drawn(std::move(mesh), 0x80F0F0F0u, 3000.0f, {0, 0, 0, Radius(2 * kHalfWidth, kRoof - bottom, kFront - kBack)});
    p.collision = collision;
    return p;
}

PropDesc Block(float w, float h, float d, uint32_t rgba) {
    std::vector<gps::Triangle> mesh;
    AppendPlaced(mesh, gps::Box(w, h, d), At(0, h / 2, 0));
    PropDesc p = Drawn(std::move(mesh), rgba, 200.0f * w * h * d, {0, h / 2, 0, Radius(w, h, d)});
    p.collision = kvpdl::Model{{kvpdl::At(kvpdl::Box(w, h, d), 0, h / 2, 0)}, std::nullopt};
    return p;
}

PropDesc CentredBlock(float w, float h, float d, uint32_t rgba) {
    std::vector<gps::Triangle> mesh = gps::Box(w, h, d);
    PropDesc p = Drawn(std::move(mesh), rgba, 200.0f * w * h * d, {0, 0, 0, Radius(w, h, d)});
    p.collision = kvpdl::Model{{kvpdl::Box(w, h, d)}, std::nullopt};
    return p;
}

PropDesc TintableCrate(float size, uint32_t rgba) {
    PropDesc p = kvprop::Crate(size);
    p.textures = kvprop::OneColourSet(rgba);
    kvprop::PanelDesc& panel = *p.parts[0].panel;
    panel.flags = 0;
    panel.geometry->buffers[0].morphTarget.clear();
    return p;
}

PropDesc GateFrame() {
    PropDesc p = kvprop::Gate();
    for (PartDesc& part : p.parts) {
        part.subtype = 0; // no fire
        part.panel->flags = 0;
        part.panel->geometry->buffers[0].morphTarget.clear();
    }
    return p;
}

PropDesc ToyCar(float length, uint32_t rgba) {
    // The writer's car body is 4.2 long; scaled whole to the length asked for.
    const float s = length / 4.2f;
    std::vector<gps::Triangle> mesh = gps::CarBody();
    for (gps::Triangle& t : mesh)
        for (gps::Vertex& v : t.v) v.x *= s, v.y *= s, v.z *= s;
    PropDesc p = Drawn(std::move(mesh), rgba, 800.0f, {0, 0, 0, 0.6f * length});
    p.collision = kvpdl::Model{{kvpdl::Box(1.8f * s, 1.4f * s, length)}, std::nullopt};
    p.fragility = 0.5f;
    p.toughness = 2.0f;
    return p;
}

bool ParseDescription(const std::string& text, kvprop::TableDesc& desc, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        float a = 0, b = 0, c = 0;
        auto read = [&](int n) {
            bool ok = true;
            if (n >= 1) ok = ok && static_cast<bool>(words >> a) && a > 0;
            if (n >= 2) ok = ok && static_cast<bool>(words >> b) && b > 0;
            if (n >= 3) ok = ok && static_cast<bool>(words >> c) && c > 0;
            std::string extra;
            return ok && !(words >> extra);
        };
        bool ok = true;
        if (word == "ramp" && (ok = read(3)))
            desc.props.push_back(Ramp(a, b, c));
        else if (word == "landing" && (ok = read(3)))
            desc.props.push_back(Landing(a, b, c));
        else if (word == "loop" && (ok = read(2)))
            desc.props.push_back(Loop(a, b));
        else if (word == "podium" && (ok = read(1)))
            desc.props.push_back(Podium(a));
        else if (word == "launcher" && (ok = read(1)))
            desc.props.push_back(LauncherHouse(a));
        else if (word == "block" && (ok = read(3)))
            desc.props.push_back(Block(a, b, c));
        else if (word == "box" && (ok = read(3)))
            desc.props.push_back(CentredBlock(a, b, c));
        else if (word == "crate" && (ok = read(1)))
            desc.props.push_back(TintableCrate(a));
        else if (word == "car" && (ok = read(1)))
            desc.props.push_back(ToyCar(a));
        else if (word == "hoop" && (ok = read(1)))
            desc.props.push_back(kvprop::Hoop(a));
        else if (word == "blimp" && (ok = read(2)))
            desc.props.push_back(kvprop::Blimp(a, b));
        else if (word == "gate" && (ok = read(0)))
            desc.props.push_back(kvprop::Gate());
        else if (word == "gate-frame" && (ok = read(0)))
            desc.props.push_back(GateFrame());
        else if (word == "empty" && (ok = read(0)))
            desc.props.push_back(std::nullopt);
        else if (ok)
            ok = false;
        if (!ok) {
            error = "line " + std::to_string(number) + ": not understood: " + line;
            return false;
        }
    }
    return true;
}

} // namespace kvarenatoys
