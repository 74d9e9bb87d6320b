// The skill courses' switched markers in the program's own pictures: the called route's gate crates
// (instances key 1,7 to 1,10 of data/missions/Minigame/skroute.txt), hidden until the random choice
// shows one gate's pair, and the swerve course's barrier fence (key 1,5 of skswerve.txt), hidden
// until its converter raises it. Where each marker stands and which prop it shows come from the
// course's description; the prop's colour from the prop description the course embeds
// (data/missions/Arena/ArenaToys.props); the light from the logged camera. A point over a drawn
// marker shows the prop's colour lit somewhere between the scene's ambient light and its full
// light; the arena's earth behind a hidden one is far bluer than either prop. Points the car
// stands in front of, or under the head-up display, are not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/PlayView.h"
#include "Process.h"
#include "app/GameRun.h"
#include "prop/PropWriter.h"
#include "tsc/TscWriter.h"

namespace {

using namespace kvtest::playview;

struct Marker {
    Vec at{};
    int prop = -1;
};

// The place and prop index of the instance with that key in a skill course's description.
Marker Described(const std::string& course, const std::string& key) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/Minigame/" + course + ".txt");
    const std::string field = " key=" + key + " pos=";
    Marker m;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(field);
        if (line.rfind("instance ", 0) == 0) {
            found = at != std::string::npos &&
                    std::sscanf(line.c_str() + at + field.size(), "%lf,%lf,%lf", &m.at[0], &m.at[1], &m.at[2]) == 3;
        } else if (found && std::sscanf(line.c_str(), "prop int pPropIndex %d", &m.prop) == 1) {
            return m;
        }
    }
    ADD_FAILURE() << "no prop instance " << key << " in " << course;
    return m;
}

// A prop's one colour (red, green, blue) in the prop description the courses embed.
std::array<int, 3> PropColour(int index) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/Arena/ArenaToys.props");
    std::stringstream text;
    text << in.rdbuf();
    kvprop::TableDesc desc;
    std::string error;
    EXPECT_TRUE(kvprop::ParseDescription(text.str(), desc, error)) << error;
    if (index < 0 || size_t(index) >= desc.props.size() || !desc.props[size_t(index)] || !desc.props[size_t(index)]->textures) {
        ADD_FAILURE() << "no coloured prop " << index;
        return {};
    }
    const uint32_t rgba = desc.props[size_t(index)]->textures->textures.at(0).image.pixels.at(0);
    return {int(rgba & 0xFF), int(rgba >> 8 & 0xFF), int(rgba >> 16 & 0xFF)};
}

// How many of the points were in view, and how many of those showed the prop's lit colour.
struct Seen {
    int looked = 0, prop = 0;
};

class MarkerPictures : public kvtest::GameRunTest {
protected:
    // Plays the course under its driving script, a screenshot each tick, up to game frame `last`.
    PlayLog Play(const std::string& course, const std::string& script, int last) {
        auto game = Run({"--mission", "Minigame/" + course + ".mps", "--input",
                         std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/Minigame/" + script, "--log-states", "--frames",
                         std::to_string(last + 140), "--screenshots", (root / "shots").string(), "--screenshot-every", "1"});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        PlayLog run = ReadPlayLog(game.Out());
        EXPECT_GE(run.playTick, 0) << game.Out();
        return run;
    }

    Seen Look(const PlayLog& run, int frame, const std::vector<Vec>& points, const std::array<int, 3>& colour) {
        Seen seen;
        const auto camera = run.cameras.find(frame);
        const auto car = run.cars.find(frame);
        if (camera == run.cameras.end() || car == run.cars.end()) {
            ADD_FAILURE() << "no camera or car logged at game frame " << frame;
            return seen;
        }
        const Camera& c = camera->second;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", run.playTick + frame);
        tsc::Image shot;
        std::string why;
        if (!tsc::ReadPng((root / "shots" / name).string(), shot, why)) {
            ADD_FAILURE() << why;
            return seen;
        }
        // The chase camera looks along the car: the car's box (4.8 x 2.1 x 2 round where it stands)
        // in the axes of that heading.
        const Ray centre = PixelRay(c, kW / 2.0, kH / 2.0);
        const double flat = std::hypot(centre.dir[0], centre.dir[2]);
        const Vec along{centre.dir[0] / flat, 0, centre.dir[2] / flat}, across{-along[2], 0, along[0]};
        auto local = [&](const Vec& v, bool direction) {
            const Vec d = direction ? v : Add(v, car->second, -1);
            return Vec{Dot(d, along), d[1], Dot(d, across)};
        };
        for (const Vec& p : points) {
            const auto at = Project(c, p);
            if (!at) continue;
            const double x = (*at)[0], y = (*at)[1];
            if (x < 4 || x > kW - 5 || y < 4 || y > kH - 5) continue;
            if ((x < 360 && y < 120) || (x > 510 && y < 110) || (x < 230 && y > 430) || (x > 450 && y > 330)) continue;
            const Ray ray = PixelRay(c, x, y);
            const double reach = Dot(Add(p, ray.from, -1), ray.dir) / Dot(ray.dir, ray.dir);
            if (BoxEntry({local(ray.from, false), local(ray.dir, true)}, {-2.4, -0.7, -1.0}, {2.4, 1.4, 1.0}) <= reach) continue;
            // The picture weaves the last two fields, each drawn from its own moment: the point
            // shows on one of the two lines of its pair, and the camera of the frame logged drew
            // one of them.
            const uint32_t column = uint32_t(std::lround(x)), row = uint32_t(std::lround(y));
            bool lit = false;
            for (uint32_t line : {row, row ^ 1u}) {
                const uint32_t px = shot.At(column, line);
                const int got[3] = {int(px & 0xFF), int(px >> 8 & 0xFF), int(px >> 16 & 0xFF)};
                bool match = true;
                for (size_t i = 0; i < 3; ++i) {
                    // A texel of 128 is the light itself.
                    const double least = colour[i] * c.ambient[i] * 2.0 * 128.0 / 256.0;
                    const double most = std::min(255.0, colour[i] * (c.ambient[i] + c.light[i]) * 2.0 * 128.0 / 256.0);
                    match = match && got[i] >= least - 4 && got[i] <= most + 4;
                }
                lit = lit || match;
            }
            ++seen.looked;
            seen.prop += lit;
        }
        return seen;
    }
};

