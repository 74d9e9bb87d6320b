// Routine 24: a morphing model without clipping. Record: instance-to-world (0-3), scale (4),
// morph and 1 - morph (5), the substance GIF packet (6). Each batch carries two position sets.
#include <vector>

#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

void vuRoutine24(uint32_t block, uint32_t top) {
    using namespace vu;
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const float* instanceToWorld = QwF(r);
    SetMorph(QwF(r + 5)[0]);
    ReadBatch(top, instanceToWorld, QwF(r + 4), s_vertices);
    LightGlobal(s_vertices, ModelUp(instanceToWorld), (Qw(block)->u[0] & kVuAlwaysLit) != 0);
    KickSubstance(r + 6);
    s_out.Begin();
    EmitUnclipped(s_vertices, s_out);
    s_out.Send();
}
