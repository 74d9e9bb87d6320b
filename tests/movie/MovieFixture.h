// The virtual console as the movie decoder and display need it: main memory, the game heap, the
// clock, DMA, the image processing unit and the GS, all at power-on; and a movie display that
// records the macroblocks the decoder hands it.
#pragma once

#include "MovieTestUtil.h"

#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/ipu.h"
#include "hw/memory.h"
#include "sce/kernel.h"
#include "xavstr/ee/GSDisp.h"
#include "xavstr/ee/IPUDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace movietest {

class MovieHardware : public ::testing::Test {
protected:
    void SetUp() override {
        hw::ResetClock();
        hw::kernel::Reset();
        hw::ResetMainMemory();
        HeapInit();
        hw::dmac::Reset();
        hw::gs::Reset();
    }

    // Bytes in main memory (the DMA channels read only there).
    static char* Guest(const std::vector<uint8_t>& bytes) {
        char* p = static_cast<char*>(HeapAllocate(unsigned(bytes.size() + 16), 16));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
    static sceIpuRGB32* MacroblockBuffer() { return static_cast<sceIpuRGB32*>(HeapAllocateZeroed(1024, 64)); }
};

// Every macroblock the decoder passes on: where, whether last, and its centre pixel.
class RecordingDisplay : public GSDisp {
public:
    explicit RecordingDisplay(int mode) : GSDisp(mode) {}
    struct Call {
        int x, y, last;
        uint8_t centre[4];
    };
    void send_mb(sceIpuRGB32* mb, int x, int y, int last) override {
        Call c{x, y, last, {}};
        std::memcpy(c.centre, &mb->c[(8 * 16 + 8) * 4], 4);
        calls.push_back(c);
    }
    std::vector<Call> calls;
};

} // namespace movietest
