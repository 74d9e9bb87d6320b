// Vertical blank k (counted from the last mode change) falls at anchor + k * 1e9 / rate, computed
// from the count rather than by adding a rounded period, so 60 Hz never drifts.
#include "hw/clock.h"
#include "hw/gs.h"

#include "EventQueue.h"
#include "KernelInternal.h"
#include "WorkSources.h"
#include "sce/kernel.h"

#include <algorithm>

namespace hw {
namespace {

constexpr uint64_t kNsPerSecond = 1000000000ull;

struct ClockState {
    bool pal = false;
    uint64_t nowNs = 0;
    uint64_t vblanks = 0;
    bool field = false;
    uint64_t lastVBlankNs = 0;
    uint64_t anchorNs = 0;
    uint64_t anchorCount = 0;
    detail::EventQueue events;
    detail::WorkSources work;
    // An interrupt handler's wait in which no device has made progress, and since when.
    bool handlerStalled = false;
    uint64_t handlerStalledSinceNs = 0;
};

ClockState& State() {
    static ClockState s;
    return s;
}

uint64_t NextVBlankNs() {
    const ClockState& s = State();
    uint64_t rate = s.pal ? 50 : 60;
    uint64_t at = s.anchorNs + (s.vblanks - s.anchorCount + 1) * kNsPerSecond / rate;
    // A switch to the shorter period can put the next blank in the past: it is due now.
    return std::max(at, s.nowNs);
}

void DeliverVBlank() {
    ClockState& s = State();
    ++s.vblanks;
    s.field = !s.field;
    s.lastVBlankNs = s.nowNs;
    kernel::RaiseInterrupt(INTC_VBLANK_S);
    gs::FieldScanned(s.field);
}

} // namespace

void SetPalMode(bool pal) {
    ClockState& s = State();
    if (s.pal == pal) return;
    s.pal = pal;
    s.anchorNs = s.lastVBlankNs;
    s.anchorCount = s.vblanks;
}

bool IsPalMode() { return State().pal; }
uint64_t NowNs() { return State().nowNs; }
uint64_t VBlankCount() { return State().vblanks; }
bool FieldBit() { return State().field; }

uint64_t CycleCount() {
    // Split so that the product cannot overflow in any run length.
    uint64_t ns = State().nowNs;
    return ns / kNsPerSecond * kCpuClockHz + ns % kNsPerSecond * kCpuClockHz / kNsPerSecond;
}

// An interrupt handler that waits this long in virtual time, with no device making progress, waits
// on something that will not come: the handler masks the interrupts that could move things on.
constexpr uint64_t kLongestHandlerWaitNs = kNsPerSecond / 2;

void Idle() {
    ClockState& s = State();
    const bool progressed = s.work.RunUntilIdle();
    if (!kernel::InInterrupt() || progressed) {
        s.handlerStalled = false;
        if (progressed && kernel::InInterrupt()) return;
    } else {
        if (!s.handlerStalled) {
            s.handlerStalled = true;
            s.handlerStalledSinceNs = s.nowNs;
        }
        if (s.events.Empty() || s.nowNs - s.handlerStalledSinceNs > kLongestHandlerWaitNs) {
            s.handlerStalled = false;
            throw WaitNeverEnds(s.events.Empty()
                                    ? "an interrupt handler waits, but no device has work left and no event is due"
                                    : "an interrupt handler has waited half a second with no device making progress");
        }
    }

    uint64_t due = NextVBlankNs();
    if (!s.events.Empty()) due = std::min(due, s.events.EarliestNs());
    s.nowNs = std::max(s.nowNs, due);

    int horizon = s.events.NextId();
    EventFn fn;
    while (s.events.PopDue(s.nowNs, horizon, fn)) fn();
    // Recomputed: an event may have switched the video mode.
    if (NextVBlankNs() == s.nowNs) DeliverVBlank();

    s.work.RunUntilIdle();
}

bool RunDeviceWork() { return State().work.RunUntilIdle(); }

int AddWorkSource(WorkFn fn) { return State().work.Add(std::move(fn)); }
void RemoveWorkSource(int id) { State().work.Remove(id); }

int ScheduleEvent(uint64_t delayNs, EventFn fn) {
    ClockState& s = State();
    return s.events.Schedule(s.nowNs + delayNs, std::move(fn));
}

void CancelEvent(int id) { State().events.Cancel(id); }

void ResetClock() {
    ClockState& s = State();
    s.events.Clear();
    s.work.Clear();
    s.pal = false;
    s.nowNs = 0;
    s.vblanks = 0;
    s.field = false;
    s.lastVBlankNs = 0;
    s.anchorNs = 0;
    s.anchorCount = 0;
    s.handlerStalled = false;
    detail::ResetRetryCap();
    kernel::Reset();
}

} // namespace hw
