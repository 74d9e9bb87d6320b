// The arena crowd's logic: how the excitement follows the player car's speed and the events it
// hears, which remarks the commentator makes and when, and the rotation of its lines.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Actors/Panel.h"
#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaCrowdSound.h"
#include "Game/Arena/ArenaRand.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Mission/Base.h"
#include "System/Heap/Heap.h"
#include "sound/SoundProbe.h"

namespace {

using E = CArenaSpectator;

class Spectator : public ::testing::Test {
protected:
    void SetUp() override {
        if (!heap) HeapInit();
        probe = std::make_unique<kvtest::SoundProbe>();
        for (int slot : {2, 3, 4}) probe->PretendLoaded(slot, 16);
        rand = std::make_unique<CArenaRand>(0);
        g_pArenaRand = rand.get();
        CArenaComVoice::ResetExclaimMemory();
        spectator = std::make_unique<CArenaSpectator>();
        spectator->Init();
        car = std::make_unique<CArenaCar>();
        saSetArenaPlayerCar(car.get());
        car->m_realMilesPerHour = 25.0f; // the speed at which the crowd neither cools nor warms
        car->m_wheelsOnSurfaceFraction = 1.0f;
    }
    void TearDown() override {
        spectator.reset();
        saSetArenaPlayerCar(nullptr);
        car.reset();
        g_pArenaRand = nullptr;
        probe.reset();
    }
    // Runs n frames of the crowd; the driver's frame lets finished lines end. Returns every line
    // started, as {slot, sample}.
    std::vector<std::pair<int, int>> Run(int n) {
        std::vector<std::pair<int, int>> lines;
        for (int i = 0; i < n; ++i) {
            spectator->Iterate();
            SoundObjBase::list_update();
            kvtest::SoundProbe::Flush();
            for (const hw::sound::Logged& c : kvtest::SoundProbe::Sent(hw::sound::kPlay))
                lines.emplace_back(static_cast<int>(c.args[1]), static_cast<int>(c.args[2]));
            hw::sound::ClearCommands();
            SoundObjBase::list_delete_self_deletes();
        }
        return lines;
    }

    std::unique_ptr<kvtest::SoundProbe> probe;
    std::unique_ptr<CArenaRand> rand;
    std::unique_ptr<CArenaSpectator> spectator;
    std::unique_ptr<CArenaCar> car;
};

TEST_F(Spectator, AimDriftsWithSpeedAndExcitementEasesTowardsIt) {
    struct Case {
        float speed, aim, expectedAim;
    };
    const Case cases[] = {
        {10.0f, 0.3f, 0.298f},   // below 20 the crowd cools, faster the slower
        {0.0f, 0.3f, 0.296f},
        {20.0f, 0.3f, 0.3f},     // 20 to 30: no drift
        {30.0f, 0.3f, 0.3f},
        {40.0f, 0.3f, 0.302f},   // above 30 it warms while below half
        {40.0f, 0.7f, 0.698f},   // and settles back once above
        {0.0f, 0.001f, 0.0f},    // clamped at 0
        {25.0f, 1.4f, 1.0f},     // a burst of triggers above 1 is clamped at the next frame
    };
    for (const Case& c : cases) {
        spectator->Init();
        car->m_realMilesPerHour = c.speed;
        spectator->m_crowd.aimExcitement = c.aim;
        spectator->m_crowd.excitement = 0.5f;
        spectator->Iterate();
        EXPECT_NEAR(spectator->m_crowd.aimExcitement, c.expectedAim, 1e-6f) << c.speed << " " << c.aim;
        EXPECT_NEAR(spectator->m_crowd.excitement, 0.5f + (c.expectedAim - 0.5f) * 0.04f, 1e-6f);
    }
    spectator->Init();
    EXPECT_FLOAT_EQ(spectator->GetCrowdExcitement(), 0.3f);
}

TEST_F(Spectator, ImpactsRaiseTheAimAndNeedHarderHitsForEachRemark) {
    struct Case {
        float force, added;
    };
    for (const Case& c : std::array<Case, 5>{{{20000, 0.45f}, {15000, 0.2f}, {12000, 0.1f}, {10000, 0.1f}, {9999, 0}}}) {
        spectator->Init();
        spectator->TriggerImpact(c.force);
        EXPECT_NEAR(spectator->m_crowd.aimExcitement, 0.3f + c.added, 1e-6f) << c.force;
    }
    // The first impact remark needs 8000; after one is said the next needs 12000.
    spectator->Init();
    spectator->TriggerImpact(11000);
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech_Impact);
    spectator->m_pComVoice->m_countedImpact.m_currentCount = 1;
    spectator->initSpeech();
    spectator->TriggerImpact(11000);
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech__Null);
    spectator->TriggerImpact(12000);
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech_Impact);
    // From the seventh remark on the threshold stays at 25000.
    spectator->initSpeech();
    spectator->m_pComVoice->m_countedImpact.m_currentCount = 40;
    spectator->TriggerImpact(24999);
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech__Null);
    spectator->TriggerImpact(25000);
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech_Impact);
}

