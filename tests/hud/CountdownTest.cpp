// The countdown: beeps over the last whole seconds, failing the stunt once at zero, the time
// setters, the read-out's colours and places, the floating digit and its snapshot fields.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HudFixture.h"
#include "SoundObj/SoundObj.h"
#include "Mission/Countdown.h"
#include "Mission/TaskParticle.h"
#include "Mission/Mission.h"
#include "Renderer/MaterialGroup.h"
#include "System/OverlayTexture.h"

using namespace kvtest;

namespace {

class CountdownTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        cd = CCountdown::GetSingleton();
        cd->Reset();
        cd->Pause(0);
    }
    void TearDown() override {
        CCountdown::Release();
        HudTest::TearDown();
    }
    // Updates n times, noting the frames left at each beep (a sound object the countdown put on
    // the sound layer's update list).
    std::vector<std::pair<int, int>> Run(int n) {
        std::vector<std::pair<int, int>> beeps;
        for (int i = 0; i < n; ++i) {
            const int before = SoundObjBase::list_len;
            cd->OnUpdate();
            if (SoundObjBase::list_len == before) continue;
            Updateable* tail = SoundObjBase::list;
            while (tail->next) tail = tail->next;
            auto* beep = dynamic_cast<SoundObj*>(tail);
            if (!beep) {
                ADD_FAILURE() << "the countdown listed something other than a sound object";
                continue;
            }
            g_Hud.beeps.push_back({beep->bank, beep->sample, beep->vol, beep->pitch, beep->voice_bus,
                                   (beep->flags & Updateable::SOF_DELETEME) != 0});
            beeps.push_back({cd->GetTimeLeft() / 50, beep->sample});
        }
        return beeps;
    }
    CCountdown* cd = nullptr;
};

TEST_F(CountdownTest, ThreeSecondsBeepAtTwoOneAndZeroThenFailTheStuntOnce) {
    cd->SetAutoFail(1);
    EXPECT_EQ(cd->Begin(3.0f), 1);
    EXPECT_EQ(cd->GetTimeLeft(), 150);
    auto beeps = Run(150);
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{2, 6}, {1, 6}, {0, 6}}));
    // One-shots of the front end's bank on the effects bus, at full volume and pitch, that go
    // when they have played.
    for (const auto& b : g_Hud.beeps) {
        EXPECT_EQ(b.bank, 0);
        EXPECT_EQ(b.volume, 1.0f);
        EXPECT_EQ(b.pitch, 1.0f);
        EXPECT_FALSE(b.voiceBus);
        EXPECT_TRUE(b.selfDeleting);
    }
    EXPECT_EQ(CMission::GetInstance()->IsComplete(), 0);
    Run(1);
    EXPECT_EQ(CMission::GetInstance()->IsComplete(), 1);
    EXPECT_EQ(CMission::GetInstance()->GetEndStatus(), 3u);
    EXPECT_TRUE(cd->IsPaused());
    Run(100);
    EXPECT_EQ(CMission::GetInstance()->IsComplete(), 1) << "once";
}

// With the sound layer's frame after each update, as the main loop runs it, each beep reaches the
// sound module as a one-shot started that frame, and its object goes once it has played.
TEST_F(CountdownTest, TheBeepsReachTheSoundModuleTheFrameTheyAreDueAndTheirObjectsGo) {
    cd->Begin(3.0f);
    SoundProbe::Clear();
    std::vector<std::pair<int, int>> played; // frames left, sample
    for (int i = 0; i < 150; ++i) {
        cd->OnUpdate();
        SoundObjBase::list_update();
        for (int sample : SoundProbe::TakePlayed(IDB_FRONTEND)) played.push_back({cd->GetTimeLeft(), sample});
    }
    EXPECT_EQ(played, (std::vector<std::pair<int, int>>{{100, 6}, {50, 6}, {0, 6}}));
    SoundObjBase::list_update();
    SoundProbe::Flush();
    EXPECT_EQ(SoundObjBase::list_len, 0) << "every beep has played and gone";
}

