// Routines 10 and 12: an environment-mapped model, without and with clipping. Record:
// instance-to-world (0-3), scale (4), the base TEX0 and the map's TEX0 (5), the pass's alpha
// (6, word 3), the camera position (7), normal-to-world (8-10), for 12 the near clipping plane
// (11), then the substance GIF packet (11, or 12). The model's own pass is drawn as routines 6
// and 8 draw it; then the map's pass over the same triangles (see the contract). The side
// planes of 12 are the frame's.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hw/gs.h"
#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

namespace {

using namespace vu;

// The substance's packet with the map's texture and alpha blending, sent on path 1.
void kickEnvMapPacket(uint32_t q, uint64_t envTex0) {
    static std::vector<hw::vu1::Quadword> s_packet;
    const uint32_t n = std::min(GifPacketQwords(q), hw::vu1::kDataQuadwords - (q & 1023));
    s_packet.assign(Qw(q), Qw(q) + n);
    for (uint32_t i = 1; i < n; ++i) {
        uint64_t data, reg;
        std::memcpy(&data, s_packet[i].u, 8);
        std::memcpy(&reg, s_packet[i].u + 2, 8);
        if ((reg & 0xFF) == hw::gs::TEX0_1) data = envTex0;
        else if ((reg & 0xFF) == hw::gs::PRIM) data |= 0x40;
        std::memcpy(s_packet[i].u, &data, 8);
    }
    hw::gif::Send(1, s_packet.data(), n);
}

// s, t from the camera-space reflection of the view vector about the normal.
void mapCoordinates(std::vector<DrawVertex>& v, const float* camera, const Vec4& normal) {
    const float* w2c = QwF(kWorldToCamera);
    for (DrawVertex& d : v) {
        Vec4 view{{d.world[0] - camera[0], d.world[1] - camera[1], d.world[2] - camera[2], 0.0f}};
        float l = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
        if (l > 0.0f)
            for (int i = 0; i < 3; ++i) view[i] /= l;
        const float k = 2.0f * (view[0] * normal[0] + view[1] * normal[1] + view[2] * normal[2]);
        Vec4 reflected{{view[0] - k * normal[0], view[1] - k * normal[1], view[2] - k * normal[2], 0.0f}};
        Vec4 c = Transform(w2c, reflected);
        d.s = 0.5f + 0.5f * c[0];
        d.t = 0.5f + 0.5f * c[1];
    }
}

void drawEnvMapped(uint32_t block, uint32_t top, bool clip) {
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const uint32_t gif = r + (clip ? 12 : 11);
    const float* instanceToWorld = QwF(r);
    ReadBatch(top, instanceToWorld, QwF(r + 4), s_vertices);
    LightGlobal(s_vertices, ModelUp(instanceToWorld), (Qw(block)->u[0] & kVuAlwaysLit) != 0);
    float planes[20];
    if (clip) {
        for (int i = 0; i < 4; ++i) planes[i] = QwF(r + 11)[i];
        for (int i = 4; i < 20; ++i) planes[i] = QwF(kClipPlanes)[i];
    }
    auto emit = [&] {
        s_out.Begin();
        if (clip) EmitClipped(s_vertices, planes, s_out);
        else EmitUnclipped(s_vertices, s_out);
        s_out.Send();
    };
    KickSubstance(gif);
    emit();

    const uint32_t* words = Qw(r + 5)->u;
    const uint64_t envTex0 = words[2] | uint64_t(words[3]) << 32;
    if (!envTex0) return;
    const float alpha = static_cast<float>(std::min(Qw(r + 6)->u[3], 128u));
    mapCoordinates(s_vertices, QwF(r + 7), ModelUp(QwF(r + 8)));
    for (DrawVertex& d : s_vertices) d.rgba[3] = alpha;
    kickEnvMapPacket(gif, envTex0);
    emit();
}

} // namespace

void vuRoutine10(uint32_t block, uint32_t top) { drawEnvMapped(block, top, false); }
void vuRoutine12(uint32_t block, uint32_t top) { drawEnvMapped(block, top, true); }
