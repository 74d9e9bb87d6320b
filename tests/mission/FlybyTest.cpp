// The fly-by before a live stunt: its briefing's subtitle file by stunt, the subtitles' start and
// time, the sprites the game draws for them, and the fly-by state's run and end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/FlybySubtitles.h"
#include "Subtitles/SubFont.h"
#include "font/FontWriter.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/FlybyState.h"
#include "Game/LevelList.h"
#include "Sound/ee/MissionSound.h"
#include "DescriptionErrors.h"
#include "MissionFixture.h"
#include "mps/MpsCameras.h"
#include "mps/MpsText.h"
#include "SoundObj/SoundObj.h"
#include "System/PhysicsSetup.h"
#include "Sound/ee/CrashSound.h"
#include "Sound/ee/PedSound.h"
#include "Sound/ee/SoundAdmin.h"
#include "skin/SkinWriter.h"
#include "tsc/TscWriter.h"

namespace kvtest {
namespace {

// A subtitle file of 156 bytes, all zero but for the version, a float in its first four bytes. The
// tests load it as good at 2.21 and expect it to be refused at 2.2.
mps::Bytes SubtitleFile(float version) {
    mps::Bytes b(8 + 148, 0);
    std::memcpy(b.data(), &version, 4);
    return b;
}

mps::Bytes SubtitleFont() { return kvfont::BuildFontBlock(kvfont::DrawnFont()); }

// EXPECT_TRUE rather than ASSERT_TRUE, since a fatal assertion can only return from a function
// without a result. A failed write is reported with the writer's own text and the bytes still go
// back to the caller.
mps::Bytes SubtitleSet() {
    mps::Bytes out;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(skin::FlatMaterials({0x80000000u, 0x80FFFFFFu}, 2), out, error)) << error;
    return out;
}

// Each test starts with subtitles switched on and the career at full stunt 0, which is why the
// discs below carry FLYBY01.SBN. States, physics and the pause flag are global, so the fixture
// puts them back after every test.
class Flyby : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        userOptions.m_bSubtitlesEnabled = 1;
        // Every level's current stunt is cleared first, so the stunt chosen does not depend on
        // what an earlier test left.
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0); // London, stunt 1: full stunt 0
    }
    void TearDown() override {
        // States go first, while the physics engine and the mission they ran with are still there.
        // The pause is lifted afterwards because ending a fly-by leaves Updateable paused, which
        // would carry over into the next test.
        UnwindStates();
        g_pSystem->DestroyPhysicsEngine();
        Updateable::pause(false);
        MissionTest::TearDown();
    }
    // Relies on OnDestroy moving g_pCurrentState on to the state below, or to null; the loop has
    // no other end. The pending state and the removal request are cleared too, so the next test's
    // ManageGameState does not act on them.
    static void UnwindStates() {
        while (g_pCurrentState) g_pCurrentState->OnDestroy();
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
    }
    // The disc: a fly-by mission (type 5), the subtitle font, and whichever of the subtitle files
    // are given.
    void Disc(const std::vector<kvarchive::Entry>& extra) {
        mps::Mission m = mps::EmptyCareer();
        m.settings.type = EMS_MT_FlyThrough;
        // The font bank is on every disc, so the cases differ only in the subtitle files passed as
        // extra.
        std::vector<kvarchive::Entry> entries = {{"flybys\\flyby.mps", mps::Write(m)},
                                                 {"MEDIA\\SUBS.BNK", SubtitleFont()}};
        entries.insert(entries.end(), extra.begin(), extra.end());
        WriteArchive(entries);
    }
};

// Stunts 0 to 28 have a file and the numbers on either side are refused. File numbers do not
// follow the stunt order: stunt 5 takes file 26 and stunt 28 takes file 25.
TEST_F(Flyby, EachCareerStuntHasItsBriefingFileAndNothingPastTheTable) {
    struct Case {
        int stunt;
        const char* name; // null: none
    };
    const Case cases[] = {{0, "MOVIES\\FLYBYS\\FLYBY01.SBN"}, {5, "MOVIES\\FLYBYS\\FLYBY26.SBN"},
                          {17, "MOVIES\\FLYBYS\\FLYBY16.SBN"}, {18, "MOVIES\\FLYBYS\\FLYBY29.SBN"},
                          {28, "MOVIES\\FLYBYS\\FLYBY25.SBN"}, {29, nullptr},
                          {255, nullptr},                      {-1, nullptr}};
    for (const Case& c : cases) {
        char name[64] = "unchanged";
        EXPECT_EQ(CFlybySubtitles::FileName(c.stunt, name, sizeof name), c.name != nullptr) << c.stunt;
        // A refused stunt has no name to compare, so only the false result counts there.
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.stunt;
        }
    }
}

