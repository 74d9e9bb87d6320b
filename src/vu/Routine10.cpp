// Routines 10 and 12: an environment-mapped model, without and with clipping. Record:
// instance-to-world (0-3), scale (4), the camera position (7), normal-to-world (8-10), for 12
// the near clipping plane (11), then the substance GIF packet (11, or 12). The model's own
// pass is drawn as routines 6 and 8 draw it; the side planes of 12 are the frame's.
#include <vector>

#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

namespace {

void drawEnvMapped(uint32_t block, uint32_t top, bool clip) {
    using namespace vu;
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const float* instanceToWorld = QwF(r);
    ReadBatch(top, instanceToWorld, QwF(r + 4), s_vertices);
    LightGlobal(s_vertices, ModelUp(instanceToWorld), (Qw(block)->u[0] & kVuAlwaysLit) != 0);
    KickSubstance(r + (clip ? 12 : 11));
    s_out.Begin();
    if (clip) {
        float planes[20];
        for (int i = 0; i < 4; ++i) planes[i] = QwF(r + 11)[i];
        for (int i = 4; i < 20; ++i) planes[i] = QwF(kClipPlanes)[i];
        EmitClipped(s_vertices, planes, s_out);
    } else {
        EmitUnclipped(s_vertices, s_out);
    }
    s_out.Send();
}

} // namespace

void vuRoutine10(uint32_t block, uint32_t top) { drawEnvMapped(block, top, false); }
void vuRoutine12(uint32_t block, uint32_t top) { drawEnvMapped(block, top, true); }
