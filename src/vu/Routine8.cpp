// Routine 8: a normal model with clipping. Record: instance-to-world (0-3), scale (4), the
// clipping planes near, left, right, top, bottom in the world (5-9), the substance GIF packet
// (10), then (for damaged models) the damage pass's packet of the same size. The damage pass
// draws the same triangles again with that packet (alpha blending on) at the vertex alpha
// 128 x the damage amount, which the scale's w carries: the damaged texture shows through in
// proportion to the damage.
#include <algorithm>
#include <vector>

#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

void vuRoutine8(uint32_t block, uint32_t top) {
    using namespace vu;
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const float* instanceToWorld = QwF(r);
    ReadBatch(top, instanceToWorld, QwF(r + 4), s_vertices);
    LightGlobal(s_vertices, ModelUp(instanceToWorld), (Qw(block)->u[0] & kVuAlwaysLit) != 0);
    KickSubstance(r + 10);
    s_out.Begin();
    EmitClipped(s_vertices, QwF(r + 5), s_out);
    s_out.Send();

    const uint32_t packet = GifPacketQwords(r + 10), size = Qw(block)->u[3];
    if (size < 11 + 2 * packet) return; // no damage pass
    const float alpha = std::clamp(QwF(r + 4)[3], 0.0f, 1.0f) * 128.0f;
    for (DrawVertex& v : s_vertices) v.rgba[3] = alpha;
    KickSubstance(r + 10 + packet);
    s_out.Begin();
    EmitClipped(s_vertices, QwF(r + 5), s_out);
    s_out.Send();
}
