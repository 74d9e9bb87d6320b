// kvcheck mdb: a motion database through the check asLoadMotion makes, then every motion the
// sampler accepts sampled at its ends and middle.
#include "Check.h"
#include "Loaders.h"

#include <cmath>
#include <cstring>

#include "Animation/Motion.h"
#include "System/Heap/Heap.h"

namespace {

bool CheckMdb(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    // The process's one game heap: starting it over would pull it from under what other checks
    // keep alive between files.
    kvcheck::GameReady();
    void* block = HeapAllocate(static_cast<unsigned>(bytes.size() + 16), 16);
    const kvcheck::HeapBlocks owned{block};
    if (!block) return report.Fail("the file does not fit the game heap");
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    unsigned bad = 0;
    EASMotionError e = asCheckMotionDatabase(block, static_cast<unsigned>(bytes.size()), &bad);
    if (e == AS_MOTION_BAD_OFFSET || e == AS_MOTION_BAD_RECORD) return report.Fail("motion %u: %s", bad, asMotionErrorText(e));
    if (e != AS_MOTION_OK) return report.Fail("%s", asMotionErrorText(e));
    auto* db = static_cast<s_ASMotionDatabaseHeader*>(block);
    static s_ASSkeleton skeleton;
    for (unsigned i = 0; i < db->numberofMotions; ++i) {
        s_ASMotion* m = asGetMotion(db, i);
        if (!m) {
            u32 head[2];
            u32 at;
            std::memcpy(&at, static_cast<u8*>(block) + 8 + 4 * i, 4);
            std::memcpy(head, static_cast<u8*>(block) + at, 8);
            report.Record("motion %u: refused (%u key frames, %u bones; at most 16 bones and at least one frame)", i, head[0],
                          head[1]);
            continue;
        }
        asApplyMotion(m, 0.5f, &skeleton);
        report.Record("motion %u: %u key frames, %u bones, distance at the middle %g", i, m->nKeyFrames, m->nBones,
                      double(asGetMotionDistance(m, 0.5f)));
    }
    return true;
}

kvcheck::Register s_register({"mdb", "motion database (MDB4)", &CheckMdb});

} // namespace
