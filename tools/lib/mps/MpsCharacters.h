// Pedestrians in a mission: the creation data of a character path (class 9), {i32 point count n,
// 12 bytes not read}, then n points (x, y, z, w). Walkers go through the points in order and wrap
// from the last to the first. Waypoints (class 10) have no creation data; their chain is made with
// actor-reference properties ("pFirstWaypoint" on the path, "pNextWaypoint" on each waypoint). A
// fixture may store another count than it writes points, to make a path the game must refuse.
//
// In readable mission lines, after the character path's instance line:
//   charpath X,Y,Z X,Y,Z ...           (the path's points, in walking order)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

constexpr uint8_t kClassCharacterPath = 9, kClassCharacterWaypoint = 10;

Bytes CharacterPathData(const std::vector<std::array<float, 3>>& points, std::optional<int32_t> storedCount = {});

// Handles a character path line for the last instance; false when the verb is not one of them.
bool ParseCharacterPathLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
