// Temporary: handlers are accepted but never run. Replaced by the kernel stand-in.
#include "sce/kernel.h"

int AddIntcHandler(int, IntcHandler, int) { return 1; }
int RemoveIntcHandler(int, int) { return 0; }
int EnableIntc(int) { return 1; }
int DisableIntc(int) { return 1; }
int DIntr() { return 1; }
int EIntr() { return 1; }
int CreateSema(SemaParam*) { return 1; }
int DeleteSema(int) { return 0; }
int SignalSema(int) { return 0; }
int iSignalSema(int) { return 0; }
int WaitSema(int) { return 0; }
int PollSema(int s) { return s; }
void FlushCache(int) {}
void iFlushCache(int) {}
namespace hw::kernel {
void RaiseInterrupt(int) {}
void Reset() {}
} // namespace hw::kernel
