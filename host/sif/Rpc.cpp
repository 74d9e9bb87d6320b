// The remote-call layer needs no set-up of its own: its servers are in-process stand-ins that
// are ready from the start (the heap server is in IopHeap.cpp).
#include "sce/sif.h"

#include "SifInternal.h"

void sceSifInitRpc(unsigned int) {}
void sceSifExitRpc() {}

namespace hw::sif {
void Reset() {
    detail::ResetReboot();
    detail::ResetModuleLoader();
    detail::ResetIopHeap();
}
} // namespace hw::sif