TEST_F(CountdownTest, TwelveSecondsBeepFromTenWithTheLowToneFromThree) {
    cd->Begin(12.0f);
    auto beeps = Run(600);
    std::vector<std::pair<int, int>> expected;
    for (int s = 10; s >= 0; --s) expected.push_back({s, s >= 4 ? 5 : 6});
    EXPECT_EQ(beeps, expected);
    Run(10);
    EXPECT_EQ(CMission::GetInstance()->IsComplete(), 0) << "no auto-fail";
}

TEST_F(CountdownTest, NoBeepsWhileNotRecordingOrHidden) {
    CMission::GetInstance()->m_bRecording = 0;
    cd->Begin(2.0f);
    Run(100);
    cd->OnRender2D();
    EXPECT_TRUE(g_Hud.beeps.empty());
    EXPECT_FALSE(g_Hud.sprites.empty()) << "the read-out is still drawn";
    CMission::GetInstance()->m_bRecording = 1;
    cd->Show(0);
    cd->Begin(2.0f);
    Run(100);
    EXPECT_TRUE(g_Hud.beeps.empty());
}

TEST_F(CountdownTest, SettersOnlyWhileActiveAndNeverBelowZero) {
    cd->AddTime(5.0f);
    EXPECT_EQ(cd->GetTimeLeft(), 0) << "AddTime before Begin";
    cd->SubtractTime(1.0f);
    EXPECT_EQ(cd->GetTimeLeft(), 0);
    cd->SetAutoFail(1);
    cd->Begin(2.0f);
    cd->AddTime(1.5f);
    EXPECT_EQ(cd->GetTimeLeft(), 175);
    cd->SubtractTime(10.0f);
    EXPECT_EQ(cd->GetTimeLeft(), 0);
    Run(1);
    EXPECT_EQ(CMission::GetInstance()->IsComplete(), 1);
    cd->Begin(1.0f);
    cd->End();
    Run(10);
    EXPECT_EQ(cd->GetTimeLeft(), 50) << "paused";
    cd->Pause(0);
    Run(10);
    EXPECT_EQ(cd->GetTimeLeft(), 40);
    cd->Begin(4294967295.0f); // far beyond any stunt: no wrap to a negative count
    EXPECT_EQ(cd->GetTimeLeft(), 0x7FFFFFFF);
    cd->AddTime(100.0f);
    EXPECT_EQ(cd->GetTimeLeft(), 0x7FFFFFFF);
}

TEST_F(CountdownTest, TheReadOutTurnsYellowThenRedAndShowsSecondsModuloAHundred) {
    struct Case {
        int frames;
        const char digits[5]; // seconds and hundredths
        char colour;          // w, y or r
    } cases[] = {{600, "1200", 'w'}, {500, "1000", 'w'}, {499, "0999", 'y'}, {200, "0400", 'y'},
                 {199, "0399", 'r'}, {0, "0000", 'r'},   {6150, "2300", 'w'}};
    for (const Case& c : cases) {
        g_Hud.Clear();
        cd->Begin(0.0f);
        cd->m_iTimeLimit = c.frames;
        cd->OnRender2D();
        const auto& s = g_Hud.sprites;
        ASSERT_EQ(s.size(), 7u) << c.frames;
        EXPECT_EQ(s[0].material, Overlay(2));
        EXPECT_EQ(PixelsOf(s[0]), (Rect{22, 371, 54, 393}));
        const int glyphAt[6] = {2, 3, 4, 5, 6, 7}; // in glyph widths from X
        const int glyph[6] = {10, c.digits[0] - '0', c.digits[1] - '0', 10, c.digits[2] - '0', c.digits[3] - '0'};
        for (int i = 0; i < 6; ++i) {
            const Sprite& g = s[i + 1];
            int x = 22 + 16 * glyphAt[i];
            EXPECT_EQ(PixelsOf(g), (Rect{x, 371, x + 16, 393})) << c.frames << " " << i;
            EXPECT_EQ(g.vertex[0].uv.v, 16 * 22 * glyph[i] + 8) << c.frames << " " << i;
        }
        auto isColour = [](const Sprite& sp, char k) {
            RGBA e = k == 'w' ? RGBA{127, 127, 127, 127} : k == 'y' ? RGBA{127, 127, 0, 127} : RGBA{127, 0, 0, 127};
            return sp.colour.red == e.red && sp.colour.green == e.green && sp.colour.blue == e.blue &&
                   sp.colour.alpha == e.alpha;
        };
        EXPECT_TRUE(isColour(s[0], 'w'));
        EXPECT_TRUE(isColour(s[1], 'w')) << "the first separator stays white";
        for (int i = 2; i < 7; ++i) EXPECT_TRUE(isColour(s[i], c.colour)) << c.frames << " " << i;
    }
    // Inactive, hidden or without overlays: nothing.
    g_Hud.Clear();
    cd->Reset();
    cd->OnRender2D();
    cd->Begin(5.0f);
    cd->Show(0);
    cd->OnRender2D();
    cd->Show(1);
    EnableOverlays(FALSE);
    cd->OnRender2D();
    EnableOverlays(TRUE);
    EXPECT_TRUE(g_Hud.sprites.empty());
}

