// Interrupt causes latch like the controller's status bits: a cause raised twice before its
// handlers ran runs them once. While the game masks interrupts (DIntr) or a handler chain is
// running, raised causes wait and are run in the order they were first raised.
#include "sce/kernel.h"

#include "KernelInternal.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct Handler {
    int id;
    IntcHandler fn;
};

struct IntcState {
    std::array<std::vector<Handler>, hw::kernel::kIntcCauses> chains;
    std::array<bool, hw::kernel::kIntcCauses> enabled{};
    std::vector<int> latched;
    int maskDepth = 0;
    bool inHandler = false;
    int nextId = 1;
};

IntcState& State() {
    static IntcState s;
    return s;
}

bool ValidCause(int cause) { return cause >= 0 && cause < hw::kernel::kIntcCauses; }

bool HasHandler(int cause, int id) {
    const auto& chain = State().chains[cause];
    return std::any_of(chain.begin(), chain.end(), [id](const Handler& h) { return h.id == id; });
}

void RunChain(int cause) {
    IntcState& s = State();
    if (!s.enabled[cause]) return;
    // Copied: a handler may remove itself or others; removed ones do not run.
    std::vector<Handler> chain = s.chains[cause];
    for (const Handler& h : chain)
        if (HasHandler(cause, h.id)) h.fn(cause);
}

struct InterruptContext {
    InterruptContext() { State().inHandler = true; }
    ~InterruptContext() { State().inHandler = false; }
};

void Dispatch() {
    IntcState& s = State();
    if (s.inHandler || s.maskDepth > 0) return;
    InterruptContext context; // an exception from a handler must not leave us "in" it
    while (!s.latched.empty()) {
        int cause = s.latched.front();
        s.latched.erase(s.latched.begin());
        RunChain(cause);
    }
}

} // namespace

int AddIntcHandler(int cause, IntcHandler handler, int next) {
    if (!ValidCause(cause) || !handler) return KERNEL_BAD_ARGUMENT;
    IntcState& s = State();
    Handler h{s.nextId++, handler};
    auto& chain = s.chains[cause];
    if (next == 0)
        chain.push_back(h);
    else
        chain.insert(chain.begin(), h);
    return h.id;
}

int RemoveIntcHandler(int cause, int handlerId) {
    if (!ValidCause(cause)) return KERNEL_BAD_ARGUMENT;
    auto& chain = State().chains[cause];
    auto it = std::find_if(chain.begin(), chain.end(), [handlerId](const Handler& h) { return h.id == handlerId; });
    if (it == chain.end()) return KERNEL_BAD_ARGUMENT;
    chain.erase(it);
    return 0;
}

int EnableIntc(int cause) {
    if (!ValidCause(cause)) return KERNEL_BAD_ARGUMENT;
    bool was = State().enabled[cause];
    State().enabled[cause] = true;
    return was ? 0 : 1;
}

int DisableIntc(int cause) {
    if (!ValidCause(cause)) return KERNEL_BAD_ARGUMENT;
    bool was = State().enabled[cause];
    State().enabled[cause] = false;
    return was ? 1 : 0;
}

int DIntr() {
    IntcState& s = State();
    return s.maskDepth++ == 0 ? 1 : 0;
}

int EIntr() {
    IntcState& s = State();
    if (s.maskDepth == 0) return 0;
    if (--s.maskDepth > 0) return 0;
    Dispatch();
    return 1;
}

namespace hw::kernel {

void RaiseInterrupt(int cause) {
    IntcState& s = State();
    if (!ValidCause(cause) || !s.enabled[cause]) return;
    if (std::find(s.latched.begin(), s.latched.end(), cause) == s.latched.end()) s.latched.push_back(cause);
    Dispatch();
}

bool InInterrupt() { return State().inHandler; }

void Reset() {
    State() = IntcState{};
    hw::detail::ResetSemaphores();
}

} // namespace hw::kernel
