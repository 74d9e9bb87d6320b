// Loader of the vector-unit-0 routines. The routines sit in the microcode's own DMA chain,
// which ends in an END tag; once uploaded they stay resident for the life of the program.
#include <cstring>

#include "hw/memory.h"
#include "hw/vu0.h"
#include "sce/kernel.h"
#include "system/Maths.h"

namespace {
int s_iVu0Sema = -1;

// DMA tag END with no payload: id 7 in bits 28..30, quadword count 0.
constexpr uint32_t kDmaTagEnd = 0x70000000u;
} // namespace

// Loading twice would only leak a semaphore and redo the upload, so later calls do nothing.
void maLoadVu0MicroCode() {
    if (hw::vu0::MicroCodeResident()) return;
    SemaParam param{};
    param.maxCount = 1;
    param.initCount = 0;
    s_iVu0Sema = CreateSema(&param);

    hw::vu0::WriteCmsar0(0);
    auto* chain = static_cast<uint32_t*>(hw::StaticAlloc(16, 16, "vu0 microcode chain"));
    const uint32_t tag[4] = {kDmaTagEnd, 0, 0, 0};
    std::memcpy(chain, tag, sizeof(tag));
    hw::vu0::StartVif0Chain(hw::ToGuest(chain));
    FlushCache(0);
}
