// The level description's scenery statements: colours, a model's ground, solids and faces become
// untextured geometry under one material, and the mistakes a level's author can make are named
// with their line.
#include "level/LevelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// A ramp rising 4 over 8 along x, then a flat top 1 lower than the ramp's end (a step down).
const std::string kTerrain = "quad 0 0 8 8  0 4 0 4  1\nquad 8 0 12 8  3 3 3 3  1\n";

TEST(SceneryDescription, GroundTilesLieOnTheTerrainAndAlternateTheirColours)
{
    const kvlevel::Level level = kvlevel::Parse(kTerrain + "colour 0 10 20 30\ncolour 1 40 50 60\n"
                                                           "model 6 2 4 9 1\nground 0 1  0 0 12 8  2\n");
    ASSERT_EQ(level.models.size(), 1u);
    const kvlevel::Model& m = level.models[0];
    EXPECT_FALSE(m.geometry.empty());
    EXPECT_FALSE(level.textures.empty());
    ASSERT_EQ(m.surfaces.size(), 6u * 4u * 2u); // 6 x 4 tiles of two triangles
    for (const gps::Triangle& t : m.surfaces) {
        float cx = 0, cz = 0;
        for (const gps::Vertex& v : t.v) {
            // Every corner on the ground of the quad under the triangle's middle: the ramp's
            // plane, or the step's top (the step's edge at x = 8 belongs to both).
            const float ramp = v.x / 2.0f;
            EXPECT_TRUE(std::fabs(v.y - ramp) < 1e-5f || std::fabs(v.y - 3.0f) < 1e-5f) << v.x << ", " << v.y;
            cx += v.x / 3, cz += v.z / 3;
            EXPECT_EQ(v.r, t.v[0].r);
        }
        EXPECT_NEAR(t.v[0].y + t.v[1].y + t.v[2].y, 3 * (cx < 8 ? cx / 2 : 3.0f), 1e-4f);
        const int parity = (static_cast<int>(cx / 2) + static_cast<int>(cz / 2)) % 2;
        EXPECT_EQ(t.v[0].r, parity ? 40 : 10) << cx << ", " << cz;
    }
}

TEST(SceneryDescription, ModelFlagsAndSolidsAndFaces)
{
    const kvlevel::Level level = kvlevel::Parse("colour 0 1 2 3\nmodel 0 0 0 2 0 lit everywhere\nsolid 0 2 2 2 0 0 0\n"
                                                "model 0 0 0 2 0 shadow\nface 0 0 0 0 1 0 0 1 1 0\n"
                                                "face 0 0 0 0 1 0 0 1 1 0 0 1 0\nmodel 0 0 0 1 0\n");
    ASSERT_EQ(level.models.size(), 3u);
    EXPECT_EQ(level.models[0].objectFlags, kvlevel::kModelAlwaysLit | kvlevel::kModelEverywhere);
    EXPECT_EQ(level.models[0].surfaces.size(), 12u);
    EXPECT_EQ(level.models[1].type, 1u);
    EXPECT_EQ(level.models[1].surfaces.size(), 3u); // a triangle and a quad
    // A model without surfaces keeps the empty geometry block.
    EXPECT_TRUE(level.models[2].geometry.empty());
}

