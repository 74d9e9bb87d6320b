// The pad, game state, replay switch, level line casts and random numbers the free, rig, track and
// dolly cameras read, as doubles a test sets: each cast is recorded and answered by a rule the
// test gives (nothing hit by default), the random draws come from a list.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "Actors/CameraSources.h"
#include "System/Input.h"

namespace kvtest {

struct CameraCast {
    OBobject* exclude;
    MAv3 start, direction;
    float length;
    int steps;
};

struct CameraDoubles {
    _tagJOYPADSCAN pad{};
    DWORD state = 0;
    BOOL live = 1;
    std::function<SCameraLineHit(const CameraCast&)> answer;
    std::vector<CameraCast> casts;
    std::deque<float> draws; // 0 once used up
    int drawn = 0;

    static CameraDoubles& Get() {
        static CameraDoubles d;
        return d;
    }
    static SCameraLineHit Miss(float length) { return {0, length, MAv3(0.0f, 0.0f, 0.0f), -1}; }
    static SCameraLineHit Hit(float distance, MAv3 normal = MAv3(0.0f, 1.0f, 0.0f)) { return {1, distance, normal, 3}; }

    // Installs the doubles in place of the game's sources until the guard goes.
    struct Installed {
        Installed() : saved(CameraSources()) {
            Get() = CameraDoubles{};
            CameraSources() = {
                [](_tagJOYPADSCAN* p) { *p = Get().pad; },
                [] { return Get().state; },
                [] { return Get().live; },
                [](OBobject* x, const MAv3& s, const MAv3& d, float len, int steps) {
                    Get().casts.push_back({x, s, d, len, steps});
                    return Get().answer ? Get().answer(Get().casts.back()) : Miss(len);
                },
                [] {
                    ++Get().drawn;
                    if (Get().draws.empty()) return 0.0f;
                    const float r = Get().draws.front();
                    Get().draws.pop_front();
                    return r;
                },
            };
        }
        ~Installed() { CameraSources() = saved; }
        SCameraSources saved;
    };
};

} // namespace kvtest
