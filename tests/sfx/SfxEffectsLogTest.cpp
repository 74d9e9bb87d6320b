// The developer's effects log: one line where an effect starts (a named emitter's first birth
// after it starts emitting, a skidmark's first segment after a gap, a debris smash, each piece a
// spinning car sheds), with its world position and game frame; nothing while an effect goes on, nothing for unnamed emitters,
// and nothing at all unless the log is switched on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mission/Base.h"
#include "RendererRig.h"
#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxLog.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxSkidmark.h"
#include "Sfx/SfxTuning.h"

namespace {

class SfxEffectsLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(0);
        SfxSeedRand(1);
        CBase::ResetGameFrame();
        g_bSfxLogEffects = true;
    }
    void TearDown() override {
        g_bSfxLogEffects = false;
        CBase::ResetGameFrame();
    }
    // What the steps print, one game frame each.
    template <typename Step>
    static std::string Printed(int frames, Step step) {
        testing::internal::CaptureStdout();
        for (int f = 0; f < frames; ++f) {
            CBase::IncreaseGameFrame();
            step(f);
        }
        return testing::internal::GetCapturedStdout();
    }
};

// An emitter of 0.7 particles a frame (the accumulator must pass 1, so the first is born at the
// second update), started at frame 1, stopped at 5 with 0.8 carried, started again at 8
// somewhere else, where that carry gives a birth at once.
TEST_F(SfxEffectsLogTest, AnEmitterLogsItsFirstBirthAfterEachStart) {
    CParticlesEmitter e(64, 0, nullptr);
    e.SetParticlesEmitsPerFrame(0.7f);
    e.SetParticlesLife(10.0f);
    SfxNameEmitter(&e, "tyre smoke");
    CParticlesEmitter unnamed(64, 0, nullptr);
    unnamed.SetParticlesEmitsPerFrame(0.7f);
    unnamed.SetParticlesLife(10.0f);
    const std::string out = Printed(12, [&](int f) {
        if (f == 0) e.SetEmitterPosition(Vector3_32(1.0f, 2.0f, -3.5f));
        if (f == 0 || f == 7) e.StartEmittingParticles(), unnamed.StartEmittingParticles();
        if (f == 2) e.StartEmittingParticles(); // already emitting: not a new start
        if (f == 4) e.StopEmittingParticles();
        if (f == 7) e.SetEmitterPosition(Vector3_32(-4.0f, 0.25f, 6.0f));
        e.Update();
        unnamed.Update();
    });
    EXPECT_EQ(out,
              "effect tyre smoke at 1.000 2.000 -3.500 at game frame 2\n"
              "effect tyre smoke at -4.000 0.250 6.000 at game frame 8\n");
}

// Samples one world unit apart along x; a mark starts where a segment follows none.
TEST_F(SfxEffectsLogTest, ASkidmarkLogsWhereEachMarkStartsInWorldUnits) {
    CSkidmark mark(nullptr, SKIDMARK_TARMAC);
    struct Step {
        bool marking, onGround;
    };
    const std::vector<Step> steps = {{true, true},  {true, true},   {true, true},  // a mark from frame 2
                                     {true, false}, {true, true},   {true, true},  // airborne, then again from 6
                                     {false, true}, {true, true},   {true, true}}; // stopped, again from 8
    const std::string out = Printed(int(steps.size()), [&](int f) {
        if (steps[f].marking) mark.StartMarking();
        else mark.StopMarking();
        mark.Update(Vector3_32(float(f) * 1000.0f, 500.0f, -2000.0f), Vector3_32(0, 0, 1), steps[f].onGround);
    });
    EXPECT_EQ(out,
              "effect skidmark at 1.000 0.500 -2.000 at game frame 2\n"
              "effect skidmark at 5.000 0.500 -2.000 at game frame 6\n"
              "effect skidmark at 7.000 0.500 -2.000 at game frame 8\n");
}

// A smash throws its pieces together, one start; a spinning car sheds them one at a time (every
// fourth frame here), each flying off alone from where the car is then.
TEST_F(SfxEffectsLogTest, ASmashLogsOnceAndEachShedPieceLogsItsOwnStart) {
    CSfxDebris debris(nullptr, nullptr);
    const MAv3 still(0.0f, 0.0f, 0.0f);
    const std::string out = Printed(9, [&](int f) {
        const MAv3 at(float(f), 1.0f, -2.0f);
        if (f == 0) debris.Smash(&at, &still, 1.0f, &gSfxCarDebrisCode[0]);
        if (f % 4 == 1) debris.Spin(&at, &still, &gSfxCarDebrisCode[0]);
        debris.Update();
    });
    EXPECT_EQ(out,
              "effect debris at 0.000 1.000 -2.000 at game frame 1\n"
              "effect spin debris at 1.000 1.000 -2.000 at game frame 2\n"
              "effect spin debris at 5.000 1.000 -2.000 at game frame 6\n");
}

TEST_F(SfxEffectsLogTest, NothingIsPrintedWithTheLogOff) {
    g_bSfxLogEffects = false;
    CParticlesEmitter e(64, 0, nullptr);
    e.SetParticlesEmitsPerFrame(2.0f);
    SfxNameEmitter(&e, "sparks");
    CSkidmark mark(nullptr, SKIDMARK_TARMAC);
    mark.StartMarking();
    const std::string out = Printed(3, [&](int f) {
        if (f == 0) e.StartEmittingParticles();
        e.Update();
        mark.Update(Vector3_32(float(f), 0, 0), Vector3_32(0, 0, 1), true);
    });
    EXPECT_EQ(out, "");
}

} // namespace
