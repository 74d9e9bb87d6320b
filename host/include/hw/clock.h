// The virtual console's clock. Time moves only when the game waits: every busy-wait calls
// hw::Idle(), which runs pending device work, advances virtual time to the next due event
// (a vertical blank, a device completion) and runs the interrupt handlers that are due, on the
// game's own thread. Two runs with the same inputs therefore see the same sequence of events.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace hw {

// Vertical blanks come at 50 Hz in PAL mode and 60 Hz otherwise. Switching mode keeps the
// vertical blanks already delivered; the next one comes one new period after the last.
void SetPalMode(bool pal);
bool IsPalMode();

// Virtual time since the console started, in nanoseconds; vertical blanks delivered so far.
uint64_t NowNs();
uint64_t VBlankCount();
// The graphics synthesizer's field bit (odd/even field); toggles at each vertical blank.
bool FieldBit();
// The processor's cycle counter, advanced by virtual time (294.912 MHz).
uint64_t CycleCount();
constexpr uint64_t kCpuClockHz = 294912000;

// Runs pending device work, then advances to the next due event and delivers it:
// - work sources run until none reports progress;
// - time moves to the earliest of the next vertical blank and the earliest scheduled event;
// - every event due at that instant runs (in the order scheduled), then, if it is that
//   instant, the vertical blank: the field bit toggles, VBlankCount rises and
//   INTC_VBLANK_S is raised through the kernel (deferred while interrupts are masked);
// - work that the handlers started runs before Idle returns.
// Called from inside an interrupt handler (a handler waiting on its own transfer), Idle returns
// as soon as device work made progress, so a handler's wait does not cost a frame. A handler's
// wait that nothing can end (no device work left and no event due, or half a second of virtual
// time without any device making progress) throws WaitNeverEnds rather than spinning for ever.
struct WaitNeverEnds : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void Idle();
// Runs pending device work without moving time; true when it made progress. For a wait on a
// transfer that the devices finish by themselves (a chain of GS uploads per decoded macroblock
// must not cost a vertical blank each): call it once, then Idle while the wait goes on.
bool RunDeviceWork();

// Device work that must run before time advances (DMA, VIF, GIF transfers). Returns true when
// it made progress and wants another turn; a source that is stalled until an event returns
// false, so that time can advance. Sources run in the order they were added.
using WorkFn = std::function<bool()>;
int AddWorkSource(WorkFn fn);
void RemoveWorkSource(int id);

// A one-shot event at a virtual time from now; returns an id (> 0) for CancelEvent. Events due
// at the same instant run in the order they were scheduled, and before a vertical blank due at
// that instant. An event scheduled with delay 0 runs at the next Idle without time moving.
using EventFn = std::function<void()>;
int ScheduleEvent(uint64_t delayNs, EventFn fn);
void CancelEvent(int id); // unknown or delivered ids are ignored

// Tests: back to time 0, no events, no work sources, no handlers (hw::kernel::Reset), NTSC
// mode, and the retry cap back to the environment's.
void ResetClock();

// Loops that the console retries until a service accepts get a cap in test mode, so a fault
// fails the test instead of hanging it. Test mode is on when KV_TEST_MODE is set in the
// environment (a number above 1 is the cap itself, "0" or empty means off, any other value
// gives kDefaultTestRetryCap; read once after start-up and after each ResetClock) or SetRetryCap
// was called with a non-zero cap.
struct RetryLimitExceeded : std::runtime_error {
    using std::runtime_error::runtime_error;
};
constexpr unsigned kDefaultTestRetryCap = 100000;
void SetRetryCap(unsigned cap); // 0 = unlimited, whatever the environment says
unsigned RetryCap();

class RetryGuard {
public:
    explicit RetryGuard(const char* what) : m_what(what) {}
    // Call once per failed attempt; throws RetryLimitExceeded when the cap is reached (the
    // cap-th failure throws).
    void Failed();
    unsigned Failures() const { return m_count; }
private:
    const char* m_what;
    unsigned m_count = 0;
};

} // namespace hw
