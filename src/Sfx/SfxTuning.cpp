/*
 * Builds particle emitters from tuning rows and runs them for the effects that own them.
 * SfxNewEmitter constructs an emitter and passes it to SfxApplyTuning; SfxOneShotUpdate then steps
 * a group through its timed run, using SfxRandomMirror when asked. The group functions skip null
 * entries, so an effect with a missing emitter still works.
 */
#include "Sfx/SfxTuning.h"

#include "Sfx/SfxRand.h"

// Needs a non-null emitter. Fields a row leaves out are written as 0, replacing whatever the
// emitter had. Angles become radians: a pitch of 90 is passed as about 1.5708.
void SfxApplyTuning(CParticlesEmitter* e, const SSfxEmitterTuning& t) {
    e->SetUV(0, 0, 1024, 1024);
    e->SetEmitterType(t.shape);
    e->SetEmitterPositionVariation(t.jitter[0], t.jitter[1], t.jitter[2]);
    e->SetParticlesAcceleration(0.0f, t.accelY, 0.0f);
    e->SetParticlesYaw(t.yaw * kSfxDegrees);
    e->SetParticlesYawVariation(t.yawVar * kSfxDegrees);
    e->SetParticlesPitch(t.pitch * kSfxDegrees);
    e->SetParticlesPitchVariation(t.pitchVar * kSfxDegrees);
    e->SetParticlesStartSpeed(t.startSpeed);
    e->SetParticlesStartSpeedVariation(t.startSpeedVar);
    e->SetParticlesEndSpeed(t.endSpeed);
    e->SetParticlesEndSpeedVariation(t.endSpeedVar);
    e->SetParticlesStartSizeX(t.startSize);
    e->SetParticlesStartSizeY(t.startSize);
    e->SetParticlesStartSizeVariationX(t.startSizeVar);
    e->SetParticlesStartSizeVariationY(t.startSizeVar);
    e->SetParticlesStartSizeVariationXY(t.startSizeVarXY);
    e->SetParticlesEndSizeX(t.endSize);
    e->SetParticlesEndSizeY(t.endSize);
    e->SetParticlesEndSizeVariationX(t.endSizeVar);
    e->SetParticlesEndSizeVariationY(t.endSizeVar);
    e->SetParticlesEndSizeVariationXY(t.endSizeVarXY);
    e->SetParticlesStartColorR(t.startColour[0]);
    e->SetParticlesStartColorG(t.startColour[1]);
    e->SetParticlesStartColorB(t.startColour[2]);
    e->SetParticlesStartColorA(t.startColour[3]);
    e->SetParticlesStartColorVariationR(t.startVarChannel[0]);
    e->SetParticlesStartColorVariationG(t.startVarChannel[1]);
    e->SetParticlesStartColorVariationB(t.startVarChannel[2]);
    e->SetParticlesStartColorVariationRGB(t.startVarRGB);
    e->SetParticlesStartColorVariationA(t.startVarA);
    e->SetParticlesEndColorR(t.endColour[0]);
    e->SetParticlesEndColorG(t.endColour[1]);
    e->SetParticlesEndColorB(t.endColour[2]);
    e->SetParticlesEndColorA(t.endColour[3]);
    e->SetParticlesEndColorVariationR(t.endVarChannel[0]);
    e->SetParticlesEndColorVariationG(t.endVarChannel[1]);
    e->SetParticlesEndColorVariationB(t.endVarChannel[2]);
    e->SetParticlesEndColorVariationRGB(t.endVarRGB);
    e->SetParticlesEndColorVariationA(t.endVarA);
    e->SetParticlesEmitsPerFrame(t.rate);
    e->SetParticlesEmitsPerFrameVariation(t.rateVar);
    e->SetParticlesLife(t.life);
    e->SetParticlesLifeVariation(t.lifeVar);
}

CParticlesEmitter* SfxNewEmitter(const SSfxEmitterTuning& t, const SCompiledTsdHeader* tsc) {
    // Count and material are fixed here, at construction; SfxApplyTuning does not touch them.
    CParticlesEmitter* e = new CParticlesEmitter(t.count, t.material, tsc);
    if (e) SfxApplyTuning(e, t);
    return e;
}

void SfxDeleteEmitter(CParticlesEmitter*& p) {
    delete p;
    p = nullptr;
}

void SfxRandomMirror(CParticlesEmitter* const* pp, int n) {
    // Row 0 is the plain rectangle, row 1 swaps the horizontal ends, row 2 swaps both pairs and
    // row 3 the vertical ends.
    static const unsigned int kRects[4][4] = {
        {0, 0, 1024, 1024}, {1024, 0, 0, 1024}, {1024, 1024, 0, 0}, {0, 1024, 1024, 0}};
    // A draw of 0.6 gives 3.2, so row 3; a draw of 1 would give 4, which the clamp below brings
    // back to 3.
    const int k = static_cast<int>(2.0f * SfxRnd() + 2.0f);
    const unsigned int* r = kRects[k < 0 ? 0 : k > 3 ? 3 : k];
    for (int i = 0; i < n; ++i)
        if (pp[i]) pp[i]->SetUV(r[0], r[1], r[2], r[3]);
}

void SfxOneShotUpdate(CParticlesEmitter* const* pp, int n, bool bMirror, bool& bRunning, int& iFrameCounter,
                      int iOff, int iIdle) {
    // Comes before the running test, so an idle effect still uses up its random draw.
    if (bMirror) SfxRandomMirror(pp, n);
    if (!bRunning) return;
    if (iFrameCounter == 0)
        for (int i = 0; i < n; ++i)
            if (pp[i]) pp[i]->StartEmittingParticles();
    if (iFrameCounter == iOff)
        for (int i = 0; i < n; ++i)
            if (pp[i]) pp[i]->StopEmittingParticles();
    // The -1 becomes 0 at the increment below, ready for the next run. With iOff 5 and iIdle 30,
    // call 1 starts emission, call 6 stops it and call 31 ends the run after one last emitter
    // update. An iIdle below iOff would end the run before the stop.
    if (iFrameCounter == iIdle) {
        bRunning = false;
        iFrameCounter = -1;
    }
    ++iFrameCounter;
    for (int i = 0; i < n; ++i)
        if (pp[i]) pp[i]->Update();
}