TEST_F(Spectator, LoopCompletesOnlyThroughTheOtherVolumeInTime) {
    const auto T = [](u32 id, u32 link, u32 big) { return SLoopTrigger{id | link << 15 | big << 16}; };
    struct Case {
        u32 big, link2, gap;
        float wheels;
        bool completes;
    };
    const Case cases[] = {
        {1, 1, 300, 1.0f, true},  {1, 1, 301, 1.0f, false}, {0, 1, 200, 1.0f, true},
        {0, 1, 201, 1.0f, false}, {1, 0, 10, 1.0f, false},  {1, 1, 10, 0.4f, false},
    };
    for (const Case& c : cases) {
        spectator->Init();
        car->m_wheelsOnSurfaceFraction = c.wheels;
        CBase::m_uGameFrame = 1000;
        spectator->TriggerLoopTheLoop(T(7, 0, c.big));
        EXPECT_NEAR(spectator->m_crowd.aimExcitement, 0.4f, 1e-6f);
        EXPECT_TRUE(spectator->m_bQueuedExclaim);
        CBase::m_uGameFrame = 1000 + c.gap;
        spectator->TriggerLoopTheLoop(T(7, c.link2, c.big));
        EXPECT_EQ(spectator->m_queuedSpeech == E::ESpeech_LoopTheLoop, c.completes) << c.gap << " " << c.link2;
        EXPECT_NEAR(spectator->m_crowd.aimExcitement, c.completes ? 0.8f : 0.4f, 1e-6f);
        // A pass ignored for the wheels leaves the first one pending; a late one or the same
        // volume again starts a new one.
        const u32 pending = c.completes ? 0u : c.wheels < 0.5f ? 1000u : 1000u + c.gap;
        EXPECT_EQ(spectator->m_loopTheLoop.triggeredAtFrame, pending);
    }
    // No player car (a toy through the volume before the car exists): the crowd hears nothing.
    spectator->Init();
    saSetArenaPlayerCar(nullptr);
    spectator->TriggerLoopTheLoop(T(7, 0, 0));
    EXPECT_EQ(spectator->m_loopTheLoop.triggeredAtFrame, 0u);
    EXPECT_FLOAT_EQ(spectator->m_crowd.aimExcitement, 0.3f);
    CBase::m_uGameFrame = 0;
}

TEST_F(Spectator, LostPartsAreRemarkedOnEverySeventhOrTheFirst) {
    for (int i = 1; i <= 14; ++i) {
        spectator->initSpeech();
        spectator->TriggerPartOff();
        EXPECT_EQ(spectator->m_queuedSpeech == E::ESpeech_PartOff, i % 7 == 0) << i;
    }
    for (int i = 1; i <= 3; ++i) {
        spectator->initSpeech();
        spectator->TriggerDoorOff();
        EXPECT_EQ(spectator->m_queuedSpeech == E::ESpeech_DoorOff, i == 1) << i;
        spectator->initSpeech();
        spectator->TriggerWheelOff();
        EXPECT_EQ(spectator->m_queuedSpeech == E::ESpeech_WheelOff, i == 1) << i;
        spectator->initSpeech();
        spectator->TriggerEngineOff();
        EXPECT_EQ(spectator->m_bQueuedExclaim, i == 1) << i;
    }
}

TEST_F(Spectator, PanelsComingOffReachTheCrowdOnlyInTheArena) {
    g_pArenaSpectator = spectator.get();
    saArenaPanelOff(PANEL_DOOR);
    saArenaPanelOff(PANEL_ENGINE);
    saArenaPanelOff(PANEL_ROOF);
    EXPECT_EQ(spectator->m_partOff, 3u);
    EXPECT_EQ(spectator->m_doorOff, 1u);
    EXPECT_EQ(spectator->m_engineOff, 1u);
    g_pArenaSpectator = nullptr;
    saArenaPanelOff(PANEL_DOOR); // outside the arena nobody listens
    EXPECT_EQ(spectator->m_partOff, 3u);
}

