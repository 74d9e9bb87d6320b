#include "Actors/CarAIData.h"

#include <cmath>
#include <cstring>

BOOL CarAICheckBlock(const u8* pData, u64 uSize, const char** ppszWhy) {
    const char* why = nullptr;
    CarAIInfo head{};
    if (!pData || uSize < sizeof head) {
        why = "an AI path's data is shorter than its 16-byte head";
    } else {
        std::memcpy(&head, pData, sizeof head);
        if (head.nVertices < 1 || head.nVertices % 3 != 1)
            why = "an AI path's vertex count is not 3K + 1";
        else if (head.nWaypoints < 0)
            why = "an AI path's waypoint count is negative";
        else if (16 + 16 * static_cast<u64>(head.nVertices) + 8 * static_cast<u64>(head.nWaypoints) > uSize)
            why = "an AI path's vertices or waypoints run past its data";
    }
    if (!why) {
        const s32 K = (head.nVertices - 1) / 3;
        const u8* pWay = pData + 16 + 16 * static_cast<u64>(head.nVertices);
        s32 last = 0;
        for (s32 i = 0; i < head.nWaypoints && !why; ++i) {
            AIWayData w;
            std::memcpy(&w, pWay + 8 * static_cast<u64>(i), sizeof w);
            if (w.iKnot < 0 || w.iKnot > K)
                why = "an AI path's waypoint knot lies outside its route";
            else if (w.iKnot < last)
                why = "an AI path's waypoint knots run backwards";
            else if (!std::isfinite(w.time))
                why = "an AI path's waypoint time is not a number";
            last = w.iKnot;
        }
    }
    if (ppszWhy) *ppszWhy = why ? why : "";
    return why ? 0 : 1;
}

CarAIData::CarAIData(const CarAIInfo* pInfo, HOBJECT hParent)
    : m_hParent(hParent), m_pAIInfo(pInfo), m_pVertices(reinterpret_cast<const AIVert*>(pInfo + 1)),
      m_pWaypoints(reinterpret_cast<const AIWayData*>(m_pVertices + pInfo->nVertices)) {}

HOBJECT CarAIData::GetWaypointHandle() const {
    return reinterpret_cast<HOBJECT>(::SendMessage(m_hParent, MSG_QUERYWAYPOINT));
}
