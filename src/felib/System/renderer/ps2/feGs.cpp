#include "felib/System/renderer/ps2/feGs.h"

#include <cstring>

namespace {
FeGsRecord s_record;
// Where the double-buffer set-up puts a 640-wide picture on a PAL or NTSC screen (DX in VCK
// units, DY in lines), with the magnification and size fields of a 640 x 256 field picture.
constexpr u64 kPalDisplay = 652 | (36ull << 12) | (3ull << 23) | (2559ull << 32) | (255ull << 44);
constexpr u64 kNtscDisplay = 636 | (25ull << 12) | (3ull << 23) | (2559ull << 32) | (223ull << 44);
} // namespace

FeGsRecord& feGsRecord() { return s_record; }
void feGsResetRecord() { s_record = FeGsRecord{}; }

void feGsReset(bool pal) {
    ++s_record.resets;
    s_record.pal = pal;
}

u64 feGsSetDefDBuff(int width, int height) {
    s_record.width = width;
    s_record.height = height;
    u64 d = s_record.pal ? kPalDisplay : kNtscDisplay;
    s_record.display[0] = s_record.display[1] = d;
    return d;
}

void feGsSetDisplay(int buffer, u64 display) { s_record.display[buffer & 1] = display; }
int feGsField() { return s_record.swaps & 1; }
void feGsSwapDBuff(int) { ++s_record.swaps; }
void feGsWaitVSync() { ++s_record.vsyncs; }

void feDmaSendVif1(const void* packet, unsigned bytes) {
    const u8* p = static_cast<const u8*>(packet);
    s_record.packets.emplace_back(p, p + bytes);
    // Only the latest frames matter to a reader; keep the record from growing without end.
    if (s_record.packets.size() > 8) s_record.packets.erase(s_record.packets.begin());
}

void feGsSyncPath() {}
