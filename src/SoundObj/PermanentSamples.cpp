/*
 * Keeps one loader on the heap from the first load until release, and with it a reference on the
 * driver; loading again before release reuses that loader.
 */
#include "SoundObj/SoundLoader.h"

namespace {
SoundLoader<BLK_FILE_COMMON>* s_pPermanentLoader = nullptr;
}

bool LoadPermanentSamples() {
    if (!s_pPermanentLoader) s_pPermanentLoader = new SoundLoader<BLK_FILE_COMMON>;
    if (!s_pPermanentLoader) return false;
    SoundLoader<BLK_FILE_COMMON>& load = *s_pPermanentLoader;
    load(IDB_FRONTEND, OFFB_FRONTEND);
    load(IDB_SUSPENSION, OFFB_SUSPENSION);
    load(IDB_EXPLOSION, OFFB_EXPLOSION);
    return load(IDB_FIRESOUND, OFFB_ARENA_FX);
}

void ReleasePermanentSamples() {
    delete s_pPermanentLoader;
    s_pPermanentLoader = nullptr;
}
