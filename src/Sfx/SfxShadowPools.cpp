/*
 * Manages the lifetime of the pools behind the global pointers and draws them, passing over a pool
 * that is null.
 */
#include "Sfx/SfxShadowPools.h"

#include "Sfx/SfxDriver.h"
#include "Sfx/SfxPedShadow.h"

namespace {

constexpr int kPoolSize = 50;

} // namespace

void SfxCreateShadowPools(bool bForgetOld) {
    // With the pointers nulled first, the copy below finds no car pool, reserved stays all zero
    // and the deletes do nothing.
    if (bForgetOld) gSfxPedShadow[0] = gSfxPedShadow[1] = gSfxCarShadow = nullptr;
    s32 reserved[kPoolSize] = {};
    // The reservations have to be copied out before the delete destroys the old car pool that
    // holds them.
    if (gSfxCarShadow)
        for (int i = 0; i < kPoolSize && i < gSfxCarShadow->maxNumberShadows; ++i)
            reserved[i] = gSfxCarShadow->allocatedIndices[i];
    SfxDeleteShadowPools();
    gSfxPedShadow[0] = new CSfxPedShadow(gPedShadowTsc, 0, kPoolSize);
    gSfxPedShadow[1] = new CSfxPedShadow(gPedShadowTsc, 0, kPoolSize);
    gSfxCarShadow = new CSfxPedShadow(gPedShadowTsc, 1, kPoolSize);
    if (gSfxCarShadow)
        for (int i = 0; i < kPoolSize; ++i) gSfxCarShadow->allocatedIndices[i] = reserved[i];
}

void SfxDeleteShadowPools() {
    for (CSfxPedShadow*& p : gSfxPedShadow) {
        delete p;
        p = nullptr;
    }
    delete gSfxCarShadow;
    gSfxCarShadow = nullptr;
    currentPedShadow = 0;
}

void SfxRenderShadowPools() {
    if (CSfxPedShadow* peds = gSfxPedShadow[currentPedShadow]) {
        peds->FinishAdding();
        peds->Render();
        peds->ResetShadowCounter();
    }
    if (gSfxCarShadow) gSfxCarShadow->Render();
    currentPedShadow = 1 - currentPedShadow;
}
