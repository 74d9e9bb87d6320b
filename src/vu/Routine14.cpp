// Routine 14: a lit model (three lights of its own and an ambient, all in 0-128 units), always
// clipped. Record: light colours (0-2), ambient (3), light directions in the world (4-6),
// instance-to-world (8-11), scale (12), the near clipping plane (13), the substance GIF packet
// (14). The side planes are the frame's.
#include <vector>

#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

void vuRoutine14(uint32_t block, uint32_t top) {
    using namespace vu;
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const float* instanceToWorld = QwF(r + 8);
    ReadBatch(top, instanceToWorld, QwF(r + 12), s_vertices);
    if (!(Qw(block)->u[0] & kVuAlwaysLit)) LightThree(s_vertices, r, ModelUp(instanceToWorld));
    float planes[20];
    for (int i = 0; i < 4; ++i) planes[i] = QwF(r + 13)[i];
    for (int i = 4; i < 20; ++i) planes[i] = QwF(kClipPlanes)[i];
    KickSubstance(r + 14);
    s_out.Begin();
    EmitClipped(s_vertices, planes, s_out);
    s_out.Send();
}
