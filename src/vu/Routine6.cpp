// Routine 6: a normal model without clipping. Record: instance-to-world (0-3), scale (4), the
// substance GIF packet (5).
#include <vector>

#include "vu/Microcode.h"
#include "vu/VuContract.h"
#include "vu/VuDraw.h"

void vuRoutine6(uint32_t block, uint32_t top) {
    using namespace vu;
    static std::vector<DrawVertex> s_vertices;
    static StripEmitter s_out;
    const uint32_t r = Record(block);
    const float* instanceToWorld = QwF(r);
    ReadBatch(top, instanceToWorld, QwF(r + 4), s_vertices);
    LightGlobal(s_vertices, ModelUp(instanceToWorld), (Qw(block)->u[0] & kVuAlwaysLit) != 0);
    KickSubstance(r + 5);
    s_out.Begin();
    EmitUnclipped(s_vertices, s_out);
    s_out.Send();
}
