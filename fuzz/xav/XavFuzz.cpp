// Arbitrary stream files through the stream player's reader, then every packet's payload read
// whole from the input's exact-size buffer, so AddressSanitizer sees any packet the reader let
// past the end of the file.
#include <cstddef>
#include <cstdint>

#include "iop/xavstrm/XavFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hw::xav::Stream s;
    if (!hw::xav::ReadStream(data, size, s)) return 0;
    volatile uint32_t sum = 0;
    for (const hw::xav::Packet& p : s.packets)
        for (uint32_t i = 0; i < p.bytes; ++i) sum = sum + data[p.offset + i];
    return 0;
}
