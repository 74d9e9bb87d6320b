// Car routes in a mission: the creation data of an AI path instance (class 4), {i32 version, i32
// vertex count 3K + 1, i32 waypoint count, pad}, the vertices (x, y, z, w), then one {i32 knot,
// f32 due time} per waypoint of the path's chain. A route is described by its knots and their
// direction handles (segment k runs from knot k to knot k + 1 through the points knot k + out
// handle and knot k + 1 - in handle), or by raw control points.
//
// Readable mission lines, after the path's instance line:
//   route X,Y,Z/DX,DZ[/EX,EZ] ...     knots; D the in handle and E the out handle (E = D when left
//                                      out, a smooth knot; a different E turns the route there)
//   route-vertices X,Y,Z ...           raw control points instead (3K + 1 of them)
//   waypoint KNOT TIME                 the next waypoint's record: due at KNOT after TIME seconds
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

struct RouteKnot {
    std::array<float, 3> at{};
    std::array<float, 2> in{};                 // the handle, x and z
    std::optional<std::array<float, 2>> out;   // unset: the same as in
};
struct RouteWaypoint {
    int32_t knot = 0;
    float time = 0.0f;
};
struct Route {
    int32_t version = 1;
    std::vector<RouteKnot> knots;                    // or, when empty:
    std::vector<std::array<float, 4>> vertices;      // raw control points
    std::vector<RouteWaypoint> waypoints;
};

// The control points of a run of knots (3K + 1 for K + 1 knots; none for fewer than two).
std::vector<std::array<float, 4>> RouteVertices(const std::vector<RouteKnot>& knots);
Bytes RouteData(const Route& route);

// Named corruptions of route data, each breaking one check of the game's route loader.
const std::vector<std::string>& RouteCorruptionNames();
// The route's data, broken as named; false for an unknown name or a route the corruption needs
// more of (a waypoint).
bool CorruptRoute(const Route& route, const std::string& name, Bytes& out);

// Canonical fixture "AI chase": instance 0 a non-player car (class 6, vehicle `npcVehicleId`,
// embedded as non-player car 1 when `npcImage` is not empty) driven by stream 0 of type 1 from
// instance 1, the AI path: a straight 40 m run along +z from (0, 0, -20) in two segments with two
// waypoints (knot 1 after 4 s, knot 2 after 8 s), instances 2 and 3 its waypoint chain. The start
// node (node 0) enables node 1, a path control node that sends the stream command 1.
Mission AIChase(int32_t npcVehicleId, const Bytes& npcImage = {});

// Handles a route line for the last instance; false when the verb is not one of them.
bool ParseRouteLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

// Cars that drive a pad recording ("CRDP") rather than a route: a recording's readable lines
// (a ".pad" file; '#' starts a comment):
//   start X,Y,Z [yaw=DEG]     where the recording puts its car when it takes it (yaw as an
//                             instance's: 90 faces +x)
//   flags N                   the recording's stored stream flags (0: the car waits for its
//                             stream's start command; 4: it drives from the first frame)
//   hold FRAMES [steer=F] [cross=N] [square=N] [left=N] [right=N] [triangle=N] [circle=N]
//        [l1=N] [r1=N]        FRAMES game frames of one pad scan: steer is the left stick across
//                             (-1 left to 1 right), the rest are pressures 0 to 255
// The frames must fit the recorder's cassette (about 3,900 frames of steady input); a recording
// that would not is refused. Errors throw naming the line.
Bytes PadRecordingFromText(const std::string& text);
// The same, read from a file; errors name the file and the line.
Bytes PadRecordingFromFile(const std::string& path);

// In a mission description, after a "stream type=4" line:
//   pad-recording FILE        the stream's recording, held in the mission file, from the
//                             recording lines of FILE (taken from `folder` when relative)
// False when the verb is another. Errors throw naming the line.
bool ParsePadRecordingLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line,
                           const std::string& folder);

} // namespace mps
