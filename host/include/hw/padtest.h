// Test controls of the pad library stand-in: faults to inject per port, the busy time of
// requests, and what the game asked of the controller.
#pragma once

#include <cstdint>
#include <vector>

#include "hw/padfeed.h"

namespace hw::pad {

// Back to the start: library not initialised, both ports closed and empty, no script, no faults.
void Reset();

void FailPortOpen(int port, bool fail);
// The next n reads of the port fail.
void FailReads(int port, int n);
// Requests stay busy this many pad frames before they complete (default 0: complete at once).
void SetBusyFrames(int port, int frames);
// The next n requests are refused (answer 0) / accepted but then report failure.
void RefuseRequests(int port, int n);
void FailRequests(int port, int n);

bool PortOpen(int port);
bool PortAnalogue(int port);
bool PortPressureMode(int port);
bool PortLocked(int port);

// One scePadSetActDirect call: the pad frame it came in and the two motor bytes.
struct ActuatorSample {
    uint64_t frame;
    uint8_t small, large;
};
const std::vector<ActuatorSample>& ActuatorLog(int port);

} // namespace hw::pad
