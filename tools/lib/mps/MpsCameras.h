// The creation data of a mission's camera path instance (class 11): {i32 vertex count, 12 bytes
// of zeros}, then the vertices as x, y, z, w floats (w not read). A fixture may store another
// count than it writes vertices, to make a path the mission must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mps {

std::vector<uint8_t> CameraPathData(const std::vector<std::array<float, 4>>& vertices,
                                    std::optional<int32_t> storedCount = {});

struct Mission;
// A mission description's camera path line, after a class-11 instance line:
//   campath X,Y,Z ...     the path's vertices (knots and their handles, three per segment)
// False when the verb is not "campath"; errors throw naming the line.
bool ParseCameraPathLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
