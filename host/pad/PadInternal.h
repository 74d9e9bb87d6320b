// The state of the two ports behind the pad library, shared by the library calls, the sources
// (feed and script) and the test controls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "hw/padfeed.h"
#include "hw/padtest.h"

namespace hw::pad::detail {

// One script event; apply runs when the port reaches frame.
struct Event {
    uint64_t frame;
    std::function<void(int port)> apply;
};

struct Port {
    Model model = Model::None;
    PadInput input;
    bool open = false;
    unsigned char* dma = nullptr;
    bool justPlugged = false;
    bool analogue = false;
    bool pressureMode = false;
    bool locked = false;
    bool aligned = false;
    unsigned char align[6] = {255, 255, 255, 255, 255, 255};
    Motors motors;
    uint64_t frame = 0;

    // The request in flight: what it does when it completes.
    int reqState = 0;
    int busyLeft = 0;
    std::function<void(Port&)> pending;
    bool pendingFails = false;

    // Faults and timing set by tests.
    bool failOpen = false;
    int failReads = 0;
    int busyFrames = 0;
    int refuseRequests = 0;
    int failRequests = 0;

    std::vector<ActuatorSample> log;
    std::vector<Event> script;
    size_t scriptNext = 0;
};

struct Library {
    bool initialised = false;
    Port ports[kPorts];
};

Library& Lib();
// Null for a port or slot out of range.
Port* Find(int port, int slot = 0);

} // namespace hw::pad::detail
