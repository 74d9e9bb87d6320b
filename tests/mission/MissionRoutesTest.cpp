// The mission writer's car routes: route lines give an AI path's creation data as the game's route
// check reads it (knots with their handles, raw control points, waypoint records), bad lines are
// named, and each named corruption breaks the route the way its name says.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "Actors/CarAIData.h"
#include "mps/MpsRoutes.h"
#include "mps/MpsText.h"
#include "DescriptionErrors.h"

namespace {

// Copies a T out of the bytes at a byte offset. Going through memcpy means the offset needs no
// alignment for T, but nothing checks that offset + sizeof(T) stays inside the bytes, so a caller
// must know the block is long enough.
template <class T>
T At(const mps::Bytes& b, size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

TEST(MissionRoutes, RouteLinesWriteTheRouteTheGameReads) {
    const mps::Mission m = mps::ParseText(
        "instance class=4 key=1,1\n"
        "route 0,0,0/0,3 0,1,10/0,3/3,0 10,0,10/3,0\n"
        "waypoint 1 2.5\n"
        "waypoint 2 5\n"
        "instance class=4 key=1,2\n"
        "route-vertices 0,0,0 1,0,0 2,0,0 3,0,0\n");
    ASSERT_EQ(m.instances.size(), 2u);
    const mps::Bytes& a = m.instances[0].creation;
    const char* why = nullptr;
    EXPECT_EQ(CarAICheckBlock(a.data(), a.size(), &why), 1) << why;
    // Three knots make 3 * 2 + 1 = 7 control points: both end knots have one handle each and the
    // middle knot has two.
    EXPECT_EQ(At<int32_t>(a, 4), 7);
    EXPECT_EQ(At<int32_t>(a, 8), 2);
    // A 16-byte head, 7 vertices of 16 bytes and 2 waypoints of 8 bytes: 16 + 112 + 16 = 144
    // bytes.
    ASSERT_EQ(a.size(), 16u + 7 * 16 + 2 * 8);
    // Knot 1 at (0, 1, 10): reached through (0, 1, 7) (its in handle), left through (3, 1, 10).
    const float expected[7][3] = {{0, 0, 0}, {0, 0, 3}, {0, 1, 7}, {0, 1, 10}, {3, 1, 10}, {7, 0, 10}, {10, 0, 10}};
    // Vertices start after the head, 16 bytes apart, and only the first three floats of each are
    // compared. The last knot's single handle is taken backwards: (10, 0, 10) with 3,0 is reached
    // through (7, 0, 10).
    for (int v = 0; v < 7; ++v)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(At<float>(a, 16 + 16 * v + 4 * c), expected[v][c]) << v << "," << c;
    // The waypoint records follow the last vertex, at 16 + 7 * 16 = 128. Each is an integer knot
    // and then a float time, 8 bytes in all.
    EXPECT_EQ(At<int32_t>(a, 128), 1);
    EXPECT_EQ(At<float>(a, 132), 2.5f);
    EXPECT_EQ(At<int32_t>(a, 136), 2);
    EXPECT_EQ(At<float>(a, 140), 5.0f);
    const mps::Bytes& b = m.instances[1].creation;
    EXPECT_EQ(CarAICheckBlock(b.data(), b.size(), &why), 1) << why;
    // Four raw control points satisfy 3K + 1 with K = 1, and a route without waypoint lines is
    // still accepted with a count of 0.
    EXPECT_EQ(At<int32_t>(b, 8), 0);
}

TEST(MissionRoutes, ABadRouteLineIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"route 0,0,0/0,1 1,0,0/0,1\n", "line 1: a route line belongs to an AI path instance (class 4)"},
        {"instance class=3\nroute 0,0,0/0,1 1,0,0/0,1\n", "line 2: a route line belongs to an AI path instance (class 4)"},
        {"instance class=4\nwaypoint 1 2\n", "line 2: a waypoint line follows the path's route line"},
        {"instance class=4\nroute 0,0,0/0,1\n", "line 2: a route has two knots or more"},
        {"instance class=4\nroute 0,0/0,1 1,0,0/0,1\n", "line 2: a knot is X,Y,Z/DX,DZ[/EX,EZ]"},
        {"instance class=4\nroute 0,0,0/0,1/2,2/3,3 1,0,0/0,1\n", "line 2: a knot is X,Y,Z/DX,DZ[/EX,EZ]"},
        {"instance class=4\nroute 0,0,0/0,x 1,0,0/0,1\n", "line 2: \"x\" is not a number"},
        {"instance class=4\nroute-vertices 0,0,0 1,0,0\n", "line 2: a route has 3K + 1 control points"},
        {"instance class=4\nroute 0,0,0/0,1 1,0,0/0,1\nwaypoint 1\n", "line 3: waypoint KNOT TIME"},
    };
    kvtest::ExpectDescriptionErrors(cases);
}

TEST(MissionRoutes, EachNamedCorruptionIsRefusedForItsOwnReason) {
    mps::Route route;
    // The knots stand 10 apart along Z with one handle each; two waypoints, on knots 1 and 2 with
    // rising times, give the order corruption a pair to work on.
    route.knots = {{{0, 0, 0}, {0, 3}, {}}, {{0, 0, 10}, {0, 3}, {}}, {{0, 0, 20}, {0, 3}, {}}};
    route.waypoints = {{1, 2.0f}, {2, 4.0f}};
    const std::pair<const char*, const char*> reasons[] = {
        {"route.shortHead", "an AI path's data is shorter than its 16-byte head"},
        {"route.countNot3K1", "an AI path's vertex count is not 3K + 1"},
        {"route.negativeWaypoints", "an AI path's waypoint count is negative"},
        {"route.waypointsPastData", "an AI path's vertices or waypoints run past its data"},
        {"route.verticesPastData", "an AI path's vertices or waypoints run past its data"},
        {"route.knotPastEnd", "an AI path's waypoint knot lies outside its route"},
        {"route.knotNegative", "an AI path's waypoint knot lies outside its route"},
        {"route.knotsBackwards", "an AI path's waypoint knots run backwards"},
        {"route.timeNotANumber", "an AI path's waypoint time is not a number"},
    };
    // Ties this table to the writer's list: a corruption added there without a reason here stops
    // the test before the loop.
    ASSERT_EQ(std::size(reasons), mps::RouteCorruptionNames().size());
    for (auto [name, reason] : reasons) {
        mps::Bytes bad;
        ASSERT_TRUE(mps::CorruptRoute(route, name, bad)) << name;
        // Cleared for each corruption, so that a reason left by the one before cannot satisfy the
        // comparison.
        const char* why = nullptr;
        EXPECT_EQ(CarAICheckBlock(bad.data(), bad.size(), &why), 0) << name;
        EXPECT_STREQ(why, reason) << name;
    }
    mps::Bytes out;
    // An unknown name is reported by the return value, and so is a corruption that the given route
    // has too little data to show.
    EXPECT_FALSE(mps::CorruptRoute(route, "route.noSuchThing", out));
    route.waypoints.clear();
    EXPECT_FALSE(mps::CorruptRoute(route, "route.knotsBackwards", out)) << "needs two waypoints";
}

} // namespace
