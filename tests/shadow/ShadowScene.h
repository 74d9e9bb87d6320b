// The geometry the shadow pixel tests compute their expectations from: a camera looking at a
// target, the ground plane y = 0 seen through a pixel, and whether a ground point lies in the
// shadow of an axis-aligned box for a light direction.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "system/Maths.h"

namespace kvtest::shadow {

struct V {
    float x, y, z;
};
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator*(V a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V Unit(V a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

// A camera at eye looking at target: camera space x = (up x forward), y up, z forward.
struct Camera {
    V eye{}, x{}, y{}, f{};
    MAm4 worldToCamera;

    static Camera Look(V eye, V target) {
        Camera c;
        c.eye = eye;
        c.f = Unit(target - eye);
        c.x = Unit(Cross({0, 1, 0}, c.f));
        c.y = Cross(c.f, c.x);
        MAm4 m = MAm4::CreateIdentity();
        m[0] = MAv4(c.x.x, c.y.x, c.f.x, 0.0f);
        m[1] = MAv4(c.x.y, c.y.y, c.f.y, 0.0f);
        m[2] = MAv4(c.x.z, c.y.z, c.f.z, 0.0f);
        m[3] = MAv4(-Dot(eye, c.x), -Dot(eye, c.y), -Dot(eye, c.f), 1.0f);
        c.worldToCamera = m;
        return c;
    }

    // The world direction of the ray from the eye through pixel (px, py) of the 512 x 512
    // picture (sampled at its top-left corner, at drawing offset 1792).
    V RayAt(const MAm4& cameraToScreen, float px, float py) const {
        const float sx = px + 1792.0f, sy = py + 1792.0f;
        const float xc = (sx - cameraToScreen[2][0]) / cameraToScreen[0][0];
        const float yc = (sy - cameraToScreen[2][1]) / cameraToScreen[1][1];
        return x * xc + y * yc + f;
    }

    // Where that ray meets the ground y = 0; false when it points upwards.
    bool GroundAt(const MAm4& cameraToScreen, float px, float py, V& P) const {
        const V dir = RayAt(cameraToScreen, px, py);
        if (dir.y >= 0.0f) return false;
        P = eye + dir * (-eye.y / dir.y);
        return true;
    }
};

// Whether P is in the shadow of the box [lo, hi] for the light direction L: P - t L meets the
// box for some t > 0.
inline bool InBoxShadow(V P, V lo, V hi, V L) {
    float t0 = 0.0f, t1 = 1e9f;
    const float o[3] = {P.x, P.y, P.z}, d[3] = {-L.x, -L.y, -L.z}, a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < a[i] || o[i] > b[i]) return false;
            continue;
        }
        const float u = (a[i] - o[i]) / d[i], v = (b[i] - o[i]) / d[i];
        t0 = std::max(t0, std::min(u, v));
        t1 = std::min(t1, std::max(u, v));
    }
    return t0 <= t1;
}

// Whether the pixel (x, y) is clearly in or out of shadow: classify(x, y, inShadow) places it on
// the floor, and its four neighbours fall the same way (pixels within a pixel of an edge of the
// floor or of a shadow may go either way).
template <class Classify>
bool ClearlyClassified(const Classify& classify, int x, int y, bool& inShadow) {
    if (!classify(float(x), float(y), inShadow)) return false;
    for (int d = 0; d < 4; ++d) {
        bool w2 = false;
        const float dx = d == 0 ? 1.0f : d == 1 ? -1.0f : 0.0f, dy = d == 2 ? 1.0f : d == 3 ? -1.0f : 0.0f;
        if (!classify(float(x) + dx, float(y) + dy, w2) || w2 != inShadow) return false;
    }
    return true;
}

// The lower half of a 512 x 512 frame drawn with and without shadows (the rows the frame's end
// leaves as drawn), every `step`th pixel both ways, among the clearly classified pixels: those in
// shadow and how many of them are not at least a fifth darker, those out of it and how many
// changed at all.
struct ShadowTally {
    int inside = 0, outside = 0, notDarker = 0, changed = 0;
};
template <class Classify>
ShadowTally TallyShadows(const Classify& classify, const std::vector<uint32_t>& shadowed, const std::vector<uint32_t>& lit,
                         int step) {
    auto brightness = [](uint32_t c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
    ShadowTally t;
    for (int y = 256; y < 512; y += step)
        for (int x = 0; x < 512; x += step) {
            bool want = false;
            if (!ClearlyClassified(classify, x, y, want)) continue;
            const uint32_t s = shadowed[512 * y + x], n = lit[512 * y + x];
            if (want) {
                ++t.inside;
                t.notDarker += brightness(s) * 10 >= brightness(n) * 8;
            } else {
                ++t.outside;
                t.changed += s != n;
            }
        }
    return t;
}

} // namespace kvtest::shadow
