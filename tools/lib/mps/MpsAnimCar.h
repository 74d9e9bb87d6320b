// The creation data of a mission's animated car (class 28): {4 unused bytes, f32 duration, i32 key
// count, u32 0 (a pointer slot the game never writes)}, then the keys, 64 bytes each: position
// x, y, z, w; orientation quaternion x, y, z, w; the suspension compression of wheels 0 to 3; the
// steering angle (4096 to the turn); 12 unused bytes. Keys belong to equal time steps over the
// duration. A fixture may store another count than it writes keys, to make a path the car must
// refuse.
//
// In readable mission lines, after the animated car's instance line:
//   animcar DURATION                                  (the path's length in seconds; no keys yet)
//   animkey X,Y,Z [yaw=DEGREES] [compression=A,B,C,D] [steer=ANGLE]
//                                                     (one more key: a pose, turned about the
//                                                      vertical as "yaw" turns an instance)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"

namespace mps {

struct AnimCarKey {
    std::array<float, 3> position{};
    std::array<float, 4> orientation{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> compression{};
    float steering = 0.0f;
};

// A key at a position facing `yawDegrees` about the vertical (0 faces +z, 90 faces +x).
AnimCarKey PoseKey(float x, float y, float z, float yawDegrees = 0.0f);

Bytes AnimCarData(float duration, const std::vector<AnimCarKey>& keys, std::optional<int32_t> storedCount = {});

// Handles an "animcar" or "animkey" line for the last instance; false when the verb is neither.
bool ParseAnimCarLine(Mission& m, const std::string& verb, const std::vector<std::string>& args, int line);

} // namespace mps
