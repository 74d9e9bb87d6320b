// Arbitrary bytes as a chunk of movie pictures through the image processing unit's registers,
// as the game's decoder drives them: input over channel 4, then per picture the flag byte, the
// parameters, IDEC and one channel 3 transfer per macroblock until the picture is done or the
// unit stalls (checked once: a stall never clears by itself). The first two bytes give the
// picture size in macroblocks. The chunk sits at the end of its buffer, so AddressSanitizer sees
// any read past it.
#include <cstdint>
#include <cstring>

#include "hw/ipu.h"
#include "hw/memory.h"
#include "hw/registers.h"

namespace {

constexpr uint32_t kChunkSpace = 1u << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t* chunkSpace = static_cast<uint8_t*>(hw::StaticAlloc(kChunkSpace, 16, "fuzz chunk"));
    static uint32_t* tags = static_cast<uint32_t*>(hw::StaticAlloc(16, 16, "fuzz tags"));
    static uint8_t* mb = static_cast<uint8_t*>(hw::StaticAlloc(1024, 64, "fuzz macroblock"));
    if (size < 2 || size - 2 > kChunkSpace - 16) return 0;
    const int mbx = 1 + data[0] % 40, mby = 1 + data[1] % 28;
    const uint32_t bytes = uint32_t(size - 2);
    const uint32_t padded = (bytes + 15) & ~15u;
    uint8_t* chunk = chunkSpace + (kChunkSpace - padded);
    std::memset(chunk, 0, padded);
    std::memcpy(chunk, data + 2, bytes);

    hw::ipu::Reset();
    hw::Write32(hw::IPU_CTRL, 0x40000000);
    hw::Write32(hw::IPU_CMD, 0);
    tags[0] = padded / 16; // REFE
    tags[1] = hw::ToGuest(chunk);
    tags[2] = tags[3] = 0;
    hw::Write32(hw::D4_TADR, hw::ToGuest(tags));
    hw::Write32(hw::D4_QWC, 0);
    hw::Write32(hw::D4_CHCR, 0x105);
    for (int picture = 0; picture < 4; ++picture) {
        hw::Write32(hw::IPU_CMD, 0x40000000);
        const uint32_t header = hw::Read32(hw::IPU_CMD);
        hw::Write32(hw::IPU_CMD, 0x40000008);
        hw::Write32(hw::IPU_CTRL, ((header >> 24) & 0xFB) << 16);
        hw::Write32(hw::IPU_CMD, (header & (1u << 26)) ? 0x11010000 : 0x10010000);
        for (int i = 0; i < mbx * mby; ++i) {
            hw::Write32(hw::D3_MADR, hw::ToGuest(mb));
            hw::Write32(hw::D3_QWC, 64);
            hw::Write32(hw::D3_CHCR, 0x100);
            if (hw::Read32(hw::D3_CHCR) & 0x100) return 0; // stalled: the game gives the picture up
        }
        hw::Write32(hw::IPU_CMD, 0x40000020);
    }
    return 0;
}
