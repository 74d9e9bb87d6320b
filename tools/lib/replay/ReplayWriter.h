// Writer of replay streams ("RPLY", version 1): a 16-byte header, the run's recording variant,
// level and mission, then the pad recordings ("CRDP", the crdp writer's) back to back. Named
// corruptions break one field each, so every refusal of the reader has a fixture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvreplay {

// The replay stream's room in the game.
constexpr size_t kMaxReplayBytes = 51200;

struct Replay {
    int32_t replayIndex = 0;
    int32_t level = 0;
    int32_t mission = 0;
    std::vector<std::vector<uint8_t>> recordings;
};

std::vector<uint8_t> Write(const Replay& r);

// "ident", "version", "no-info" (only the header, its length 0), "too-long" (past the replay
// stream's room).
const std::vector<std::string>& CorruptionNames();
// False for an unknown name.
bool Corrupt(const Replay& r, const std::string& name, std::vector<uint8_t>& out);

} // namespace kvreplay
