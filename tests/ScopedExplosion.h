// The effects driver's shared explosion, made on the test's own heap for one case and gone after
// it, for tests of what sets it off without the whole driver.
#pragma once

#include "Sfx/SfxExplosion.h"

namespace kvtest {

struct ScopedExplosion {
    ScopedExplosion() { gSfxExplosion = new CSfxExplosion(nullptr); }
    ~ScopedExplosion() {
        delete gSfxExplosion;
        gSfxExplosion = nullptr;
    }
    ScopedExplosion(const ScopedExplosion&) = delete;
    ScopedExplosion& operator=(const ScopedExplosion&) = delete;
};

} // namespace kvtest
