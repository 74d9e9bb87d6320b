/*
 * Prints one line to standard output for each effect start, but only while g_bSfxLogEffects is on
 * and a name is given.
 */
#include "Sfx/SfxLog.h"

#include <cstdio>

#include "Mission/Base.h"

bool g_bSfxLogEffects = false;

void SfxLogEffect(const char* pszEffect, float x, float y, float z) {
    if (!g_bSfxLogEffects || !pszEffect) return;
    std::printf("effect %s at %.3f %.3f %.3f at game frame %u\n", pszEffect, static_cast<double>(x),
                static_cast<double>(y), static_cast<double>(z), static_cast<unsigned>(CBase::GetGameFrame()));
}
