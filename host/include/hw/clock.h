// The virtual console's clock. Time moves only when the game waits: every busy-wait calls
// hw::Idle(), which runs pending device work, advances virtual time to the next due event
// (a vertical blank, a device completion) and runs the interrupt handlers that are due, on the
// game's own thread. Two runs with the same inputs therefore see the same sequence of events.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace hw {

// Vertical blanks come at 50 Hz in PAL mode and 60 Hz otherwise.
void SetPalMode(bool pal);
bool IsPalMode();

// Virtual time since the console started, in nanoseconds; vertical blanks delivered so far.
uint64_t NowNs();
uint64_t VBlankCount();
// The graphics synthesizer's field bit (odd/even field); toggles at each vertical blank.
bool FieldBit();
// The processor's cycle counter, advanced by virtual time (294.912 MHz).
uint64_t CycleCount();

// Runs pending device work, then advances to the next due event and delivers it.
void Idle();

// Device work that must run before time advances (DMA, VIF, GIF transfers). Returns true while
// it still has work queued.
using WorkFn = std::function<bool()>;
int AddWorkSource(WorkFn fn);
void RemoveWorkSource(int id);

// A one-shot event at a virtual time from now; returns an id for CancelEvent.
using EventFn = std::function<void()>;
int ScheduleEvent(uint64_t delayNs, EventFn fn);
void CancelEvent(int id);

// Tests: back to time 0, no events, no work sources, no handlers, NTSC mode.
void ResetClock();

// Loops that the console retries until a service accepts get a cap in test mode, so a fault
// fails the test instead of hanging it. Test mode is on when KV_TEST_MODE is set in the
// environment or SetRetryCap was called with a non-zero cap.
struct RetryLimitExceeded : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void SetRetryCap(unsigned cap); // 0 = unlimited
unsigned RetryCap();

class RetryGuard {
public:
    explicit RetryGuard(const char* what) : m_what(what) {}
    // Call once per failed attempt; throws RetryLimitExceeded when the cap is reached.
    void Failed();
private:
    const char* m_what;
    unsigned m_count = 0;
};

} // namespace hw
