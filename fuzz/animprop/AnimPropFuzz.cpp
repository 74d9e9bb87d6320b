// Animation data of animated props and target animators from the input, played the ways the
// flags allow: forwards and backwards, once, looping and ping-ponging, for 30 to 285 updates with
// the game clock moving 1 to 4 frames at a time (the data's version word, which the game never
// reads, gives the counts). Each input is also laid over a valid path of four poses. A path the
// check lets through must play without reading outside its data or writing into it, keep every
// pose finite, and keep a state a snapshot restore would accept; the pose a restore rebuilds
// must be finite too.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Mission/AnimPath.h"
#include "mps/MpsAnimProp.h"

namespace {

bool Finite(const SAnimPlayback& a) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(a.m_vecPosition[i]) || !std::isfinite(a.m_vecVelocity[i]) ||
            !std::isfinite(a.m_vecPosIncrement[i]))
            return false;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(a.m_quatRotation[i])) return false;
    return true;
}

void Play(const uint8_t* data, size_t size) {
    // Exactly as long as the input, as the mission hands the creation data over.
    const std::vector<uint8_t> record(data, data + size), before = record;
    const int updates = 30 + (size > 0 ? data[0] : 0);
    const u32 stride = 1 + (size > 1 ? data[1] & 3 : 0);
    const s32 modes[] = {0, ANIMFLAG_BACKWARDS, ANIMFLAG_LOOP, ANIMFLAG_PINGPONG | ANIMFLAG_BACKWARDS,
                         ANIMFLAG_LOOP | ANIMFLAG_PINGPONG};
    for (s32 flags : modes) {
        SAnimPlayback a;
        if (!AnimPathSetData(&a, record.data(), record.size(), "fuzz")) return;
        a.m_iAnimFlags = flags;
        a.m_iDirection = (flags & ANIMFLAG_BACKWARDS) ? -1 : 1;
        AnimPathInit(&a, nullptr);
        a.m_bAnimActive = 1;
        u32 frame = 0;
        for (int u = 0; u < updates; ++u, frame += stride) {
            const EAnimStep step = AnimPathAdvance(&a, frame, nullptr);
            if (!Finite(a)) __builtin_trap();
            if (step == ANIMSTEP_ENDED) break;
            if (!AnimPathStateValid(&a)) __builtin_trap();
            SAnimPlayback restored = a;
            AnimPathRebuildPose(&restored);
            AnimPathRebuildVelocity(&restored);
            if (!Finite(restored)) __builtin_trap();
        }
    }
    if (record != before) __builtin_trap();
}

std::vector<uint8_t> ValidPath() {
    std::vector<uint8_t> out;
    std::string error;
    if (!mps::AnimPathData({mps::TurnedPose(0.0f, 0, 1, 0), mps::TurnedPose(0.5f, 2, 3, 1, 45.0f),
                            mps::TurnedPose(1.25f, 4, 3, 5, 200.0f, 30.0f), mps::TurnedPose(2.0f, 6, 1, 6, 270.0f)},
                           out, error))
        __builtin_trap();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> valid = ValidPath();
    return kvfuzz::RawAndOverTemplate(data, size, valid, Play);
}
