// The arena's blimp: an envelope of revolution along z (the way it flies), a band round its
// middle, four tail fins and a gondola under it; drawn only, with no body and no shadow, since it
// flies far above everything it could touch.
#include <cmath>

#include "PropWriter.h"

namespace kvprop {

namespace {

using V = std::array<float, 3>;

gps::Vertex At(const V& p, const std::array<uint8_t, 3>& rgb) {
    gps::Vertex v;
    v.x = p[0], v.y = p[1], v.z = p[2];
    v.r = rgb[0], v.g = rgb[1], v.b = rgb[2];
    return v;
}

// A triangle wound as every writer's box is, clockwise seen from outside: its (b - a) x (c - a)
// points against the outward direction given.
void Face(std::vector<gps::Triangle>& out, V a, V b, V c, const V& outward, const std::array<uint8_t, 3>& rgb) {
    const V e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const V n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    if (n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] > 0) std::swap(b, c);
    out.push_back({{At(a, rgb), At(b, rgb), At(c, rgb)}});
}

void Block(std::vector<gps::Triangle>& out, V lo, V hi, const std::array<uint8_t, 3>& rgb) {
    for (const gps::Triangle& t : gps::Box(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2])) {
        gps::Triangle m = t;
        for (gps::Vertex& v : m.v) {
            v.x += (lo[0] + hi[0]) / 2, v.y += (lo[1] + hi[1]) / 2, v.z += (lo[2] + hi[2]) / 2;
            v.r = rgb[0], v.g = rgb[1], v.b = rgb[2];
        }
        out.push_back(m);
    }
}

} // namespace

PropDesc Blimp(float length, float diameter) {
    constexpr int kRings = 12, kSides = 16;
    constexpr std::array<uint8_t, 3> kEnvelope{200, 200, 208}, kBand{200, 40, 40}, kDark{60, 60, 70};
    const float pi = 3.14159265f, half = length / 2, radius = diameter / 2;
    std::vector<gps::Triangle> mesh;
    // Ring k at z = -half cos(pi k / kRings), of radius radius x sin: an ellipse in profile.
    auto ring = [&](int k, int j) {
        const float a = pi * static_cast<float>(k) / kRings, b = 2 * pi * static_cast<float>(j) / kSides;
        const float r = radius * std::sin(a);
        return V{r * std::cos(b), r * std::sin(b), -half * std::cos(a)};
    };
    for (int k = 0; k < kRings; ++k)
        for (int j = 0; j < kSides; ++j) {
            const V a = ring(k, j), b = ring(k, j + 1), c = ring(k + 1, j + 1), d = ring(k + 1, j);
            const V mid{(a[0] + c[0]) / 2, (a[1] + c[1]) / 2, (a[2] + c[2]) / 2};
            const bool band = k == kRings / 2 || k == kRings / 2 - 1;
            if (k > 0) Face(mesh, a, b, c, mid, band ? kBand : kEnvelope);
            if (k < kRings - 1) Face(mesh, a, c, d, mid, band ? kBand : kEnvelope);
        }
    // The fins: two upright and two flat at the tail (-z), the gondola under the middle.
    const float finLength = length * 0.18f, finSpan = radius * 0.9f, finThick = diameter * 0.03f;
    const float tail = -half * 0.95f, finFront = tail + finLength;
    const float root = radius * 0.35f;
    Block(mesh, {-finThick, root, tail}, {finThick, root + finSpan, finFront}, kDark);
    Block(mesh, {-finThick, -root - finSpan, tail}, {finThick, -root, finFront}, kDark);
    Block(mesh, {root, -finThick, tail}, {root + finSpan, finThick, finFront}, kDark);
    Block(mesh, {-root - finSpan, -finThick, tail}, {-root, finThick, finFront}, kDark);
    Block(mesh, {-radius * 0.2f, -radius * 1.25f, -length * 0.08f}, {radius * 0.2f, -radius * 0.9f, length * 0.08f}, kDark);

    PropDesc p;
    p.mass = 1000.0f;
    p.sphere = {0, 0, 0, half + radius * 0.1f};
    p.inertia = {1000, 1000, 1000, 0};
    p.textures = tsc::SetDesc{};
    tsc::TextureDesc white;
    white.image.width = white.image.height = 16;
    white.image.pixels.assign(256, 0x80F0F0F0u);
    p.textures->textures.push_back(white);
    p.textures->substances.push_back({});
    p.textures->substances[0].texture = 0;
    p.textures->materials.push_back({0, 0, {0}});
    p.fragility = 1.0f; // never damaged
    p.toughness = 1.0f;
    PartDesc body;
    body.panel = PanelDesc{};
    body.panel->flags = 0;
    body.panel->geometry = gps::ModelDesc{{{0, std::move(mesh)}}, 0};
    body.panel->sphere = p.sphere;
    p.parts.push_back(std::move(body));
    return p;
}

} // namespace kvprop
