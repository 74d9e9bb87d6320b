#include "EventQueue.h"

namespace hw::detail {

int EventQueue::Schedule(uint64_t atNs, EventFn fn) {
    int id = m_nextId++;
    m_events.emplace(std::make_pair(atNs, id), std::move(fn));
    m_timeOf.emplace(id, atNs);
    return id;
}

void EventQueue::Cancel(int id) {
    auto it = m_timeOf.find(id);
    if (it == m_timeOf.end()) return;
    m_events.erase({it->second, id});
    m_timeOf.erase(it);
}

bool EventQueue::PopDue(uint64_t atNs, int horizon, EventFn& fn) {
    if (m_events.empty()) return false;
    auto it = m_events.begin();
    // Same-instant events scheduled by an event now running wait for the next Idle, so a
    // device that re-arms itself with no delay cannot trap the clock in one instant. (Such an
    // event sorts after every older one due at the same instant.)
    if (it->first.first > atNs || it->first.second >= horizon) return false;
    fn = std::move(it->second);
    m_timeOf.erase(it->first.second);
    m_events.erase(it);
    return true;
}

void EventQueue::Clear() {
    m_events.clear();
    m_timeOf.clear();
    m_nextId = 1;
}

} // namespace hw::detail
