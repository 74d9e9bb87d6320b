// Vertex access into the raw batches of the models the effects rewrite in place: the blob
// shadows and skid marks (HiGps2: float positions carrying 8421376.0, i.e. 2^23 + 32768, so
// that their integer part lands in the mantissa exactly as the quantised formats' does) and the
// water surface (Gps2: unsigned 16-bit positions biased by 32768). Vertex i is entry i mod 42 of
// batch i div 42 of the model's first buffer; every model here is made of full batches of 42.
#pragma once

#include <cstring>

#include "Renderer/Geometry.h"
#include "Renderer/ModifiableModel.h"
#include "system/Types.h"

namespace sfxv {

constexpr u32 kBatchEntries = 42;
constexpr float kHiGps2Bias = 8421376.0f;

// The raw batch holding vertex i, or null when the model has no such batch.
inline unsigned char* Batch(const ModifiableModel* m, u32 i) {
    if (!m || m->numBuffers_m == 0) return nullptr;
    const ModifiableGeometry* g = m->buffer_m[0]->geometry_m;
    const u32 b = i / kBatchEntries;
    return g && b < g->numBatches_m ? g->batch_m[b]->batch_m : nullptr;
}

// HiGps2 (format 4), k entries per batch: positions from byte 16, the normal bytes with the ADC
// byte from 44 + 12k, texture coordinates from 68 + 16k.
struct HiGps2 {
    static unsigned char* Position(unsigned char* b, u32 e) { return b + 16 + 12 * e; }
    static unsigned char* Normal(unsigned char* b, u32 e) { return b + 44 + 12 * b[4] + 4 * e; }
    static unsigned char* St(unsigned char* b, u32 e) { return b + 68 + 16 * b[4] + 4 * e; }
};

// Gps2 (format 0), k entries per batch: positions from byte 40 (6 bytes each, the run padded to
// 4 bytes), then the normal bytes with the ADC byte, then texture coordinates.
struct Gps2 {
    static u32 Up4(u32 n) { return (n + 3) & ~3u; }
    static unsigned char* Position(unsigned char* b, u32 e) { return b + 40 + 6 * e; }
    static unsigned char* Normal(unsigned char* b, u32 e) { return b + 44 + Up4(6 * b[4]) + 4 * e; }
    static unsigned char* St(unsigned char* b, u32 e) { return b + 68 + Up4(6 * b[4]) + 4 * b[4] + 4 * e; }
};

inline void PutFloats(unsigned char* p, float x, float y, float z) {
    const float v[3] = {x + kHiGps2Bias, y + kHiGps2Bias, z + kHiGps2Bias};
    std::memcpy(p, v, sizeof v);
}
inline void GetFloats(const unsigned char* p, float* out) {
    std::memcpy(out, p, 12);
    for (int c = 0; c < 3; ++c) out[c] -= kHiGps2Bias;
}
inline void PutU16(unsigned char* p, u16 a, u16 b) {
    const u16 v[2] = {a, b};
    std::memcpy(p, v, sizeof v);
}
inline u16 GetU16(const unsigned char* p, int k) {
    u16 v;
    std::memcpy(&v, p + 2 * k, 2);
    return v;
}

// The three bytes before the ADC byte. The console's microcode read them as the vertex normal
// (128 = 0, 255 = +1, so 128, 255, 128 is straight up); this renderer's lit routines read them as
// the vertex colour that the picture is multiplied by (128 = as it is) and take the normal from
// the model's up axis. The marks are flat on the ground, so the neutral colour loses nothing.
constexpr u8 kNeutral[3] = {128, 128, 128};

// The ADC byte: 128 when no triangle ends at the vertex.
constexpr u8 kAdcSet = 128, kAdcClear = 0;

} // namespace sfxv