// Points over the face of a crate of 1 m that looks back along the floor (-x), clear of its edges.
std::vector<Vec> CrateFace(const Vec& crate) {
    std::vector<Vec> points;
    for (double dz : {-0.25, 0.0, 0.25})
        for (double y : {0.3, 0.5, 0.7}) points.push_back({crate[0] - 0.5, y, crate[2] + dz});
    return points;
}

TEST_F(MarkerPictures, OnlyTheCalledGatesCratesAreDrawn) {
    // skroute.txt calls the left gate (crates 1,7 and 1,8) at game frame 175, skroute-right.txt
    // the right gate (1,9 and 1,10) at 174.
    struct Drive {
        const char* script;
        std::vector<std::string> shown, hidden;
    };
    for (const Drive& d : {Drive{"skroute.txt", {"1,7", "1,8"}, {"1,9", "1,10"}},
                           Drive{"skroute-right.txt", {"1,9", "1,10"}, {"1,7", "1,8"}}}) {
        SCOPED_TRACE(d.script);
        const PlayLog run = Play("skroute", d.script, 300);
        int hiddenLooked = 0, shownLooked = 0;
        for (int frame : {200, 250, 300}) {
            SCOPED_TRACE("game frame " + std::to_string(frame));
            for (const std::string& key : d.hidden) {
                const Marker m = Described("skroute", key);
                const Seen s = Look(run, frame, CrateFace(m.at), PropColour(m.prop));
                EXPECT_EQ(s.prop, 0) << "crate " << key << " of the gate not called is drawn";
                hiddenLooked += s.looked;
            }
            for (const std::string& key : d.shown) {
                const Marker m = Described("skroute", key);
                const Seen s = Look(run, frame, CrateFace(m.at), PropColour(m.prop));
                // The camera turns with the swerving car, so a point near the face's edge may land
                // a pixel or two off it.
                EXPECT_GE(s.prop * 2, s.looked) << "crate " << key << " of the called gate is not drawn";
                shownLooked += s.looked;
            }
        }
        EXPECT_GE(hiddenLooked, 9);
        EXPECT_GE(shownLooked, 9);
    }
}

TEST_F(MarkerPictures, TheSwerveBarrierIsDrawnOnceItsConverterRaisesIt) {
    // skswerve.txt crosses the approach line at game frame 199; at 250 the car is swinging left of
    // the fence (4 m across the lane, 1.5 m high), whose face is in view to its right, beside the
    // bare floor past its end.
    const PlayLog run = Play("skswerve", "skswerve.txt", 250);
    const Marker fence = Described("skswerve", "1,5");
    const std::array<int, 3> colour = PropColour(fence.prop);
    std::vector<Vec> face, beyond;
    for (double y : {0.4, 0.75, 1.1}) {
        for (double dz = -1.2; dz <= 1.21; dz += 0.4) face.push_back({fence.at[0], y, fence.at[2] + dz});
        for (double dz : {3.0, 3.5, 4.0}) beyond.push_back({fence.at[0], 0.0, fence.at[2] + dz});
    }
    const Seen raised = Look(run, 250, face, colour);
    EXPECT_GE(raised.looked, 6);
    EXPECT_GE(raised.prop * 4, raised.looked * 3) << "the raised fence is not drawn";
    const Seen floor = Look(run, 250, beyond, colour);
    EXPECT_GE(floor.looked, 3);
    EXPECT_EQ(floor.prop, 0) << "the floor past the fence passes for the fence";
}

} // namespace
