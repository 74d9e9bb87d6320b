// Arbitrary crowd-bank user data through the decoder (CVFDecoder's records) into the crowd's load
// data, then every corner read and every edge's projection: corners beyond or before the count,
// counts that are no number and coincident corners must neither write outside the outline nor
// divide by zero.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Game/Arena/ArenaCrowdSound.h"
#include "System/Heap/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool once = (HeapInit(), true);
    (void)once;
    ACS_LoadData d;
    ArenaCrowdParse(static_cast<int>(size), reinterpret_cast<const char*>(data), &d);
    if (d.corners_read > d.num_corners || (d.corners_read > 0 && !d.corner)) std::abort();
    float sum = 0.0f;
    for (int i = 0; i < d.corners_read; ++i) {
        const MAv3& a = d.corner[i];
        const MAv3& b = d.corner[(i + 1) % d.corners_read];
        if (!std::isfinite(a[0]) || !std::isfinite(a[2])) std::abort();
        sum += ArenaCrowdGain(0.0f, a[0]) + b[2];
    }
    (void)sum;
    ArenaCrowdFreeLoadData(&d);
    return 0;
}
