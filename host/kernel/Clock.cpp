// Temporary minimal clock: vertical blanks only. To be replaced by the full kernel stand-in.
#include "hw/clock.h"

#include <cstdlib>
#include <string>

namespace hw {
namespace {
bool g_pal = false;
uint64_t g_now = 0;
uint64_t g_vblanks = 0;
unsigned g_cap = 0;
uint64_t FrameNs() { return g_pal ? 20000000ull : 16666667ull; }
} // namespace

void SetPalMode(bool pal) { g_pal = pal; }
bool IsPalMode() { return g_pal; }
uint64_t NowNs() { return g_now; }
uint64_t VBlankCount() { return g_vblanks; }
bool FieldBit() { return (g_vblanks & 1) != 0; }
uint64_t CycleCount() { return g_now * 294912ull / 1000000ull; }
void Idle() { g_now += FrameNs(); ++g_vblanks; }
int AddWorkSource(WorkFn) { return 0; }
void RemoveWorkSource(int) {}
int ScheduleEvent(uint64_t, EventFn) { return 0; }
void CancelEvent(int) {}
void ResetClock() { g_now = 0; g_vblanks = 0; g_pal = false; }
void SetRetryCap(unsigned cap) { g_cap = cap; }
unsigned RetryCap() {
    if (g_cap) return g_cap;
    return std::getenv("KV_TEST_MODE") ? 1000u : 0u;
}
void RetryGuard::Failed() {
    unsigned cap = RetryCap();
    if (cap && ++m_count >= cap) throw RetryLimitExceeded(std::string("retry limit reached: ") + m_what);
}
} // namespace hw
