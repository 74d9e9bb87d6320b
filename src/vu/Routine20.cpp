// Routine 20: shadow volumes (ShadowGps2). Record: translate (0), camera position (1), two
// spare quadwords, scale (4), the clipping planes near, left, right, top, bottom in the world
// (5-9), the shadow instance GIF packet (10). The volume is stored in the world already, so
// there is no instance matrix: p = (q - 32768 - translate) x scale.
#include <cstddef>
#include <vector>

#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

namespace {

constexpr uint32_t kRowZ = 0x4B000000u, kRowW = 0x4B007F82u;

} // namespace

void vuRoutine20(uint32_t block, uint32_t top) {
    using namespace vu;
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const float* translate = QwF(r);
    const float* camera = QwF(r + 1);
    const float* scale = QwF(r + 4);
    const uint32_t k = BatchVertexCount(top);
    s_vertices.resize(k);
    for (uint32_t i = 0; i < k; ++i) {
        DrawVertex& v = s_vertices[i];
        const hw::vu1::Quadword* p = Qw(top + 1 + 3 * i);
        const float q[3] = {static_cast<float>(p->u[0]), static_cast<float>(p->u[1]), p->f[2] - 8388608.0f};
        for (int c = 0; c < 3; ++c) v.world[c] = (q[c] - 32768.0f - translate[c]) * scale[c];
        v.world[3] = 1.0f;
        // The second stream still carries the offset-mode row: take it off before reading.
        const uint32_t* n = Qw(top + 2 + 3 * i)->u;
        const float normal[3] = {static_cast<float>(n[0] & 0xFFFF) - 32768.0f, static_cast<float>(n[1] & 0xFFFF) - 32768.0f,
                                 static_cast<float>((n[2] - kRowZ) & 0xFFFF) - 32768.0f};
        v.noKick = (((n[3] - kRowW) & 0xFFFF) & 0x80) != 0;
        // A face seen from outside the volume takes one off the count, a face seen from inside
        // adds one: only faces behind the visible surface pass the depth test, so the count
        // ends at 1 exactly where that surface lies inside a volume.
        float facing = 0.0f;
        for (int c = 0; c < 3; ++c) facing += normal[c] * (camera[c] - v.world[c]);
        v.rgba[0] = facing > 0.0f ? 255.0f : 1.0f;
        v.rgba[1] = v.rgba[2] = v.rgba[3] = 0.0f;
        v.s = v.t = 0.0f;
    }
    KickSubstance(r + 10);
    s_out.Begin();
    s_out.SetInvertDepth(true);
    const float* planes = QwF(r + 5);
    for (std::size_t j = 2; j < s_vertices.size(); ++j) {
        if (s_vertices[j].noKick) continue;
        const DrawVertex tri[3] = {s_vertices[j - 2], s_vertices[j - 1], s_vertices[j]};
        ClipTriangle(tri, planes, s_out);
    }
    s_out.Send();
}
