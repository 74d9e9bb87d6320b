#include "ClipPoses.h"

#include <cstdio>

#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Trailer.h"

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
        std::printf("trailer: clip %d car %u,%u pose at game frame %u: %.9g %.9g %.9g | %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                    clipId, static_cast<unsigned>(input->uObjectKey[0]), static_cast<unsigned>(input->uObjectKey[1]),
                    static_cast<unsigned>(CBase::GetGameFrame()), static_cast<double>(at.x()), static_cast<double>(at.y()),
                    static_cast<double>(at.z()), static_cast<double>(o[0][0]), static_cast<double>(o[0][1]),
                    static_cast<double>(o[0][2]), static_cast<double>(o[1][0]), static_cast<double>(o[1][1]),
                    static_cast<double>(o[1][2]), static_cast<double>(o[2][0]), static_cast<double>(o[2][1]),
                    static_cast<double>(o[2][2]));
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
    if (clip != s_recording) {
        s_recording = clip;
        s_lastFrame = ~0u;
    }
    if (clip < 0 || frame == s_lastFrame) return;
    s_lastFrame = frame;
    LogClipCarPoses(m, clip);
}

} // namespace app