TEST_F(Flyby, SubtitlesLoadOnlyWhenSwitchedOnAndTheirFileIsGood) {
    const std::string sbn = "MOVIES\\FLYBYS\\FLYBY01.SBN";
    struct Case {
        const char* what;
        bool on;
        std::vector<kvarchive::Entry> files;
        bool subtitles, set;
    };
    // The switched-off case has both files on the disc, so the option alone must keep the
    // subtitles out.
    const Case cases[] = {
        {"switched off", false, {{sbn, SubtitleFile(2.21f)}, {"MEDIA\\SUBS.TSC", SubtitleSet()}}, false, false},
        {"no file", true, {}, false, false},
        {"another version", true, {{sbn, SubtitleFile(2.2f)}}, false, false},
        {"good", true, {{sbn, SubtitleFile(2.21f)}, {"MEDIA\\SUBS.TSC", SubtitleSet()}}, true, true},
    };
    for (const Case& c : cases) {
        // Disc and option must be in place before the object is made: the constructor does the
        // loading, and the results are read straight after it.
        Disc(c.files);
        userOptions.m_bSubtitlesEnabled = c.on;
        // Held by pointer so that it can be deleted inside the loop, before the check that the
        // shared font has gone.
        CFlybySubtitles* subs = new CFlybySubtitles;
        ASSERT_NE(subs, nullptr);
        EXPECT_EQ(subs->pSubtitles != nullptr, c.subtitles) << c.what;
        EXPECT_EQ(subs->gameSubtitles.pTsc != nullptr, c.set) << c.what;
        EXPECT_EQ(subs->gameSubtitles.pFont != nullptr, c.set) << c.what;
        if (subs->pSubtitles) {
            // Loaded subtitles are switched on, with their font parked and fetched to draw with.
            EXPECT_TRUE(subs->pSubtitles->bEnabled) << c.what;
            EXPECT_TRUE(subs->pSubtitles->bFontLoaded) << c.what;
            ASSERT_NE(CSubFont::me, nullptr);
            EXPECT_TRUE(CSubFont::me->bFontIOPLoaded && CSubFont::me->bFontEELoaded) << c.what;
            // Every line slot lies on the renderer's 448-line user screen, the bottom ones too.
            const int h = CSubFont::me->GetFontHeight();
            ASSERT_GT(h, 0);
            for (int slot = 0; slot < 6; ++slot) {
                EXPECT_GE(subs->pSubtitles->GetY(slot), 0) << "slot " << slot;
                EXPECT_LE(subs->pSubtitles->GetY(slot) + h, 448) << "slot " << slot;
            }
        }
        // Without subtitles an active briefing draws nothing (and does not fail).
        CFlybySubtitles::Activate();
        subs->Update();
        delete subs;
        EXPECT_EQ(CSubFont::me, nullptr) << c.what << ": the font goes with the last subtitles";
    }
}

TEST_F(Flyby, SubtitleTimeRunsFromTheBriefingsFirstWordAtTwentyFiveStepsASecond) {
    // No MEDIA\\SUBS.TSC on this disc: pSubtitles must load without the sprite set, and the timing
    // checked here needs nothing more.
    Disc({{"MOVIES\\FLYBYS\\FLYBY01.SBN", SubtitleFile(2.21f)}});
    CFlybySubtitles subs;
    ASSERT_NE(subs.pSubtitles, nullptr);
    CBase::m_uGameFrame = 90;
    subs.Update();
    EXPECT_EQ(subs.pSubtitles->fCurrentTime, 0.0f) << "nothing before the briefing starts";
    // The mission's spoken prompt starts the subtitles (a fly-by's director bank, its first request).
    const MissionSoundBankRequest briefing[4] = {{BLK_FILE_DIRECTOR, 19}, {-1, -1}};
    const int type = mission()->GetMissionType();
    // The mission poses as a fly-by only while the prompt is played, and its own type is put back
    // straight after.
    mission()->SetMissionTypeForTests(EMS_MT_FlyThrough);
    MissionSound sound(briefing);
    // The frame at which the prompt is played becomes the subtitles' time zero.
    CBase::m_uGameFrame = 100;
    sound.play(19, 0, true);
    mission()->SetMissionTypeForTests(type);
    EXPECT_TRUE(CFlybySubtitles::bActive);
    struct Step {
        u32 frame;
        int subtitleFrame;
    };
    // Game frames since the start are halved and rounded down: frame 101 gives 1 / 2 = 0, frame
    // 151 gives 51 / 2 = 25 and frame 200 gives 100 / 2 = 50. At 25 steps a second, 50 steps are
    // the 2 seconds checked below.
    for (const Step& step : {Step{100, 0}, Step{101, 0}, Step{151, 25}, Step{200, 50}}) {
        CBase::m_uGameFrame = step.frame;
        subs.Update();
        EXPECT_EQ(subs.pSubtitles->fCurrentTime, subs.pSubtitles->FrameToTime(step.subtitleFrame)) << step.frame;
    }
    EXPECT_FLOAT_EQ(subs.pSubtitles->fCurrentTime, 2.0f);
    EXPECT_EQ(subs.pSubtitles->pRenderer, nullptr) << "the renderer is lent only for the update";
}

