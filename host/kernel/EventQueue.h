// Device completions waiting for their virtual time. Ordered by time, then by the order they
// were scheduled, so equal-time events always run in the same order from run to run.
#pragma once

#include "hw/clock.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

namespace hw::detail {

class EventQueue {
public:
    int Schedule(uint64_t atNs, EventFn fn);
    void Cancel(int id);
    bool Empty() const { return m_events.empty(); }
    uint64_t EarliestNs() const { return m_events.begin()->first.first; } // not when Empty()
    // Ids grow with every Schedule: an id at or above a horizon was scheduled after it was read.
    int NextId() const { return m_nextId; }
    // Takes the earliest event if it is due at atNs and was scheduled before the horizon.
    bool PopDue(uint64_t atNs, int horizon, EventFn& fn);
    void Clear();

private:
    std::map<std::pair<uint64_t, int>, EventFn> m_events;
    std::unordered_map<int, uint64_t> m_timeOf;
    int m_nextId = 1;
};

} // namespace hw::detail
