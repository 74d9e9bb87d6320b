// What a play frame must show, from the scene itself: the camera and light the mission switch logs
// ("mission: camera at game frame N: ..."), the eye and world ray through a displayed pixel, and
// the sample level's description (the surfaces its geometry is written from) to cast rays through.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "level/LevelWriter.h"

namespace kvtest::playview {

using Vec = std::array<double, 3>;

constexpr int kW = 640, kH = 512; // the displayed picture, from a 512 x 512 frame halved into a field

// The "camera at game frame N:" line's numbers, in order.
struct Camera {
    int frame = -1;
    std::array<double, 16> toCamera{}, toScreen{};
    Vec ambient{}, light{}, towards{};
    bool operator==(const Camera& o) const {
        return toCamera == o.toCamera && toScreen == o.toScreen && ambient == o.ambient && light == o.light &&
               towards == o.towards;
    }
};

inline std::optional<Camera> ReadCamera(const std::string& line) {
    Camera c;
    if (std::sscanf(line.c_str(), "mission: camera at game frame %d:", &c.frame) != 1) return std::nullopt;
    std::string text = line.substr(line.find(':', 8) + 1);
    for (const char* label : {"world-to-camera", "camera-to-screen", "ambient", "light", "towards", ";"})
        for (size_t at; (at = text.find(label)) != std::string::npos;) text.replace(at, std::strlen(label), " ");
    std::istringstream in(text);
    for (double& v : c.toCamera) in >> v;
    for (double& v : c.toScreen) in >> v;
    for (Vec* v : {&c.ambient, &c.light, &c.towards})
        for (double& x : *v) in >> x;
    if (!in) return std::nullopt;
    return c;
}

inline Vec Add(const Vec& a, const Vec& b, double s = 1.0) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }
inline Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The eye and the world direction through a displayed pixel's centre. The frame's 512 columns are
// shown 640 wide; its lines are shown one for one. The frame's centre is GS coordinate 2048.
struct Ray {
    Vec from, dir;
};
inline Ray PixelRay(const Camera& c, double x, double y) {
    const auto& w = c.toCamera; // row-vector convention: camera = world x rows 0-2 + row 3
    const auto& s = c.toScreen;
    const double gx = 2048.0 + (x + 0.5) * 512.0 / kW - 256.0, gy = 2048.0 + (y + 0.5) - 256.0;
    const Vec inCamera{(gx - s[8]) / s[0], (gy - s[9]) / s[5], 1.0};
    Ray r;
    for (int i = 0; i < 3; ++i) {
        r.from[i] = -(w[4 * i] * w[12] + w[4 * i + 1] * w[13] + w[4 * i + 2] * w[14]);
        r.dir[i] = w[4 * i] * inCamera[0] + w[4 * i + 1] * inCamera[1] + w[4 * i + 2] * inCamera[2];
    }
    return r;
}

// The displayed pixel a world point lands on (the inverse of PixelRay), or none behind the eye.
inline std::optional<std::array<double, 2>> Project(const Camera& c, const Vec& p) {
    const auto& w = c.toCamera;
    const auto& s = c.toScreen;
    Vec q{};
    for (int i = 0; i < 3; ++i) q[size_t(i)] = p[0] * w[size_t(i)] + p[1] * w[size_t(4 + i)] + p[2] * w[size_t(8 + i)] + w[size_t(12 + i)];
    if (q[2] <= 0.1) return std::nullopt;
    const double gx = s[0] * q[0] / q[2] + s[8], gy = s[5] * q[1] / q[2] + s[9];
    return std::array<double, 2>{(gx - 2048.0 + 256.0) * kW / 512.0 - 0.5, gy - 2048.0 + 256.0 - 0.5};
}

