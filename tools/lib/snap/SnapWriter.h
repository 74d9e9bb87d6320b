// Writer of trailer streams: "TRAL" {ident, version 2, length after the 16-byte header, count}
// followed by "SNAP" records {ident, version 5, body length, clip id}, whose bodies are the
// segments "MISC", "OBHD" (records "SOBJ"/"SNDE") and "INHD" (input records). Valid snapshots come
// from clips recorded by the game; this writes headers and segments around given bytes, and the
// named corruptions of the loader's checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvsnap {

using Bytes = std::vector<uint8_t>;

// A 16-byte header {tag, length of what follows, count, pad 0} and the contents.
Bytes Segment(const char* tag, int32_t count, const Bytes& contents);
// "SOBJ" (an actor) or "SNDE" (a node): {tag, flags + state length, key}, flags, state.
Bytes ObjectRecord(bool node, std::array<uint32_t, 2> key, uint32_t flags, const Bytes& state);
// {type, data length, key}, data.
Bytes InputRecord(uint32_t type, std::array<uint32_t, 2> key, const Bytes& data);
// The 16-byte car AI snapshot {start frame, state, last handbrake time, last waypoint}.
Bytes AISnapshot(uint32_t startFrame, uint32_t state, float lastHandbrake, int32_t lastWaypoint);

// A car's state in its record, as far as the end of its fixed part: the water-hit count, the
// handle's record (flags 0, frame 0, identity orientation, position (0, 0, 0, 1), flags 0), then
// the 268-byte fixed part, zero but for the counts of the car's tables (driven wheels at byte 4,
// wheels at 136, cosmetic points to update at 260). What a car's record holds after that is left
// out: the game reads it short and keeps the car's own.
struct CarCounts {
    int32_t drivenWheels = 2, wheels = 4, cosmetics = 0;
};
Bytes CarState(const CarCounts& counts);

// The mission's state in "MISC", 68 bytes.
struct MiscDesc {
    std::array<uint32_t, 5> timer{};   // paused, current frame, base frame, limit, elapsed
    std::array<uint32_t, 2> chaseKey{}; // 0, 0: no chase car
    float drawDistance = 6500.0f, pedestrianDistance = 100.0f, shadowDistance = 6500.0f, lodScale = 1.0f;
    uint32_t zoneMask = 0xFFFFFFFFu;
    uint32_t gameFrame = 0, currentFrame = 0;
    // The sound settings {on, mode, intensity}.
    uint32_t reverbOn = 1, reverbMode = 1;
    float reverbIntensity = 0.125f;
};
Bytes MiscState(const MiscDesc& desc);

struct SnapDesc {
    int32_t clipId = 1;
    MiscDesc misc;
    std::vector<Bytes> objects; // ObjectRecord()s
    std::vector<Bytes> inputs;  // InputRecord()s
};
// The body: MISC, OBHD, INHD.
Bytes Body(const SnapDesc& desc);
// A "SNAP" record around a body.
Bytes Snapshot(int32_t clipId, const Bytes& body, uint32_t version = 5);
// A "TRAL" stream of records (each a Snapshot()), its count the number given.
Bytes Trailer(const std::vector<Bytes>& snapshots);

// A sample snapshot: two actors (keys 1,1 and 1,2) and a node (256,1), a pad recording for the
// first actor and a parked record for the second.
SnapDesc Sample();
// Sample() with the first car's (1,1) record a car state of these counts.
SnapDesc SampleWithCar(const CarCounts& counts);

// The corruptions of a trailer stream holding Sample(), each breaking one check of the loader:
// "ident", "version" (the trailer's), "snap-version" (4), "count-20", "length-past-stream",
// "snap-length-past-stream", "segment-past-body", "record-past-segment".
const std::vector<std::string>& CorruptionNames();
// False for an unknown name.
bool Corrupt(const std::string& name, Bytes& out);

} // namespace kvsnap
