// Kernel services of the virtual console: interrupt handlers, interrupt masking, semaphores and
// cache control. Handlers run on the game's thread from hw::Idle(), never inside DIntr/EIntr.
#pragma once

#include <cstdint>

// Interrupt causes the game uses.
constexpr int INTC_VBLANK_S = 2; // start of the vertical blank
constexpr int INTC_VBLANK_E = 3;
constexpr int INTC_VIF1 = 5;

typedef int (*IntcHandler)(int cause);

// Handlers of one cause form a chain. next == 0 appends the handler at the end of the chain;
// any other value puts it at the head, so it runs first. Every enabled handler of the chain
// runs on each interrupt; its return value is not used. Returns a handler id (> 0) or a
// negative value (unknown cause, null handler).
int AddIntcHandler(int cause, IntcHandler handler, int next);
// 0 when removed, negative when the cause has no handler of that id.
int RemoveIntcHandler(int cause, int handlerId);
// A cause's handlers run only while it is enabled; an interrupt raised while its cause is
// disabled is lost. Both return 1 when the call changed the state, 0 when it was already so,
// negative for an unknown cause.
int EnableIntc(int cause);
int DisableIntc(int cause);
// Masks interrupts; nests. Handlers raised meanwhile run at the outermost EIntr, once per
// cause (as a latched status bit), in the order first raised. DIntr returns 1 when interrupts
// were enabled before the call; EIntr returns 1 when it enabled them again.
int DIntr();
int EIntr();

struct SemaParam {
    int currentCount;
    int maxCount;
    int initCount;
    int numWaitThreads;
    uint32_t attr;
    uint32_t option;
};
// Semaphore calls return the semaphore id on success, or one of these.
constexpr int KERNEL_BAD_ARGUMENT = -1;
constexpr int KERNEL_UNKNOWN_SEMA = -2;
constexpr int KERNEL_SEMA_FULL = -3;     // signalled beyond its maximum count
constexpr int KERNEL_SEMA_ZERO = -4;     // PollSema: it would block
constexpr int KERNEL_NO_MORE_SEMAS = -5;
constexpr int kMaxSemaphores = 256;

int CreateSema(SemaParam* param); // id >= 0, or negative
int DeleteSema(int sema);
int SignalSema(int sema);
int iSignalSema(int sema);
int WaitSema(int sema); // idles the console until the semaphore can be taken
int PollSema(int sema); // sema id when taken, negative when it would block

void FlushCache(int mode);
void iFlushCache(int mode);

namespace hw::kernel {
constexpr int kIntcCauses = 16;
// A device raises an interrupt cause; enabled handlers run now, or at EIntr when masked.
// Raised from inside a handler, it runs once the current chain has finished.
void RaiseInterrupt(int cause);
// True while a handler chain runs (interrupt context).
bool InInterrupt();
// Tests: remove every handler and semaphore, disable every cause, unmask.
void Reset();
} // namespace hw::kernel
