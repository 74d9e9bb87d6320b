// Animated props (class 18) and target animators (class 29): their creation data, a key-frame
// path written from poses and times, and their description lines.
//
// The path: {i32 version, f32 end time, i32 n, pad}, the start pose {x, y, z, 1, quaternion x, y,
// z, w}, n - 1 samples {s16 time in 1/100 s, s16 step from the pose before in 1/256 units x 3,
// s16 rotation x 256 x 4}, the end pose. Steps are taken from positions rounded to the start's
// 1/256 grid and the end pose is put on that grid too, so a path played backwards passes through
// the same positions as forwards. A pose time or a step that does not fit 16 bits is refused.
//
// In readable mission lines:
//   animprop PROP X,Y,Z [yaw=D] [pitch=D] [flags=N] [zones=N] [parent=INSTANCE] [key=A,B]
//                       (an animated prop of the prop table's record PROP, placed at its first
//                        pose, or with a parent at the origin, so that its poses are in the
//                        parent's coordinates; "pitch" lifts the nose, +z, towards +y)
//   target-animator TARGET X,Y,Z [yaw=D] [pitch=D] [flags=N] [parent=INSTANCE] [key=A,B]
//                       (moves instance TARGET along the path, from the first pose)
//   animpose TIME X,Y,Z [yaw=D] [pitch=D]
//                       (one more pose, TIME seconds from the start, for the last of the two)
// Flags (pAnimationFlags): 0x1 start at once, 0x2 ping-pong, 0x4 loop, 0x8 backwards; animated
// props also 0x10 visible from the start, 0x20 stay visible, 0x40 rocket smoke, 0x80 explode at
// the end (with 0x40), 0x100 knocked loose by the player's car (0x400: by anything), 0x800 fly
// free at the end, 0x1000 the player's car passes through, 0x2000 made with the world's physics,
// 0x4000 made when started, 0x8000 removed when stopped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mps/MpsWriter.h"
#include "props/PropsWriter.h"

namespace mps {

enum { kAnimPropClass = 18, kTargetAnimatorClass = 29 };

struct AnimPose {
    float time = 0.0f;
    std::array<float, 3> position{};
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
};

// A pose facing yaw degrees about the vertical (0 faces +z, 90 faces +x), its nose lifted by
// pitch degrees first.
AnimPose TurnedPose(float time, float x, float y, float z, float yawDegrees = 0.0f, float pitchDegrees = 0.0f);

// The path through the poses (times from 0, never decreasing). False, with the reason, when it
// cannot be stored.
bool AnimPathData(const std::vector<AnimPose>& poses, Bytes& out, std::string& error, int32_t version = 1);
// The poses a path holds, as the game reads them forwards; false when the bytes are not a path.
bool ReadAnimPathData(const Bytes& data, std::vector<AnimPose>& poses);

struct AnimPropDesc {
    int32_t propIndex = 0;
    int32_t flags = 0;
    int32_t zones = 0;
    int32_t parent = -1; // an instance index, -1 none
};
struct TargetAnimatorDesc {
    int32_t target = -1;
    int32_t flags = 0;
    int32_t parent = -1;
};

// Append the instance, placed at the first pose, with its properties (one list per instance, in
// step with m.instances) and its path; return its index. Throw when the path cannot be stored.
int AddAnimProp(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const AnimPropDesc& desc,
                const std::vector<AnimPose>& poses);
int AddTargetAnimator(Mission& m, std::vector<std::vector<props::PropRecord>>& properties,
                      const TargetAnimatorDesc& desc, const std::vector<AnimPose>& poses);

// Canonical fixtures. "props": a prop table whose prop 0 is a fence of three parts (the posts and
// two boards above one another, each board a panel with a body of its own) and prop 1 a crate,
// with instance 0 a clutter of the fence made at the start and instance 1 a crate resting on the
// ground. "anim": a table of one crate, instance 0 an animated crate of two poses (4 m along +x
// in 2 s, started and shown at once) and instance 1 one of four poses (a climb, a turn and a
// dive in 2.4 s, looping).
Mission PropsFixture();
Mission AnimFixture();

// Handles an "animprop", "target-animator" or "animpose" line; false when the verb is none of them.
bool ParseAnimPropLine(Mission& m, std::vector<std::vector<props::PropRecord>>& properties, const std::string& verb,
                       const std::vector<std::string>& args, int line);

} // namespace mps
