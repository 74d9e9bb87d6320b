// Counting semaphores in a fixed table like the kernel's, lowest free id first. There is one
// thread, so a wait can only be satisfied by an interrupt handler: WaitSema idles the console
// until one signals.
#include "sce/kernel.h"

#include "KernelInternal.h"
#include "hw/clock.h"

#include <array>

namespace {

struct Sema {
    bool used = false;
    int count = 0;
    int max = 0;
};

std::array<Sema, kMaxSemaphores>& Table() {
    static std::array<Sema, kMaxSemaphores> table;
    return table;
}

Sema* Get(int id) {
    if (id < 0 || id >= kMaxSemaphores || !Table()[id].used) return nullptr;
    return &Table()[id];
}

int Signal(int id) {
    Sema* s = Get(id);
    if (!s) return KERNEL_UNKNOWN_SEMA;
    if (s->count >= s->max) return KERNEL_SEMA_FULL;
    ++s->count;
    return id;
}

} // namespace

int CreateSema(SemaParam* param) {
    if (!param || param->maxCount < 1 || param->initCount < 0 || param->initCount > param->maxCount)
        return KERNEL_BAD_ARGUMENT;
    auto& table = Table();
    for (int id = 0; id < kMaxSemaphores; ++id) {
        if (table[id].used) continue;
        table[id] = Sema{true, param->initCount, param->maxCount};
        return id;
    }
    return KERNEL_NO_MORE_SEMAS;
}

int DeleteSema(int sema) {
    Sema* s = Get(sema);
    if (!s) return KERNEL_UNKNOWN_SEMA;
    *s = Sema{};
    return sema;
}

int SignalSema(int sema) { return Signal(sema); }
int iSignalSema(int sema) { return Signal(sema); }

int PollSema(int sema) {
    Sema* s = Get(sema);
    if (!s) return KERNEL_UNKNOWN_SEMA;
    if (s->count == 0) return KERNEL_SEMA_ZERO;
    --s->count;
    return sema;
}

int WaitSema(int sema) {
    hw::RetryGuard guard("WaitSema");
    for (;;) {
        int result = PollSema(sema);
        if (result != KERNEL_SEMA_ZERO) return result; // taken, or deleted meanwhile
        guard.Failed();
        hw::Idle();
    }
}

namespace hw::detail {
void ResetSemaphores() { Table() = {}; }
} // namespace hw::detail