// What a run with --log-states logged of its play: the tick the play state went on the stack
// (-1 when it never did; game frame f of the play is drawn in tick playTick + f), each camera and
// the car's place ("mission: car at X Y Z at game frame F") by game frame.
struct PlayLog {
    int playTick = -1;
    std::map<int, Camera> cameras;
    std::map<int, Vec> cars;
};
inline PlayLog ReadPlayLog(const std::string& log) {
    PlayLog run;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int tick = 0, frame = 0;
        Vec car{};
        if (run.playTick < 0 && std::sscanf(line.c_str(), "states %d:", &tick) == 1 && line.find(" 700001") != std::string::npos)
            run.playTick = tick;
        if (auto c = ReadCamera(line)) run.cameras[c->frame] = *c;
        if (std::sscanf(line.c_str(), "mission: car at %lf %lf %lf at game frame %d", &car[0], &car[1], &car[2], &frame) == 4)
            run.cars[frame] = car;
    }
    return run;
}

// An effect the game logs under --log-effects: "effect NAME at X Y Z at game frame F".
struct Effect {
    std::string name;
    Vec at;
    int frame = 0;
};
inline std::vector<Effect> Effects(const std::string& log) {
    std::vector<Effect> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("effect ", 0) != 0) continue;
        const size_t at = line.find(" at ");
        Effect e;
        e.name = line.substr(7, at - 7);
        if (std::sscanf(line.c_str() + at, " at %lf %lf %lf at game frame %d", &e.at[0], &e.at[1], &e.at[2], &e.frame) == 4)
            out.push_back(e);
    }
    return out;
}

// A surface of the scene: one triangle's colour and whether its model ignores the light.
struct Surface {
    std::array<int, 3> colour{};
    bool lit = false;
    bool operator==(const Surface&) const = default;
};
struct Hit {
    double distance = INFINITY;
    Surface surface;
};

inline Hit Cast(const kvlevel::Level& level, const Ray& ray) {
    Hit best;
    for (const kvlevel::Model& m : level.models)
        for (const gps::Triangle& t : m.surfaces) {
            const Vec a{t.v[0].x, t.v[0].y, t.v[0].z}, b{t.v[1].x, t.v[1].y, t.v[1].z}, c{t.v[2].x, t.v[2].y, t.v[2].z};
            const Vec e1 = Add(b, a, -1), e2 = Add(c, a, -1), p = Cross(ray.dir, e2);
            const double det = Dot(e1, p);
            if (std::fabs(det) < 1e-12) continue;
            const Vec s = Add(ray.from, a, -1);
            const double u = Dot(s, p) / det;
            if (u < 0 || u > 1) continue;
            const Vec q = Cross(s, e1);
            const double v = Dot(ray.dir, q) / det, d = Dot(e2, q) / det;
            if (v < 0 || u + v > 1 || d <= 0 || d >= best.distance) continue;
            best.distance = d;
            best.surface = {{t.v[0].r, t.v[0].g, t.v[0].b}, (m.objectFlags & kvlevel::kModelAlwaysLit) != 0};
        }
    return best;
}

// Where the ray enters an axis-aligned box, or infinity.
inline double BoxEntry(const Ray& ray, const Vec& lo, const Vec& hi) {
    double t0 = 0, t1 = INFINITY;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ray.dir[i]) < 1e-12) {
            if (ray.from[i] < lo[i] || ray.from[i] > hi[i]) return INFINITY;
            continue;
        }
        double a = (lo[i] - ray.from[i]) / ray.dir[i], b = (hi[i] - ray.from[i]) / ray.dir[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1 ? t0 : INFINITY;
}

// The colour a surface shows under the camera's light: a lit model its own colours, any other
// its colours times the ambient light plus the sun's at the angle it falls on an upright model.
inline double Shade(const Camera& c, const Surface& s, int channel) {
    if (s.lit) return s.colour[size_t(channel)];
    const double factor = c.ambient[size_t(channel)] + std::max(0.0, c.towards[1]) * c.light[size_t(channel)];
    return std::min(255.0, s.colour[size_t(channel)] * factor);
}

// A level of the sample disc from its description (data/levels/NAME.txt).
inline kvlevel::Level SampleLevel(const std::string& name = "London") {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return kvlevel::Parse(text.str());
}

} // namespace kvtest::playview
