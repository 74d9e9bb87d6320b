/*
 * Prints the state of a trailer clip's cars and rocket smoke trails on the current game frame.
 * Both loggers look the clip up by its id and print nothing when it is not found. RecordedClipTick
 * runs them, cars first, for the clip a live mission is recording, and keeps the last clip and
 * frame in two statics so that a frame is not logged twice.
 */
#include "ClipPoses.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Mission/AnimProp.h"
#include "Mission/Base.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Trailer.h"
#include "Sfx/SfxSmokeTrails.h"

namespace app {

void LogClipCarPoses(CMission* m, int clipId) {
    const _tagTRAILER_CLIP* clip = m->GetTrailerClip(clipId);
    if (!clip) return;
    _tagINPUT_STREAM* input = nullptr;
    for (int i = 0; m->EnumInputStreams(i, &input); ++i) {
        if (!m->ResolveInputStream(i) || !m->TrailerClipContainsActor(clip, input->uObjectKey[0], input->uObjectKey[1])) continue;
        const HOBJECT car = m->FindObjectFromKey(input->uObjectKey[0], input->uObjectKey[1]);
        if (!car) continue;
        const MAv3 at = GetObjectPosition(car);
        const MAm4 o = GetObjectOrientation(car);
        // Nine significant digits tell any two 32-bit floats apart, so a difference in the last
        // bit still shows.
        std::printf("trailer: clip %d car %u,%u pose at game frame %u: %.9g %.9g %.9g | %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                    clipId, static_cast<unsigned>(input->uObjectKey[0]), static_cast<unsigned>(input->uObjectKey[1]),
                    static_cast<unsigned>(CBase::GetGameFrame()), static_cast<double>(at.x()), static_cast<double>(at.y()),
                    static_cast<double>(at.z()), static_cast<double>(o[0][0]), static_cast<double>(o[0][1]),
                    static_cast<double>(o[0][2]), static_cast<double>(o[1][0]), static_cast<double>(o[1][1]),
                    static_cast<double>(o[1][2]), static_cast<double>(o[2][0]), static_cast<double>(o[2][1]),
                    static_cast<double>(o[2][2]));
    }
}

void LogClipSmokeTrails(CMission* m, int clipId) {
    const _tagTRAILER_CLIP* clip = m->GetTrailerClip(clipId);
    if (!clip) return;
    // The clip's actor numbers lie directly behind its header in memory, nActors of them.
    const s32* actors = reinterpret_cast<const s32*>(clip + 1);
    for (s32 k = 0; k < clip->nActors; ++k) {
        const HOBJECT h = m->ResolveInstance(actors[k]);
        _tagHANDLE* live = GetLiveHandle(h);
        // The class name is checked before the cast to AnimProp below, which has no check of its
        // own.
        if (!live || std::strcmp(GetClassName(h), "AnimProp") != 0) continue;
        const CSfxRocketSmokeTrail* trail = static_cast<AnimProp*>(live->pClass)->GetTrail();
        u32 key[2] = {0, 0};
        if (!trail || !trail->m_Smoke || !m->GetObjectKey(h, key)) continue;
        // The particles drawn this frame: those with more than their hiding frame left.
        const CParticlesEmitter& e = *trail->m_Smoke;
        unsigned shown = 0;
        Vector3_32 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
        for (u32 i = 0; i < static_cast<u32>(e.m_fParticlesMaximumNumber); ++i) {
            if (e.m_pParticlePool[i].uiLifeCounter < 2) continue;
            const Vector3_32 p = e.position(i);
            // The first shown particle sets both corners, so the box does not stretch to the
            // origin: x values 5 and 3 give 3 .. 5, not 0 .. 5. With none shown, the box prints as
            // zeros.
            if (shown++ == 0) lo = hi = p;
            lo = Vector3_32(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3_32(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        std::printf("trailer: clip %d smoke trail %u,%u at game frame %u: emitting %d, %u particles in %.6g %.6g %.6g .. "
                    "%.6g %.6g %.6g\n",
                    clipId, static_cast<unsigned>(key[0]), static_cast<unsigned>(key[1]),
                    static_cast<unsigned>(CBase::GetGameFrame()), static_cast<int>(e.m_bEmitterIsEmitting), shown,
                    static_cast<double>(lo.x), static_cast<double>(lo.y), static_cast<double>(lo.z),
                    static_cast<double>(hi.x), static_cast<double>(hi.y), static_cast<double>(hi.z));
    }
}

namespace {
int s_recording = -1; // the clip id being logged
u32 s_lastFrame = ~0u;
} // namespace

void RecordedClipTick() {
    CMission* m = CMission::GetInstance();
    const CTrailer& store = GetTrailerStore();
    const int clip = m->HasLoaded() && !m->IsTrailer() && store.IsRecording() ? store.GetTrailerClipID() : -1;
    const u32 frame = CBase::GetGameFrame();
    // A change of clip forgets the last frame: if clip 4 was logged at frame 120 and clip 5 is
    // current on a later tick of that frame, clip 5 is still logged.
    if (clip != s_recording) {
        s_recording = clip;
        s_lastFrame = ~0u;
    }
    // Several ticks can share a game frame; only the first of them logs the clip.
    if (clip < 0 || frame == s_lastFrame) return;
    s_lastFrame = frame;
    LogClipCarPoses(m, clip);
    LogClipSmokeTrails(m, clip);
}

} // namespace app