// A caster's shapes stand for surfaces drawn around them: every corner of the shape lies the inset
// inside the solid it stands for (square to the ramp's slope), so no part of a shadow volume's
// caps pokes through a drawn surface and darkens it. Slopes gentle and steep.
TEST(SceneryDescription, CasterShapesLieTheInsetInsideTheirSurfaces)
{
    const float i = kvlevel::kShadowInset;
    struct Ramp {
        float x0, x1, z0, z1, y, h;
    } ramps[] = {{16, 32, 0, 32, 0, 8}, {0, 4, -2, 2, 1, 6}, {-3, 9, 0, 1, -2, 1}};
    for (const Ramp& r : ramps) {
        const std::string text = "model 0 0 0 100 0 shadow\ncastramp " + std::to_string(r.x0) + " " + std::to_string(r.x1) +
                                 " " + std::to_string(r.z0) + " " + std::to_string(r.z1) + " " + std::to_string(r.y) +
                                 " " + std::to_string(r.h) + "\n";
        const kvlevel::Level level = kvlevel::Parse(text);
        const kvtools::shadow::Mesh& m = level.models[0].shadowMesh;
        ASSERT_EQ(m.positions.size(), 6u) << text;
        ASSERT_FALSE(level.models[0].shadowModel.empty());
        const float s = r.h / (r.x1 - r.x0), across = std::sqrt(1.0f + s * s);
        for (const auto& p : m.positions) {
            // Distance inside each face of the drawn wedge: the slope, the floor, the high end
            // and the two sides.
            const float slope = (r.y + s * (p[0] - r.x0) - p[1]) / across;
            EXPECT_GE(slope, i - 1e-4f) << text << " at " << p[0] << ", " << p[1];
            EXPECT_GE(p[1] - r.y, i - 1e-4f) << text;
            EXPECT_GE(r.x1 - p[0], i - 1e-4f) << text;
            EXPECT_GE(std::min(p[2] - r.z0, r.z1 - p[2]), i - 1e-4f) << text;
        }
        // The shape's high end reaches within twice the inset of the drawn top: it is the ramp's
        // shadow, not a smaller one.
        float top = -1e9f;
        for (const auto& p : m.positions) top = std::max(top, p[1]);
        EXPECT_GT(top, r.y + r.h - 2 * i * across - 1e-4f) << text;
    }
    const kvlevel::Level box = kvlevel::Parse("model 0 0 0 9 0 shadow\ncastbox 4 2 6 1 1 -1\n");
    for (const auto& p : box.models[0].shadowMesh.positions) {
        EXPECT_NEAR(std::fabs(p[0] - 1), 2 - i, 1e-5f);
        EXPECT_NEAR(std::fabs(p[1] - 1), 1 - i, 1e-5f);
        EXPECT_NEAR(std::fabs(p[2] + 1), 3 - i, 1e-5f);
    }
}

TEST(SceneryDescription, MistakesAreNamedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"colour 0 1 2 3\nface 0 0 0 0 1 0 0 1 1 0\n", "line 2: a surface before any model"},
        {"model 0 0 0 5 0\nsolid 0 1 1 1 0 0 0\n", "line 2: colour 0 is not defined"},
        {"colour 1 1 2 3\n", "line 1: colours are numbered in order from 0"},
        {"colour 0 1 2 300\n", "line 1: a colour's parts run from 0 to 255"},
        {"model 0 0 0 5 0 shiny\n", "line 1: unknown model flag \"shiny\""},
        {"colour 0 1 2 3\nmodel 0 0 0 5 0\nface 0 0 0 0 1 0 0\n",
         "line 3: a face is a colour and three or four corners"},
        {"colour 0 1 2 3\nmodel 0 0 0 1 0\nsolid 0 4 4 4 0 0 0\n", "model 0 has surfaces outside its bounding sphere"},
        {"quad 0 0 8 8 0 0 0 0 1\ncolour 0 1 2 3\nmodel 0 0 0 50 0\nground 0 0 0 0 16 8 4\n",
         "line 4: ground reaches outside the terrain"},
        {"quad 0 0 8 8 0 0 0 0 1\ncolour 0 1 2 3\nmodel 0 0 0 50 0\nground 0 0 0 0 8 8 0\n",
         "line 4: ground needs a rectangle and a tile size above 0"},
        {"model 0 0 0 5 0\ncastbox 2 2 2 0 0 0\n", "line 2: a shadow shape needs a model that says \"shadow\""},
        {"model 0 0 0 5 0 shadow\ncastbox 2 0.15 2 0 0 0\n", "line 2: a shadow box is larger than twice the inset"},
        {"model 0 0 0 9 0 shadow\ncastramp 0 8 0 4 0 0\n", "line 2: a shadow ramp is too short, narrow or flat"},
        {"model 0 0 0 9 0 shadow\ncastramp 0 0.2 0 4 0 1\n", "line 2: a shadow ramp is too short, narrow or flat"},
        {"model 0 0 0 9 0 shadow\ncastramp 0 8 0 0.1 0 4\n", "line 2: a shadow ramp is too short, narrow or flat"},
    };
    for (const Case& c : cases) {
        try {
            kvlevel::Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

} // namespace