TEST_F(Spectator, QueueKeepsTheMostImportantRemarkAndFlagsAnExclamationFirst) {
    spectator->queueSpeech(E::ESpeech_Ramp);
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech_Ramp);
    EXPECT_FALSE(spectator->m_bQueuedExclaim); // a ramp has no exclamation of its own
    spectator->queueSpeech(E::ESpeech_Impact); // less important: dropped
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech_Ramp);
    EXPECT_FALSE(spectator->m_bQueuedExclaim);
    spectator->queueSpeech(E::ESpeech_Exclaim); // something queued: no exclamation
    EXPECT_FALSE(spectator->m_bQueuedExclaim);
    spectator->queueSpeech(E::ESpeech_Roll);
    EXPECT_EQ(spectator->m_queuedSpeech, E::ESpeech_Roll);
    EXPECT_TRUE(spectator->m_bQueuedExclaim);
    EXPECT_EQ(spectator->m_voiceDeadTime, 6u);
}

TEST_F(Spectator, RollIsSaidAfterItsExclamationWithTheirPauses) {
    // Exclamation draws and the groups' starts come from the arena generator; with the queue's
    // 6-frame pause, the exclamation, 5 frames after it ends, then the roll line.
    spectator->TriggerRoll();
    std::vector<std::pair<int, int>> said;
    std::vector<int> frames;
    for (int f = 0; f < 60; ++f)
        for (auto l : Run(1)) {
            said.push_back(l);
            frames.push_back(f);
        }
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].first, 2);
    EXPECT_LT(said[0].second, 9);  // an exclamation
    EXPECT_EQ(said[1].first, 2);
    EXPECT_GE(said[1].second, 16); // a roll line (16 .. 23 in slot 2)
    EXPECT_LE(said[1].second, 23);
    EXPECT_EQ(frames[0], 6);
    // The exclamation plays one driver frame; the pause after it is 5 frames.
    EXPECT_EQ(frames[1] - frames[0], 1 + 1 + 5);
    EXPECT_EQ(g_ptrCommentatorSoundPlaying == nullptr, true);
}

TEST_F(Spectator, ExclamationsNeverRepeatAndUsedUpGroupsFallSilent) {
    CArenaComVoice voice;
    voice.Init();
    int prev = -1;
    for (int i = 0; i < 200; ++i) {
        const SCommentatorSample* s = voice.GetExclaimSample();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->bankSlot, 2);
        ASSERT_LT(s->sample, 9);
        ASSERT_NE(s->sample, prev);
        prev = s->sample;
    }
    // The car launcher's two lines, once each from the random start, then nothing; the ramps
    // rotate through all ten and around again.
    std::vector<int> launcher;
    while (const SCommentatorSample* s = voice.m_countedCarLauncher.GetNext()) launcher.push_back(s->sample);
    ASSERT_EQ(launcher.size(), 2u);
    EXPECT_NE(launcher[0], launcher[1]);
    std::vector<const SCommentatorSample*> ramps;
    for (int i = 0; i < 20; ++i) ramps.push_back(voice.m_countedRamp.GetNext());
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(ramps[i], nullptr);
        EXPECT_EQ(ramps[i], ramps[i + 10]);
        for (int k = 0; k < i; ++k) EXPECT_NE(ramps[i], ramps[k]);
    }
}

TEST(CommentatorSamples, LinesMapToTheirBankSlotsAndSamples) {
    struct Row {
        int line, slot, sample;
    };
    const Row rows[] = {{0, 2, 0},   {23, 2, 23}, {24, 3, 0},  {33, 3, 9},  {34, 4, 21}, {35, 3, 10},
                        {37, 3, 12}, {38, 3, 14}, {39, 3, 15}, {47, 3, 23}, {48, 3, 13}, {49, 4, 0},
                        {51, 4, 2},  {52, 4, 22}, {53, 4, 3},  {70, 4, 20}};
    for (const Row& r : rows) {
        EXPECT_EQ(g_aCommentatorSample[r.line].bankSlot, r.slot) << r.line;
        EXPECT_EQ(g_aCommentatorSample[r.line].sample, r.sample) << r.line;
    }
    // No two lines share a sample.
    for (int a = 0; a < CArenaSoundbank::EACS__Final; ++a)
        for (int b = 0; b < a; ++b)
            EXPECT_FALSE(g_aCommentatorSample[a].bankSlot == g_aCommentatorSample[b].bankSlot &&
                         g_aCommentatorSample[a].sample == g_aCommentatorSample[b].sample)
                << a << " " << b;
    EXPECT_EQ(CArenaSoundbank::GetCommentatorSample(CArenaSoundbank::EACS__Final), nullptr);
}

} // namespace
