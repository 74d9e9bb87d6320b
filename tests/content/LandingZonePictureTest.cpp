// London's landing is a zone of its own (data/levels/London.txt), and the parking stunt's culling
// sphere for that zone stands at the landing's far end (data/missions/London/parking.txt): the
// landing is drawn only while that sphere is in view. The stunt's first mission-camera shot leaves
// the sphere out of the picture and its second takes it in; each shot's screenshot must show, on
// on every pixel where the scene's description puts the landing's top: anything but its grass in
// the first, its grass in the second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/GameRun.h"
#include "app/PlayView.h"
#include "app/Screenshots.h"

namespace {

using namespace kvtest::playview;

// The mission's culling sphere: "spheres X,Y,Z,R:ZONE".
struct ZoneSphere {
    Vec centre{};
    double radius = 0;
    unsigned zones = 0;
};
ZoneSphere MissionSphere(const std::string& mission) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/" + mission);
    ZoneSphere s;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("spheres ", 0) == 0) {
            EXPECT_EQ(std::sscanf(line.c_str(), "spheres %lf,%lf,%lf,%lf:%x", &s.centre[0], &s.centre[1], &s.centre[2],
                                  &s.radius, &s.zones),
                      5)
                << line;
        }
    return s;
}

// Whether a sphere lies wholly outside the camera's view: beyond one of the four sides of the
// picture or behind the eye.
bool OutOfView(const Camera& c, const ZoneSphere& s) {
    const auto& w = c.toCamera;
    Vec q{};
    for (size_t i = 0; i < 3; ++i)
        q[i] = s.centre[0] * w[i] + s.centre[1] * w[4 + i] + s.centre[2] * w[8 + i] + w[12 + i];
    if (q[2] < -s.radius) return true;
    // The frame's half-width and half-height, 256 GS units each, over the projection's scales.
    const double tx = 256.0 / std::fabs(c.toScreen[0]), ty = 256.0 / std::fabs(c.toScreen[5]);
    for (const auto& [along, t] : {std::pair{q[0], tx}, {-q[0], tx}, {q[1], ty}, {-q[1], ty}})
        if ((t * q[2] - along) / std::sqrt(1 + t * t) < -s.radius) return true;
    return false;
}

kvlevel::Level Only(const kvlevel::Level& level, const std::set<int>& models, bool keep) {
    kvlevel::Level out = level;
    out.models.clear();
    for (size_t m = 0; m < level.models.size(); ++m)
        out.models.push_back(models.count(int(m)) == size_t(keep) ? level.models[m] : kvlevel::Model{});
    return out;
}

using LandingZonePicture = kvtest::GameRunTest;

