// Motion databases: the load-time check, then every motion it accepts sampled, blended with the
// first accepted motion and decoded key by key.
#include <cstring>

#include "Animation/Motion.h"
#include "System/Heap/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (HeapInit(), true);
    (void)ready;
    if (size > (1u << 20) || size < 4) return 0;
    // The first four bytes pick the sampling time; the rest is the file.
    float t;
    std::memcpy(&t, data, 4);
    data += 4;
    size -= 4;
    void* block = HeapAllocate(static_cast<unsigned>(size + 16), 16);
    if (!block) return 0;
    if (size) std::memcpy(block, data, size);
    if (asCheckMotionDatabase(block, static_cast<unsigned>(size)) == AS_MOTION_OK) {
        auto* db = static_cast<s_ASMotionDatabaseHeader*>(block);
        static s_ASSkeleton skeleton;
        s_ASMotion* first = nullptr;
        for (unsigned i = 0; i < db->numberofMotions && i < 4096; ++i) {
            s_ASMotion* m = asGetMotion(db, i);
            if (!m) continue;
            if (!first) first = m;
            asApplyMotion(m, t, &skeleton);
            asBlendMotion(m, first, t, 0.5f, &skeleton);
            asBlendMotion(first, m, t, 0.25f, &skeleton);
            asNullMotion(m, &skeleton);
            (void)asGetMotionDistance(m, t);
            (void)asGetMotionVector(m, t * 100.0f);
            MAq q;
            MAv3 v;
            asGetMotionRotation(q, m, 0, 0);
            asGetMotionTranslation(v, m, m->nBones - 1, m->nKeyFrames - 1);
        }
    }
    HeapFree(block);
    return 0;
}
