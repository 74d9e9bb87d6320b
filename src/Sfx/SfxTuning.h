// An emitter's tuning as one row of data, the way the effects' tables read: angles in degrees,
// a size as base, per-axis variation (X = Y) and common variation, colours with per-channel,
// common and alpha variations. Every field not listed in a row is 0.
#pragma once

#include "Sfx/ParticlesEmitter.h"

struct SSfxEmitterTuning {
    unsigned int count, material;
    tParticlesEmitterType shape;
    float jitter[3];
    float accelY;
    float yaw, yawVar, pitch, pitchVar; // degrees
    float startSpeed, startSpeedVar, endSpeed, endSpeedVar;
    float startSize, startSizeVar, startSizeVarXY;
    float endSize, endSizeVar, endSizeVarXY;
    float startColour[4], startVarChannel[3], startVarRGB, startVarA;
    float endColour[4], endVarChannel[3], endVarRGB, endVarA;
    float rate, rateVar, life, lifeVar;
};

constexpr float kSfxDegrees = 0.017453292f;

// Applies the row; the texture rectangle becomes the whole texture.
void SfxApplyTuning(CParticlesEmitter* pEmitter, const SSfxEmitterTuning& t);
CParticlesEmitter* SfxNewEmitter(const SSfxEmitterTuning& t, const SCompiledTsdHeader* tsc);
// Deletes an emitter and nulls its pointer (effects delete theirs last created first).
void SfxDeleteEmitter(CParticlesEmitter*& pEmitter);
// Names an emitter in the developer's effects log (a string that outlives it); none for no emitter.
inline void SfxNameEmitter(CParticlesEmitter* pEmitter, const char* pszName) {
    if (pEmitter) pEmitter->m_pszLogName = pszName;
}

// This frame's random mirror image of the texture (one draw), given to each emitter for the
// particles it bears this frame.
void SfxRandomMirror(CParticlesEmitter* const* ppEmitters, int n);

// One update of a one-shot effect's schedule: the mirror, then (while it runs) emission on at
// frame 0, off at iOff, idle at iIdle, the counter counted on and the emitters updated.
void SfxOneShotUpdate(CParticlesEmitter* const* ppEmitters, int n, bool bMirror, bool& bRunning,
                      int& iFrameCounter, int iOff, int iIdle);

// The same switch or call on each emitter an effect has (a heap too full to make one leaves it
// null).
template <typename F> void SfxEach(CParticlesEmitter* const* pp, int n, F f) {
    for (int i = 0; i < n; ++i)
        if (pp[i]) f(*pp[i]);
}