TEST_F(LandingZonePicture, TheLandingIsDrawnOnlyWhileItsCullingSphereIsInView) {
    const kvlevel::Level level = SampleLevel("London");
    const ZoneSphere sphere = MissionSphere("London/parking.txt");
    ASSERT_GT(sphere.radius, 0.0);
    // The sphere's zone: the landing's near model.
    std::set<int> zoned;
    for (size_t n = 0; n < level.nodes.size(); ++n) {
        const kvlevel::Node& node = level.nodes[n];
        if (!node.instance || !(node.instance->zones & sphere.zones)) continue;
        zoned.insert(node.instance->model);
    }
    ASSERT_EQ(zoned.size(), 1u) << "the landing's near model alone is in the sphere's zone";
    const kvlevel::Level landing = Only(level, zoned, true);
    // The landing's top: the height of its highest surfaces, and their colours.
    double top = -INFINITY;
    for (const gps::Triangle& t : level.models[size_t(*zoned.begin())].surfaces)
        for (const auto& v : t.v) top = std::max(top, double(v.y));
    std::vector<Surface> tops;
    for (const gps::Triangle& t : level.models[size_t(*zoned.begin())].surfaces) {
        bool flat = true;
        for (const auto& v : t.v) flat = flat && std::fabs(v.y - top) < 1e-3;
        const Surface s{{t.v[0].r, t.v[0].g, t.v[0].b}, false};
        if (flat && std::find(tops.begin(), tops.end(), s) == tops.end()) tops.push_back(s);
    }
    ASSERT_EQ(tops.size(), 2u) << "the landing's two shades of grass";

    const std::string script = KV_SOURCE_DIR "/data/scripts/stunts/London/parking.txt";
    constexpr int kEvery = 50, kShotA = 250, kShotB = 300;
    kvtest::Child game = Run({"--mission", "London/parking.mps", "--input", script, "--log-states", "--frames",
                              std::to_string(kShotB), "--screenshots", (root / "shots").string(), "--screenshot-every",
                              std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const PlayLog play = ReadPlayLog(game.Out());
    ASSERT_GE(play.playTick, 0) << game.Out();
    // The two shots run from game frame 50 to 125 and from 125 to 200, each camera standing still:
    // the camera logged at frame 100 is the first shot's, at frame 150 the second's.
    kvtest::ExpectInOrder(game.Out(), {"node 45 (CCameraNode) succeeded at game frame 125"});
    ASSERT_TRUE(play.cameras.count(100) && play.cameras.count(150)) << game.Out();
    struct Shot {
        int tick;
        const Camera& camera;
        bool drawn;
    };
    const Shot shots[] = {{kShotA, play.cameras.at(100), false}, {kShotB, play.cameras.at(150), true}};
    ASSERT_GE(kShotA - play.playTick, 100);
    ASSERT_LT(kShotA - play.playTick, 125);
    ASSERT_GE(kShotB - play.playTick, 150);
    ASSERT_LT(kShotB - play.playTick, 200);

    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.drawn ? "the second shot, the sphere in view" : "the first shot, the sphere out of view");
        EXPECT_EQ(OutOfView(shot.camera, sphere), !shot.drawn);
        const tsc::Image picture = kvtest::ShotAt(root / "shots", shot.tick, kEvery);
        ASSERT_EQ(picture.width, uint32_t(kW));
        // The landing's top, the first surface along a pixel's ray, away from its edges, from the
        // far end's wall shadow (x above 60) and from the police car parked at (42, 6, 16) and its
        // shadow.
        auto onLanding = [&](double x, double y) {
            const Ray ray = PixelRay(shot.camera, x, y);
            const double d = Cast(landing, ray).distance;
            if (!std::isfinite(d) || Cast(level, ray).distance < d - 1e-3) return false;
            const Vec at = Add(ray.from, ray.dir, d);
            if (at[0] > 60.0 || std::fabs(at[1] - top) > 1e-3) return false;
            return BoxEntry(ray, {38.5, 4.0, 13.0}, {45.5, 9.0, 19.0}) > d;
        };
        // The landing's top shows its two shades of grass, in squares whose edges the drawing
        // blends: a pixel of the drawn landing lies within their range, and anything else (the
        // pit, the ramp's cliff, the walls, the fields, the sky) lies outside it.
        double lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            lo[i] = INFINITY;
            hi[i] = -INFINITY;
            for (const Surface& top : tops) {
                lo[i] = std::min(lo[i], Shade(shot.camera, top, i));
                hi[i] = std::max(hi[i], Shade(shot.camera, top, i));
            }
            lo[i] -= 3.0 + 0.04 * lo[i];
            hi[i] += 3.0 + 0.04 * hi[i];
        }
        int checked = 0;
        // Clear of the head-up display: the bars above, the clocks and the speedometer below.
        for (int y = 124; y < 328; y += 6)
            for (int x = 8; x < kW - 8; x += 6) {
                bool inside = true;
                for (auto [dx, dy] : {std::pair{0, 0}, {-3, 0}, {3, 0}, {0, -3}, {0, 3}})
                    inside = inside && onLanding(x + dx, y + dy);
                if (!inside) continue;
                const uint32_t p = picture.At(uint32_t(x), uint32_t(y));
                const int got[3] = {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
                bool grass = true;
                for (int i = 0; i < 3; ++i) grass = grass && got[i] >= lo[i] && got[i] <= hi[i];
                EXPECT_EQ(grass, shot.drawn) << "(" << x << ", " << y << ") is " << got[0] << "," << got[1] << ","
                                             << got[2] << "; the landing's grass lights to " << lo[0] << ".." << hi[0]
                                             << "," << lo[1] << ".." << hi[1] << "," << lo[2] << ".." << hi[2];
                ++checked;
            }
        // A good stretch of the landing is in the picture.
        EXPECT_GT(checked, 200);
    }
}

} // namespace