TEST(GameSubtitles, SpritesTakeTheirMaterialAndDepthFromTheTextureAndFixTheirCorners) {
    // Only the addresses of these two ints matter, as two distinct materials. MakeSprite may copy
    // the pointers but must not read through them.
    int blank = 0, font = 0;
    auto* pBlank = reinterpret_cast<Material*>(&blank);
    auto* pFont = reinterpret_cast<Material*>(&font);
    struct Case {
        u32 texID;
        Material* material;
        u32 depth;
    };
    // The texture number 0xFFFFFFFF means no texture: blank material, and a depth ten below that
    // of the font's sprites. Number 0 is an ordinary texture and takes the font.
    for (const Case& c : {Case{0xFFFFFFFFu, pBlank, 0xFFFFF5u}, Case{0, pFont, 0xFFFFFFu}, Case{3, pFont, 0xFFFFFFu}}) {
        const SUBSPRITE s{10.5f, 20.0f, 110.0f, 36.25f, c.texID, 1, {1, 2, 3, 4}, 0.0f, 16.0f, 15.5f, 31.0f};
        const Sprite out = CGameSubtitles::MakeSprite(s, pBlank, pFont);
        EXPECT_EQ(out.material, c.material) << c.texID;
        EXPECT_EQ(out.vertex[0].xyz.z, c.depth);
        EXPECT_EQ(out.vertex[1].xyz.z, c.depth);
        EXPECT_EQ(out.colour.red, 1);
        EXPECT_EQ(out.colour.alpha, 4);
        // 12.4 fixed point; the second corner one pixel lower.
        EXPECT_EQ(out.vertex[0].xyz.x, 168);
        // Positions are multiplied by 16: x 10.5 gives 168 and y 20 gives 320. The lower corner's
        // y is 36.25 x 16 = 580, and one more pixel adds 16.
        EXPECT_EQ(out.vertex[0].xyz.y, 320);
        EXPECT_EQ(out.vertex[1].xyz.x, 1760);
        EXPECT_EQ(out.vertex[1].xyz.y, 580 + 16);
        // Texel centres: x 16 + 8.
        EXPECT_EQ(out.vertex[0].uv.u, 8);
        // Half a texel is added after scaling: v 16 gives 256 + 8 = 264 and u 15.5 gives 248 + 8 =
        // 256.
        EXPECT_EQ(out.vertex[0].uv.v, 264);
        EXPECT_EQ(out.vertex[1].uv.u, 256);
        EXPECT_EQ(out.vertex[1].uv.v, 504);
    }
    // A quad stands as the sprite from its first corner to its second column's bottom.
    const SUBPOLY p{1, 2, 3, 4, 5, 6, 7, 8, 9, 2, {9, 8, 7, 6}, 11, 12, 13, 14, 15, 16, 17, 18};
    // The corners are (1,2), (3,4), (5,6) and (7,8). The sprite takes x1 from the second and y1
    // from the third, and u1 and v1 likewise; the fourth corner is ignored. Almost all numbers
    // differ, so a swapped field shows.
    const SUBSPRITE s = CGameSubtitles::SpriteFromPoly(p);
    EXPECT_EQ(s.x0, 1);
    EXPECT_EQ(s.y0, 2);
    EXPECT_EQ(s.x1, 3);
    EXPECT_EQ(s.y1, 6);
    EXPECT_EQ(s.u0, 11);
    EXPECT_EQ(s.v0, 12);
    EXPECT_EQ(s.u1, 13);
    EXPECT_EQ(s.v1, 16);
    EXPECT_EQ(s.texID, 9u);
    EXPECT_EQ(s.palID, 2);
    EXPECT_EQ(s.colour.r, 9);
}