TEST_F(CountdownTest, TheFloatingDigitUsesTheTaskIconsInStatusColours) {
    LoadTaskIcons(20);
    SCompiledTsdHeader* icons = GetMaterialGroup(MAT_TASKICONS);
    cd->Begin(12.0f);
    cd->SetPosition(MAv3(1.0f, 2.0f, 3.0f));
    cd->OnRender3D();
    EXPECT_EQ(cd->m_pParticle, nullptr) << "10 s or more: no digit";
    struct Case {
        int frames, id;
        RGBA colour;
    } cases[] = {{499, 19, {112, 112, 0, 112}}, {200, 14, {112, 112, 0, 112}}, {199, 13, {128, 0, 0, 128}},
                 {0, 10, {128, 0, 0, 128}}};
    for (const Case& c : cases) {
        cd->m_iTimeLimit = c.frames;
        cd->OnRender3D();
        ASSERT_NE(cd->m_pParticle, nullptr);
        const TaskParticle& p = *cd->m_pParticle;
        EXPECT_EQ(p.rendererModel_m->buffer[0].material.get(), materialFromTsc(icons, c.id)) << c.frames;
        EXPECT_EQ(p.m_Rgba.red, c.colour.red) << c.frames;
        EXPECT_EQ(p.m_Rgba.green, c.colour.green) << c.frames;
        EXPECT_EQ(p.m_Rgba.alpha, c.colour.alpha) << c.frames;
        EXPECT_TRUE(p.m_bFlipped);
        EXPECT_EQ(p.GetPosition().y(), 3.0f) << "the digit floats one unit over the countdown's place";
    }
    // Not while a replay plays, in a fly-by or a trailer, or with the 3D digit off: the digit
    // keeps the colour it was last given.
    cd->m_pParticle->SetColor({1, 2, 3, 4});
    CMission* pMission = CMission::GetInstance();
    pMission->m_bRecording = 0;
    cd->OnRender3D();
    pMission->m_bRecording = 1;
    pMission->SetMissionTypeForTests(5);
    cd->OnRender3D();
    pMission->SetMissionTypeForTests(6);
    cd->OnRender3D();
    pMission->SetMissionTypeForTests(0);
    cd->SetVisible3D(0);
    cd->OnRender3D();
    EXPECT_EQ(cd->m_pParticle->m_Rgba.red, 1);
}

// A disc without the task icons still counts down: the digit has no set to draw from.
TEST_F(CountdownTest, WithoutTheTaskIconsTheDigitHasNoMaterial) {
    cd->Begin(3.0f);
    cd->OnRender3D();
    ASSERT_NE(cd->m_pParticle, nullptr);
    EXPECT_EQ(cd->m_pParticle->m_pTsc, nullptr);
    EXPECT_EQ(cd->m_pParticle->rendererModel_m->buffer[0].material.get(), nullptr);
}

TEST_F(CountdownTest, SnapshotFieldsInTheirOrder) {
    cd->Show(1);
    cd->Begin(2.0f);
    cd->SetAutoFail(1);
    cd->SetVisible3D(0);
    SerialiseRecorder r;
    cd->OnSerialise(r);
    EXPECT_EQ(r.sizes, (std::vector<unsigned>{4, 4, 4, 4, 4}));
    const uint8_t expected[20] = {1, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(r.bytes.size(), 20u);
    EXPECT_EQ(std::memcmp(r.bytes.data(), expected, 20), 0);
}

} // namespace
