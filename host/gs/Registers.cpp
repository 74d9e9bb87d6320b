// The register facade: console addresses to the stand-in that owns them.
#include "Vif1.h"

#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/ipu.h"
#include "hw/registers.h"

namespace hw::dmac::detail {
void Write(uint32_t address, uint32_t value);
uint32_t Read(uint32_t address);
} // namespace hw::dmac::detail

namespace hw {

// The owner is chosen by elimination: the top byte 0x12 picks the GS (0x12001000 masks to
// 0x12000000), then the IPU is asked, then single VIF registers are matched, and the DMAC gets
// whatever is left.
void Write32(uint32_t address, uint32_t value) {
    if ((address & 0xFF000000u) == 0x12000000u) {
        gs::WritePrivileged(address, value);
        return;
    }
    if (ipu::Owns(address)) {
        ipu::Write(address, value);
        return;
    }
    switch (address) {
    case VIF1_FBRST: vif1::detail::WriteFbrst(value); return;
    case VIF1_ERR: vif1::detail::WriteErr(value); return;
    case VIF1_MARK: vif1::detail::WriteMark(value); return;
    // Dropped on purpose: without these cases the writes would fall through to the DMAC's default.
    case VIF0_FBRST: case VIF0_ERR: case VIF0_STAT: case VIF1_STAT: return;
    default: dmac::detail::Write(address, value); return;
    }
}

uint32_t Read32(uint32_t address) {
    // GS registers are read as 64 bits, so a 32-bit read gets the low half.
    if ((address & 0xFF000000u) == 0x12000000u) return uint32_t(gs::ReadPrivileged(address));
    if (ipu::Owns(address)) return ipu::Read(address);
    switch (address) {
    case VIF1_STAT: return vif1::Stat();
    case VIF0_STAT: return 0;
    default: return dmac::detail::Read(address);
    }
}

void Write64(uint32_t address, uint64_t value) {
    // The GS has to be tested before handing over to Write32, which would cut the value to its low
    // 32 bits, as happens here for other registers.
    if ((address & 0xFF000000u) == 0x12000000u) gs::WritePrivileged(address, value);
    else Write32(address, uint32_t(value));
}

uint64_t Read64(uint32_t address) {
    if ((address & 0xFF000000u) == 0x12000000u) return gs::ReadPrivileged(address);
    return Read32(address);
}

} // namespace hw
