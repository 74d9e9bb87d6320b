// Routine 18: particles (Pps2), one screen-space sprite each. Record: the size limits maxX and
// maxY (words 0 and 1 of the first quadword; 0x7FFFFFFF = none), a spare quadword, then the
// substance GIF packet (2). Particle i of the batch at TOPS: centre (3 floats) at +1+4i, size
// (fixed width and height in 1/16 world unit, then scaling width and height in 1/4096 world
// unit; a sprite is the sum of the two) at +2+4i, texture coordinates (u0, v0, u1, v1 in 1/16
// texel) at +3+4i, colour at +4+4i.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hw/gs.h"
#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

namespace {

// A batch never holds more particles than one geometry buffer can carry.
constexpr uint32_t kMaxParticles = 25;

uint64_t Xyz2(float x, float y, float z) {
    auto fix = [](float f, float hi) { return static_cast<uint64_t>(std::clamp(f, 0.0f, hi)); };
    return fix(x * 16.0f, 65535.0f) | fix(y * 16.0f, 65535.0f) << 16 | fix(z, 16777215.0f) << 32;
}

} // namespace

void vuRoutine18(uint32_t block, uint32_t top) {
    using namespace vu;
    const uint32_t r = Record(block);
    const uint32_t maxX = Qw(r)->u[0], maxY = Qw(r)->u[1];
    const float* w2c = QwF(kWorldToCamera);
    const float* c2s = QwF(kCameraToScreen);
    const float* nearPlane = QwF(kClipPlanes); // in the world
    const uint32_t k = std::min(Qw(top)->u[0], kMaxParticles);
    static std::vector<uint64_t> s_packet;
    s_packet.assign(4, 0);
    uint32_t sprites = 0;
    for (uint32_t i = 0; i < k; ++i) {
        const float* c = QwF(top + 1 + 4 * i);
        const uint32_t* size = Qw(top + 2 + 4 * i)->u;
        const uint32_t* uv = Qw(top + 3 + 4 * i)->u;
        const uint32_t* rgba = Qw(top + 4 + 4 * i)->u;
        Vec4 cam = Transform(w2c, Vec4{{c[0], c[1], c[2], 1.0f}});
        // Behind the near plane: dropped whole.
        if (!(nearPlane[0] * c[0] + nearPlane[1] * c[1] + nearPlane[2] * c[2] + nearPlane[3] > 0.0f) || !(cam[2] > 0.0f))
            continue;
        Vec4 h = Transform(c2s, cam);
        const float q = 1.0f / h[3];
        const float sx = h[0] * q, sy = h[1] * q, sz = h[2] * q;
        const float worldW = static_cast<float>(size[0] & 0xFFFF) / 16.0f + static_cast<float>(size[2] & 0xFFFF) / 4096.0f;
        const float worldH = static_cast<float>(size[1] & 0xFFFF) / 16.0f + static_cast<float>(size[3] & 0xFFFF) / 4096.0f;
        const float halfW = 0.5f * worldW * std::fabs(c2s[0]) / cam[2];
        const float halfH = 0.5f * worldH * std::fabs(c2s[5]) / cam[2];
        if (2.0f * halfW > static_cast<float>(maxX) || 2.0f * halfH > static_cast<float>(maxY)) continue;
        const uint64_t colour = (rgba[0] & 0xFF) | (rgba[1] & 0xFF) << 8 | (rgba[2] & 0xFF) << 16 |
                                static_cast<uint64_t>(rgba[3] & 0xFF) << 24;
        const uint64_t regs[5][2] = {
            {colour | 0x3F800000ull << 32, 0x01},
            {(uv[0] & 0xFFFF) | static_cast<uint64_t>(uv[1] & 0xFFFF) << 16, 0x03},
            {Xyz2(sx - halfW, sy - halfH, sz), 0x05},
            {(uv[2] & 0xFFFF) | static_cast<uint64_t>(uv[3] & 0xFFFF) << 16, 0x03},
            {Xyz2(sx + halfW, sy + halfH, sz), 0x05},
        };
        for (const auto& reg : regs) {
            s_packet.push_back(reg[0]);
            s_packet.push_back(reg[1]);
        }
        ++sprites;
    }
    KickSubstance(r + 2);
    if (!sprites) return;
    // PRIM first (a textured sprite with UV coordinates, blended as the substance says), then
    // five A+D writes per sprite.
    s_packet[0] = (5ull * sprites + 1) | 1ull << 15 | 1ull << 60;
    s_packet[1] = 0xE;
    s_packet[2] = 6 | 0x10 | 0x40 | 0x100;
    s_packet[3] = 0x00;
    hw::gif::Send(1, s_packet.data(), static_cast<uint32_t>(s_packet.size() / 2));
}
