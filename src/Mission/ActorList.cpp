/*
 * Reads a counted list of actor indexes into one heap block: n handle slots, then the n indexes.
 * Resolving therefore needs no second allocation, and one free releases both halves. The count
 * returned by the read must reach the resolve unchanged, because it also locates the indexes.
 */
#include "Mission/ActorList.h"

#include <cstdio>
#include <cstring>

#include "Mission/Mission.h"
#include "System/Heap/Heap.h"

int ActorListRead(const u8* pData, EActorListOverrun eOverrun, const char* pszWho, HOBJECT** ppTargets) {
    *ppTargets = nullptr;
    if (!pData) return 0;
    u32 uSize = 0;
    s32 n = 0;
    std::memcpy(&uSize, pData - 4, 4);
    if (uSize >= 4) std::memcpy(&n, pData, 4);
    // The size includes the count word itself: 20 bytes leave room for (20 - 4) / 4 = 4 indexes.
    const s32 fits = uSize >= 4 ? static_cast<s32>((uSize - 4) / 4) : 0;
    if (n > fits) {
        if (eOverrun == ACTORLIST_REFUSE) {
            std::printf("%s: a list of %d actors in %u bytes is refused\n", pszWho, n, uSize);
            return 0;
        }
        n = fits;
    }
    if (n < 1) return 0;
    // Three entries with 8-byte handles take 36 bytes.
    const unsigned uBytes = static_cast<unsigned>(n) * (sizeof(HOBJECT) + 4);
    auto* pTargets = static_cast<HOBJECT*>(HeapAllocate(uBytes, 16, __LINE__, "Unspecified"));
    if (!pTargets) return 0;
    std::memset(pTargets, 0, sizeof(HOBJECT) * static_cast<unsigned>(n));
    std::memcpy(pTargets + n, pData + 4, 4 * static_cast<unsigned>(n));
    *ppTargets = pTargets;
    return n;
}

void ActorListResolve(HOBJECT* pTargets, int nTargets) {
    CMission* pMission = CMission::GetInstance();
    for (int i = 0; i < nTargets; ++i) {
        s32 index;
        std::memcpy(&index, reinterpret_cast<const u8*>(pTargets + nTargets) + 4 * i, 4);
        pTargets[i] = pMission->ResolveInstance(index);
    }
}

void ActorListFree(HOBJECT*& pTargets, int& nTargets) {
    HeapFree(pTargets);
    pTargets = nullptr;
    nTargets = 0;
}