TEST_F(Flyby, TheStateRunsTheMissionDrawsSubtitlesFromFrameFiftyAndEndsWithOneWhenItCompletes) {
    Disc({{"MOVIES\\FLYBYS\\FLYBY01.SBN", SubtitleFile(2.21f)}});
    ASSERT_TRUE(mission()->LoadFlyby("flyby.mps"));
    // Loading goes on a step per call. The limit of 1000 turns a load that never ends into a
    // failed assertion instead of a hang, and a mission that turns invalid ends the wait early.
    for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
    ASSERT_TRUE(mission()->HasLoaded());
    // A frame count other than 0, so that the check below proves that entering the state restarts
    // it.
    CBase::m_uGameFrame = 77;
    SetGameState(GS_CFlybyState, nullptr, 0);
    // The state asked for above is entered here; the checks that follow read what entering it has
    // set up.
    g_pSystem->ManageGameState();
    ASSERT_NE(g_pCurrentState, nullptr);
    ASSERT_EQ(g_pCurrentState->m_dwID, GS_CFlybyState);
    // The cast is sound only because the state's ID was asserted just above.
    auto* state = static_cast<CFlybyState*>(g_pCurrentState);
    EXPECT_EQ(CBase::GetGameFrame(), 0u);
    EXPECT_NE(g_pPhysicsEngine, nullptr);
    ASSERT_NE(state->pFBSubs, nullptr);
    EXPECT_FALSE(Updateable::paused);
    ASSERT_NE(SoundAdmin::me, nullptr) << "the fly-by's sound administrator";
    EXPECT_NE(CrashSoundManager::me, nullptr);
    EXPECT_EQ(PedSoundManager::me, nullptr) << "a fly-by has no pedestrians' voices";
    CFlybySubtitles::Activate(); // the briefing starts at once
    CSubtitles* subtitles = state->pFBSubs->pSubtitles;
    ASSERT_NE(subtitles, nullptr);
    // Frame by frame: the mission runs, and nothing is drawn before frame 50.
    for (int f = 0; f < 60; ++f) {
        // Each OnUpdate moves the game frame on by one, so pass f draws at frame f + 1. Pass 48
        // draws at frame 49, the last one that must leave the time at 0.
        state->OnUpdate();
        state->OnRender2D(nullptr);
        if (f == 48) {
            EXPECT_EQ(subtitles->fCurrentTime, 0.0f) << "drawn at game frame " << CBase::GetGameFrame();
        }
    }
    EXPECT_EQ(CBase::GetGameFrame(), 60u);
    // Activated at frame 0, so frame 60 is subtitle step 60 / 2 = 30. Frames 1 to 49 count towards
    // the time although nothing was drawn in them.
    EXPECT_EQ(subtitles->fCurrentTime, subtitles->FrameToTime(30)) << "drawn up to frame 60";
    EXPECT_FALSE(g_bRemoveGameState);
    // Completing the stunt does not end the state by itself; the next OnUpdate notices it and asks
    // for removal.
    mission()->StuntComplete(0, 0);
    state->OnUpdate();
    EXPECT_TRUE(g_bRemoveGameState);
    EXPECT_EQ(state->m_iExitReason, 1);
    EXPECT_TRUE(Updateable::paused) << "the sounds stop with the fly-by";
    // OnFinish releases what the state holds but not the state itself, which is still read here
    // and is destroyed by the fixture's TearDown.
    EXPECT_EQ(state->OnFinish(), 1u);
    EXPECT_EQ(g_pPhysicsEngine, nullptr);
    EXPECT_EQ(state->pFBSubs, nullptr);
    EXPECT_EQ(CSubFont::me, nullptr) << "the subtitles and their font go with the fly-by";
    EXPECT_EQ(SoundAdmin::me, nullptr) << "released at the fly-by's end";
    EXPECT_EQ(CrashSoundManager::me, nullptr);
}

// A fly-by as a disc describes it: a mission camera riding a camera path over 5 s.
TEST(FlybyDescription, ACameraPathTakesItsVerticesAndMisplacedOrShortLinesAreRefused) {
    const mps::Mission m = mps::ParseText("settings type=5 level=1\n"
                                          "instance class=11 key=1,1\n"
                                          "campath 0,10,-12 8,12,-10 16,14,-8 24,16,-6\n"
                                          "prop float pTotalPathTime 5\n"
                                          "instance class=7 key=1,3\n"
                                          "prop ref pPositionTarget 0\n");
    EXPECT_EQ(m.settings.type, EMS_MT_FlyThrough);
    ASSERT_EQ(m.instances.size(), 2u);
    // A campath vertex is written as three numbers, and the parser adds a fourth component of 1 to
    // each.
    EXPECT_EQ(m.instances[0].creation,
              mps::CameraPathData({{0, 10, -12, 1}, {8, 12, -10, 1}, {16, 14, -8, 1}, {24, 16, -6, 1}}));
    // Lines count from 1. The class is checked as well as the mere presence of an instance: a
    // campath under class 3 gets the same message as one with no instance above it.
    const std::pair<const char*, const char*> errors[] = {
        {"instance class=3 key=1,1\ncampath 0,0,0\n", "line 2: a campath line belongs to a camera path instance (class 11)"},
        {"campath 0,0,0\n", "line 1: a campath line belongs to a camera path instance (class 11)"},
        {"instance class=11 key=1,1\ncampath 0,0\n", "line 2: a vertex is X,Y,Z"},
        {"instance class=11 key=1,1\ncampath\n", "line 2: campath X,Y,Z ..."},
    };
    ExpectDescriptionErrors(errors);
}

} // namespace
} // namespace kvtest
