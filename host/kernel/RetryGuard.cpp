// The cap exists so that a stand-in that never accepts shows up as a failed test; outside test
// mode the console's own behaviour (retry for ever) holds.
#include "KernelInternal.h"
#include "hw/clock.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace hw {
namespace {
std::optional<unsigned> g_override;
// The environment's cap, read once per console reset: reading the environment at every retry was
// a measurable share of a headless run, whose device work retries a few times every tick.
std::optional<unsigned> g_fromEnvironment;

unsigned CapFromEnvironment() {
    const char* env = std::getenv("KV_TEST_MODE");
    if (!env || !*env || std::strcmp(env, "0") == 0) return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(env, &end, 10);
    if (end && *end == '\0' && value > 1 && value <= UINT_MAX) return static_cast<unsigned>(value);
    return kDefaultTestRetryCap;
}
} // namespace

void SetRetryCap(unsigned cap) { g_override = cap; }

unsigned RetryCap() {
    if (g_override) return *g_override;
    if (!g_fromEnvironment) g_fromEnvironment = CapFromEnvironment();
    return *g_fromEnvironment;
}

void RetryGuard::Failed() {
    ++m_count;
    unsigned cap = RetryCap();
    if (cap && m_count >= cap)
        throw RetryLimitExceeded("retry limit of " + std::to_string(cap) + " reached: " + m_what);
}

namespace detail {
void ResetRetryCap() {
    g_override.reset();
    g_fromEnvironment.reset();
}
} // namespace detail

} // namespace hw
