// A camera path and a waypoint chain built from the input: a head (flags, times, knots), up to 31
// waypoint records whose links may form any graph (cycles included), then the path block. The
// block goes through the check the mission applies at load; a block that passes is queried over
// time: no query may read outside the block or walk the chain for ever.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Actors/CameraPath.h"
#include "System/Heap/Heap.h"
#include "System/System.h"

namespace {

template <class T>
T Take(const uint8_t*& p, const uint8_t* end) {
    T v{};
    if (end - p >= static_cast<ptrdiff_t>(sizeof v)) {
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
    } else {
        p = end;
    }
    return v;
}

HOBJECT Create(const char* name, void* context) {
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.iGeometry = -1;
    cs.pContext = context;
    return g_pSystem->CreateActor(name, &cs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (HeapInit(), true);
    (void)ready;
    if (size > (1u << 16)) return 0;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const uint8_t flags = Take<uint8_t>(p, end);
    const float total = Take<float>(p, end);
    const float firstTime = Take<float>(p, end);
    const int32_t firstKnot = Take<int32_t>(p, end);
    struct Rec {
        int32_t knot, next;
        float pause, time;
        int32_t link;
    };
    std::vector<Rec> recs(flags >> 3);
    for (Rec& r : recs) r = Take<Rec>(p, end);
    // The path block: an exact-size copy, so a read past it shows.
    std::vector<uint8_t> block(p, end);
    if (!CameraPathCheckBlock(block.data(), block.size(), nullptr)) return 0;

    const HOBJECT hPath = Create("CCameraPath", block.data());
    std::vector<HOBJECT> waypoints;
    for (size_t i = 0; i < recs.size(); ++i) waypoints.push_back(Create("CCameraWaypoint", nullptr));
    auto* path = static_cast<CCameraPath*>(__GetClassPointer(hPath));
    if (path) {
        path->m_bLoopPath = flags & 1;
        path->m_fTotalPathTime = total;
        path->m_fFirstWaypointTime = firstTime;
        path->m_iFirstWaypointKnot = firstKnot;
        path->m_hFirstWaypoint = waypoints.empty() || !(flags & 2) ? nullptr : waypoints[0];
        path->m_hNotify = (flags & 4) && !waypoints.empty() ? waypoints.back() : nullptr;
    }
    for (size_t i = 0; i < recs.size(); ++i) {
        auto* w = static_cast<CCameraWaypoint*>(__GetClassPointer(waypoints[i]));
        if (!w) continue;
        w->m_iKnotIndex = recs[i].knot;
        w->m_iNextKnotIndex = recs[i].next;
        w->m_fPauseTime = recs[i].pause;
        w->m_fTime = recs[i].time;
        w->m_hNextWaypoint = recs[i].link < 0 ? nullptr : waypoints[static_cast<uint32_t>(recs[i].link) % recs.size()];
    }
    const float times[] = {0.0f, 0.01f, 1.0f, 2.5f, firstTime, total, total * 0.5f, total * 1.5f, 1e6f, -3.0f, NAN};
    for (float t : times) {
        _tagQUERYPOS q{MAv3(0, 0, 0), t, nullptr};
        SendMessage(hPath, MSG_QUERYPOSITION, &q, 0);
    }
    for (auto it = waypoints.rbegin(); it != waypoints.rend(); ++it) g_pSystem->DeleteObject(*it);
    g_pSystem->DeleteObject(hPath);
    return 0;
}
