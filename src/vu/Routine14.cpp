// Routine 14: a lit model (three lights of its own and an ambient, all in 0-128 units), always
// clipped. Record: light colours (0-2), ambient (3), light directions in the world (4-6),
// instance-to-world (8-11), scale (12), the near clipping plane (13), the substance GIF packet
// (14). The side planes are the frame's.
#include <algorithm>
#include <vector>

#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

namespace {

void lightThree(std::vector<vu::DrawVertex>& v, uint32_t r, const vu::Vec4& n) {
    using namespace vu;
    const float* ambient = QwF(r + 3);
    float factor[3] = {ambient[0], ambient[1], ambient[2]};
    float level = 0.0f;
    for (uint32_t i = 0; i < 3; ++i) {
        const float* d = QwF(r + 4 + i);
        const float* c = QwF(r + i);
        float l = std::max(0.0f, d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
        level += l;
        for (int k = 0; k < 3; ++k) factor[k] += l * c[k];
    }
    const float alpha = std::min(127.0f, static_cast<float>(0x61 + static_cast<int>(std::min(level, 1.0f) * 30.0f)));
    for (DrawVertex& d : v) {
        for (int k = 0; k < 3; ++k) d.rgba[k] = std::min(255.0f, d.rgba[k] * factor[k] / 128.0f);
        d.rgba[3] = alpha;
    }
}

} // namespace

void vuRoutine14(uint32_t block, uint32_t top) {
    using namespace vu;
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const float* instanceToWorld = QwF(r + 8);
    ReadBatch(top, instanceToWorld, QwF(r + 12), s_vertices);
    if (!(Qw(block)->u[0] & kVuAlwaysLit)) lightThree(s_vertices, r, ModelUp(instanceToWorld));
    float planes[20];
    for (int i = 0; i < 4; ++i) planes[i] = QwF(r + 13)[i];
    for (int i = 4; i < 20; ++i) planes[i] = QwF(kClipPlanes)[i];
    KickSubstance(r + 14);
    s_out.Begin();
    EmitClipped(s_vertices, planes, s_out);
    s_out.Send();
}
