// The sound module's server on arbitrary calls: the first byte picks the call (a frame packet, a
// bank upload or its second part, a bank clear), the rest is the request. For uploads the input
// also fills the I/O-processor memory the record points into, so the record's addresses and the
// entry table are both the input's. Every call is followed by a little mixing, so voices started
// from what was accepted are played.
#include <cstring>
#include <vector>

#include "hw/clock.h"
#include "hw/sound.h"
#include "sce/sif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        hw::ResetClock();
        hw::sif::Reset();
        return true;
    }();
    (void)ready;
    if (size < 2 || size > 64 * 1024) return 0;
    const uint8_t pick = data[0];
    const int bank = data[1] % 40; // a few past the last bank too
    std::vector<uint8_t> request(data + 2, data + size);
    uint8_t reply[64];
    switch (pick % 4) {
    case 0: hw::sound::detail::Serve(hw::sound::kRpcFrame, request.data(), static_cast<int>(request.size()), reply, 4); break;
    case 1:
    case 2: {
        // The request's bytes after the record also land at I/O-processor address 0x100000.
        if (request.size() > 64) {
            if (uint8_t* iop = hw::sif::IopMemory(0x100000, static_cast<unsigned>(request.size() - 64)))
                std::memcpy(iop, request.data() + 64, request.size() - 64);
        }
        const unsigned fno = (pick % 4 == 1 ? hw::sound::kRpcUpload : hw::sound::kRpcUploadEx) + static_cast<unsigned>(bank);
        hw::sound::detail::Serve(fno, request.data(), static_cast<int>(request.size() < 64 ? request.size() : 64), reply, 4);
        break;
    }
    default: hw::sound::detail::Serve(hw::sound::kRpcBankClear, request.data(), static_cast<int>(request.size()), reply, 64); break;
    }
    hw::ScheduleEvent(1000000, [] {});
    hw::Idle();
    hw::sound::MixUntilNow();
    return 0;
}
