#include "vu/Microcode.h"

#include <cstring>

#include "Renderer/HardwareSeam.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "vu/VuContract.h"

namespace {

uint32_t* Qw(uint32_t q) { return rhw::VuMemory() + 4 * (q & 1023); }

// Blocks waiting for geometry when a batch's drawing routine is not in this microcode yet.
uint32_t gs_uPendingBlocks = 0;

} // namespace

void vuGlobalPreprocessor() {
    // The frame's data is already in place at 0-47; kick the restore packet once per frame.
    rhw::GifKick(Qw(vu::kRestoreData), 16);
}

void vuRoutine0(uint32_t block) {
    uint32_t size = Qw(block)[3];
    if (size > 3) rhw::GifKick(Qw(block + 3), size - 3);
}

void vuRoutine22(uint32_t block) {
    const uint32_t* header = Qw(block);
    uint32_t dest = header[1], size = header[3];
    uint32_t n = Qw(block + 1)[0];
    if (n + 2 > size || dest + n > vu::kRestoreData) {
        hw::trace::Record("vu: bad context block");
        return;
    }
    std::memmove(Qw(dest), Qw(block + 2), 16 * n);
    if (size > n + 2) rhw::GifKick(Qw(block + 2 + n), size - n - 2);
    // A restore also puts back the drawing state that a switch may have changed.
    if (dest == 0 && n == vu::kContextRestorerQwords) rhw::GifKick(Qw(vu::kRestoreData), 16);
}

void vuTransformPreprocessor(uint32_t itops) {
    uint32_t block = vu::kInstanceData;
    for (uint32_t i = 0; i < itops && block < vu::kInstanceData + vu::kMaxInstanceQwords; ++i) {
        const uint32_t* header = Qw(block);
        uint32_t routine = header[0] & vu::kVuRoutineMask, size = header[3];
        if (size == 0) break;
        switch (routine) {
        case 0: vuRoutine0(block); break;
        case 22: vuRoutine22(block); break;
        default: ++gs_uPendingBlocks; break; // drawn by routines that come with the models
        }
        block += size;
    }
}

void vuCall(uint32_t address, uint32_t itops, uint32_t) {
    if (address == vu::kGlobalPreprocessor) vuGlobalPreprocessor();
    else if (address == vu::kTransformPreprocessor) vuTransformPreprocessor(itops);
}

const void* vuCodeImage() {
    static uint8_t* image = nullptr;
    if (image) return image;
    image = static_cast<uint8_t*>(hw::StaticAlloc(16 * (kVuCodeImageQwords + 2), 16, "VU1 code"));
    uint32_t* w = reinterpret_cast<uint32_t*>(image);
    w[0] = kVuCodeImageQwords | 1u << 28; // CNT
    uint32_t* p = w + 4;
    uint32_t dwordsLeft = vu::kCodeBytes / 8, address = 0;
    while (dwordsLeft) {
        uint32_t n = dwordsLeft > 256 ? 256 : dwordsLeft;
        *p++ = 0;                                                           // NOP: keeps the data 64-bit aligned
        *p++ = 0x4A000000u | (n == 256 ? 0 : n) << 16 | (address / 8); // MPG
        // The code words: the routines live in C++, so the image carries only their names.
        std::memset(p, 0, 8 * n);
        p += 2 * n;
        address += 8 * n;
        dwordsLeft -= n;
    }
    uint32_t* ret = w + 4 * (kVuCodeImageQwords + 1);
    ret[0] = 6u << 28; // RET
    return image;
}
