// Kernel services of the virtual console: interrupt handlers, interrupt masking, semaphores and
// cache control. Handlers run on the game's thread from hw::Idle(), never inside DIntr/EIntr.
#pragma once

#include <cstdint>

// Interrupt causes the game uses.
constexpr int INTC_VBLANK_S = 2; // start of the vertical blank
constexpr int INTC_VBLANK_E = 3;
constexpr int INTC_VIF1 = 5;

typedef int (*IntcHandler)(int cause);

// Returns a handler id (> 0) or a negative value.
int AddIntcHandler(int cause, IntcHandler handler, int next);
int RemoveIntcHandler(int cause, int handlerId);
int EnableIntc(int cause);
int DisableIntc(int cause);
// Masks interrupts; nests. Handlers raised meanwhile run at the matching EIntr.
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
int CreateSema(SemaParam* param); // id >= 0, or negative
int DeleteSema(int sema);
int SignalSema(int sema);
int iSignalSema(int sema);
int WaitSema(int sema); // idles the console until the semaphore can be taken
int PollSema(int sema); // sema id when taken, negative when it would block

void FlushCache(int mode);
void iFlushCache(int mode);

namespace hw::kernel {
// A device raises an interrupt cause; enabled handlers run now, or at EIntr when masked.
void RaiseInterrupt(int cause);
// Tests: remove every handler and semaphore, unmask.
void Reset();
} // namespace hw::kernel
