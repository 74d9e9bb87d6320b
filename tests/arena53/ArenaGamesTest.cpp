// The arena games' rules book: which game a level is, the course's lock once played, the race's
// laps, gates, fast lap and bonuses against the mission's clock and countdown, the auto test's
// penalties, the flash timers, the overlay each game draws, and the sound of each counted event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "Game/LevelList.h"
#include "Game/SaveGameFiles.h"
#include "Mission/Mission.h"
#include "System/Heap/Heap.h"
#include "fep/NullFrontend.h"
#include "sound/SoundProbe.h"

namespace {

// Stands in for the screen: each DrawString call is kept in call order instead of drawn, so a test
// can compare an overlay as data. The order matters, because Texts() takes the calls two at a
// time.
class TextRecorder : public kvfep::NullFrontend {
public:
    using kvfep::NullFrontend::DrawString;
    // The defaulted comparison is exact, floats included, so the expected scales must match to the
    // bit. Values such as 1.0 and 1.5 do.
    struct Drawn {
        std::string text;
        int x, y;
        float sx, sy;
        int r, g, b, a;
        bool operator==(const Drawn&) const = default;
    };
    // Font and alignment are the same for the whole overlay, so they are checked here and not
    // stored.
    void DrawString(const char* text, short x, short y, unsigned char font, float sx, float sy, unsigned char r,
                    unsigned char g, unsigned char b, unsigned char a, unsigned char align) override {
        EXPECT_EQ(font, 0);
        EXPECT_EQ(align, 0);
        all.push_back({text, x, y, sx, sy, r, g, b, a});
    }
    // The texts in their own colours, each checked to follow its black shadow 2 pixels down right.
    std::vector<Drawn> Texts() {
        std::vector<Drawn> out;
        EXPECT_EQ(all.size() % 2, 0u);
        // Even entries are shadows and odd ones the texts over them. Testing i + 1 keeps the loop
        // inside the vector when an odd number of calls has already failed the check above. The
        // shadow must carry its text's alpha too, so that both fade together.
        for (size_t i = 0; i + 1 < all.size(); i += 2) {
            Drawn shadow = all[i];
            const Drawn& text = all[i + 1];
            EXPECT_EQ(shadow, (Drawn{text.text, text.x + 2, text.y + 2, text.sx, text.sy, 0, 0, 0, text.a})) << text.text;
            out.push_back(text);
        }
        // Emptied so that a second call returns only what was drawn since the first.
        all.clear();
        return out;
    }
    std::vector<Drawn> all;
};

// The rules book, the save data, the level list and the mission's clocks are all globals that
// outlive a test. SetUp and TearDown both put the book and the save data back to their defaults,
// so no test depends on the order they run in.
class ArenaGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = CArenaGames();
        SaveGameFiles = CSaveGameFiles();
        // The heap is shared by the whole program run and is created only by the first test that
        // finds none.
        if (!heap) HeapInit();
        m_pSound = std::make_unique<kvtest::SoundProbe>();
        m_pSound->PretendLoaded(IDB_ARENAGAMES);
        Timer()->Reset();
        Timer()->Start();
        CMission::GetInstance()->GetCountdown()->Begin(20.0f);
    }
    void TearDown() override {
        CMission::GetInstance()->GetCountdown()->End();
        m_pSound.reset();
        games = CArenaGames();
        gs_LevelList.SetLevel(0);
        SaveGameFiles = CSaveGameFiles();
    }
    static CTimer* Timer() { return CMission::GetInstance()->GetTimer(); }
    // Steps the mission's elapsed clock alone. games.update() is not called, so the flash timers
    // hold their values however many frames pass here.
    static void Run(int frames) {
        for (int i = 0; i < frames; ++i) Timer()->OnUpdate();
    }
    static s32 Countdown() { return CMission::GetInstance()->GetCountdown()->GetTimeLeft(); }
    // The list update comes first so that sounds just started reach the probe before its record is
    // taken. Tests also call this with the result ignored, to drop earlier sounds before the
    // events they count.
    static std::vector<int> Sounds() {
        SoundObjBase::list_update();
        return kvtest::SoundProbe::TakePlayed(IDB_ARENAGAMES);
    }
    std::vector<TextRecorder::Drawn> Overlay() {
        TextRecorder fe;
        games.renderOverlays(&fe);
        return fe.Texts();
    }
    CArenaGames& games = agGetArenaGames();
    std::unique_ptr<kvtest::SoundProbe> m_pSound;
};

TEST_F(ArenaGamesTest, ALevelNamesItsGameAndPlayingACourseClearsItsNewMark) {
    // The auto test and the barrel chase take their course from the mission number. The race takes
    // it from the level: 21 is course 0 and 27 is course 6, both with mission 0.
    const struct {
        int level, mission;
        EMS_MissionSubType type;
        u32 course;
        const u32* lock;
    } cases[] = {
        {20, 3, EMS_MST_ArenaGame_AutoTest, 3, &SaveGameFiles.m_aAutoTestGameLockStatus[3]},
        {28, 2, EMS_MST_ArenaGame_BarrelChase, 2, &SaveGameFiles.m_aBarrelGameLockStatus[2]},
        {21, 0, EMS_MST_ArenaGame_RaceTrack, 0, &SaveGameFiles.m_aTrackGameLockStatus[0]},
        {27, 0, EMS_MST_ArenaGame_RaceTrack, 6, &SaveGameFiles.m_aTrackGameLockStatus[6]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        games = CArenaGames();
        // Assigned in place, so the lock pointers held in the table stay valid.
        SaveGameFiles = CSaveGameFiles();
        *const_cast<u32*>(c.lock) = SA_ELS_Newly_Unlocked;
        gs_LevelList.SetLevel(c.level);
        gs_LevelList.SetMission(c.mission);
        games.initGame();
        EXPECT_EQ(games.getGameType(), c.type);
        EXPECT_EQ(games.getMission(), c.course);
        EXPECT_EQ(*c.lock, static_cast<u32>(SA_ELS_Unlocked));
        games.destroyGame();
        EXPECT_EQ(games.getGameType(), EMS_MST_None);
    }
    // Any other level leaves the game as it was, and nothing is drawn.
    EMS_MissionSubType type = EMS_MST_ChaseMission;
    // 99 and the chase type are marker values: a result of 0 must leave both outputs untouched.
    u32 mission = 99;
    EXPECT_EQ(getMinigameType(&type, &mission, 19, 1), 0);
    EXPECT_EQ(type, EMS_MST_ChaseMission);
    EXPECT_EQ(mission, 99u);
    gs_LevelList.SetLevel(3);
    games.initGame();
    EXPECT_EQ(games.getGameType(), EMS_MST_None);
    EXPECT_TRUE(Overlay().empty());
}

TEST_F(ArenaGamesTest, AThreeLapRaceFlagsItsFinalLapAndItsEndPaysNothing) {
    games.m_gameType = EMS_MST_ArenaGame_RaceTrack;
    games.setMissionTotalLaps(3);
    games.setTotalRaceGatesInLap(1);
    games.resetGameStats();
    // The lap line counts as a gate: 3 laps of 1 + 1 gates make 6.
    EXPECT_EQ(games.m_raceTrack.totalGatesInRace, 6u);
    Sounds();
    // A second is 50 frames, so a 10 s bonus pays 500 and 2.9 s pays 145. Lap is the number after
    // the crossing, so the third row reaches 4 in a three-lap race. The final lap flag is still up
    // in that row because nothing here runs the timers down.
    const struct {
        int frames;
        float bonus;
        u32 lap, fastLap;
        bool finalLap;
        s32 paid;
        std::vector<int> sounds;
    } laps[] = {
        {500, 10.0f, 2, 500, false, 500, {0}},
        {450, 2.9f, 3, 450, true, 145, {0}}, // the figure shows +2, the countdown gains 2.9 s
        {400, 5.0f, 4, 400, true, 0, {}},    // the race's end: the fast lap still counts
    };
    u32 amount = 0;
    for (const auto& l : laps) {
        SCOPED_TRACE(l.lap);
        Run(l.frames);
        const s32 before = Countdown();
        const u32 start = games.m_raceTrack.lastLapStartTime;
        games.incCurrentRaceLap(l.bonus);
        EXPECT_EQ(games.getCurrentRaceLap(), l.lap);
        EXPECT_EQ(games.getRaceTrackFastLap(), l.fastLap);
        EXPECT_EQ(games.m_display.finalLap > 0.0f, l.finalLap);
        EXPECT_EQ(Countdown() - before, l.paid);
        // The figure drops the fraction of each bonus before adding it: 10 + 2 gives 12, not 12.9.
        if (l.paid) amount += static_cast<u32>(static_cast<int>(l.bonus));
        EXPECT_EQ(games.m_display.bonusTimeAmount, amount);
        // A paid crossing starts the next lap's clock. The one that ends the race leaves the start
        // where it was.
        EXPECT_EQ(games.m_raceTrack.lastLapStartTime, l.paid ? Timer()->GetElapsedFrameTime() : start);
        EXPECT_EQ(Sounds(), l.sounds);
    }
    EXPECT_EQ(games.getCurrentRaceGate(), 3u);
    // 500 + 450 + 400 frames, at 0.02 s each, is 27 s.
    EXPECT_FLOAT_EQ(games.m_fDebugCheckpointTime, 1350 * 0.02f);
    const auto overlay = Overlay();
    ASSERT_GE(overlay.size(), 1u);
    EXPECT_EQ(overlay[0].text, "Lap 3/3 [Gate 3/6]") << "the lap shown stops at the last";

    // The first lap is always the fast lap; a later one of equal time does not replace it.
    games.resetGameStats();
    // The clock already stands at 1350 frames, so the lap is started from its present reading to
    // measure exactly 300.
    games.m_raceTrack.lastLapStartTime = Timer()->GetElapsedFrameTime();
    Run(300);
    games.incCurrentRaceLap(0.0f);
    EXPECT_EQ(games.getRaceTrackFastLap(), 300u);
    // Put out by hand, so that a flash set off by the equal lap would show.
    games.m_display.lapTimeFlash = 0.0f;
    Run(300);
    games.incCurrentRaceLap(0.0f);
    EXPECT_EQ(games.getRaceTrackFastLap(), 300u);
    EXPECT_EQ(games.m_display.lapTimeFlash, 0.0f);
}

TEST_F(ArenaGamesTest, PenaltiesAddUpInTheFigureAndTheCounterAndCostTheCountdown) {
    games.m_gameType = EMS_MST_ArenaGame_AutoTest;
    games.setTotalAutoTestGates(4);
    Sounds();
    const s32 before = Countdown();
    games.awardPrecisionPenalty(5.0f);
    // One update between the two penalties leaves the first figure still showing, so the second
    // adds to it: 5 + 5 reads -10.
    games.update();
    games.awardPrecisionPenalty(5.0f);
    games.incCurrentAutoTestGate();
    EXPECT_EQ(Sounds(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(before - Countdown(), 500);
    EXPECT_EQ(games.getPrecisionPenalties(), 10u);
    EXPECT_EQ(games.getPenaltyFrames(), 500);
    auto overlay = Overlay();
    ASSERT_EQ(overlay.size(), 2u);
    EXPECT_EQ(overlay[0], (TextRecorder::Drawn{"Gate 1/4", 100, 50, 1.0f, 1.0f, 255, 255, 255, 255}));
    EXPECT_EQ(overlay[1], (TextRecorder::Drawn{"-10\"", 290, 150, 1.5f, 1.5f, 255, 60, 90, 255}));
    // The figure fades over its last quarter and goes with its timer.
    games.m_display.penaltyAward = 0.125f;
    overlay = Overlay();
    ASSERT_EQ(overlay.size(), 2u);
    EXPECT_EQ(overlay[1].a, 127);
    EXPECT_FLOAT_EQ(overlay[1].sy, 0.75f);
    for (int i = 0; i < 11; ++i) games.update();
    EXPECT_LT(games.m_display.penaltyAward, 0.0f);
    EXPECT_EQ(games.m_display.penaltyAmount, 0u);
    EXPECT_EQ(games.getPrecisionPenalties(), 10u) << "the run's count stays";
    EXPECT_EQ(Overlay().size(), 1u);
}

TEST_F(ArenaGamesTest, TheTimersRunDownAtTheirGamesPace) {
    games.m_gameType = EMS_MST_ArenaGame_BarrelChase;
    games.m_display.barrelHit = 1.0f;
    games.m_display.finalLap = 1.0f; // not the barrel chase's: it stays
    int n = 0;
    // The limit of 1000 ends the loop if the timer never falls.
    while (games.m_display.barrelHit >= 0.0f && n < 1000) {
        games.update();
        ++n;
    }
    EXPECT_NEAR(n, 51, 1) << "0.02 a frame";
    EXPECT_EQ(games.m_display.finalLap, 1.0f);
    games.m_gameType = EMS_MST_ArenaGame_RaceTrack;
    games.m_display.bonusTimeAward = 1.0f;
    games.m_display.bonusTimeAmount = 3;
    games.m_display.lapTimeFlash = 1.0f;
    // 0 means not yet expired, which works because the frames are counted from 1.
    int bonus = 0, lap = 0;
    for (int i = 1; i <= 300; ++i) {
        games.update();
        if (!bonus && games.m_display.bonusTimeAward < 0.0f) bonus = i;
        if (!lap && games.m_display.lapTimeFlash < 0.0f) lap = i;
    }
    EXPECT_EQ(bonus, 84) << "0.012 a frame";
    EXPECT_NEAR(lap, 201, 1) << "0.005 a frame";
    EXPECT_EQ(games.m_display.bonusTimeAmount, 0u);
    EXPECT_LT(games.m_display.finalLap, 0.0f);
    EXPECT_GT(games.m_display.finalLap, -0.005f) << "a timer stops once below 0";
}

TEST_F(ArenaGamesTest, TheRaceOverlayShowsTheLapsTheFastLapAndOneBanner) {
    games.m_gameType = EMS_MST_ArenaGame_RaceTrack;
    games.setMissionTotalLaps(2);
    games.setTotalRaceGatesInLap(2);
    games.resetGameStats();
    // 3131 frames at 0.02 s are 62.62 s.
    Run(3131); // 1'02"62
    using D = TextRecorder::Drawn;
    auto overlay = Overlay();
    ASSERT_EQ(overlay.size(), 3u);
    EXPECT_EQ(overlay[0], (D{"Lap 1/2 [Gate 0/6]", 60, 50, 1.0f, 1.0f, 255, 255, 255, 255}));
    EXPECT_EQ(overlay[1], (D{"This Lap:  1'02\"62", 270, 100, 1.0f, 1.0f, 255, 255, 255, 255}));
    EXPECT_EQ(overlay[2], (D{"Fast Lap: --'--\"--", 60, 100, 1.0f, 1.0f, 190, 255, 40, 255}));
    // This crossing starts lap 2 of 2, so the bonus, the fast lap and the final lap banner all
    // come up together. The bonus is drawn before the fast lap, which moves from index 2 to 3.
    games.incCurrentRaceLap(3.0f);
    games.m_display.lapTimeFlash = 0.15f; // blink bit 1
    overlay = Overlay();
    ASSERT_EQ(overlay.size(), 5u);
    EXPECT_EQ(overlay[1].text, "This Lap:  0'00\"00");
    EXPECT_EQ(overlay[2], (D{"+3\"", 290, 150, 1.5f, 1.5f, 190, 255, 40, 255}));
    EXPECT_EQ(overlay[3], (D{"Fast Lap:  1'02\"62", 60, 100, 1.0f, 1.0f, 255, 255, 255, 255}));
    // In its dark phase the banner is still drawn, with alpha 0, so the number of texts does not
    // change as it blinks.
    EXPECT_EQ(overlay[4], (D{"Final Lap!", 280, 200, 1.0f, 1.0f, 255, 255, 255, 0}));
    games.m_display.lapTimeFlash = 0.25f; // blink bit 0
    games.m_display.finalLap = 0.15f;
    overlay = Overlay();
    // The dim phase halves all four channels, rounding down: 190, 255, 40, 255 become 95, 127, 20,
    // 127.
    EXPECT_EQ(overlay[3], (D{"Fast Lap:  1'02\"62", 60, 100, 1.0f, 1.0f, 95, 127, 20, 127}));
    EXPECT_EQ(overlay[4], (D{"Final Lap!", 280, 200, 1.0f, 1.0f, 255, 255, 255, 255}));
    // The final lap timer is still at 0.15, in its visible phase, so only the wrong way token can
    // be what displaces that banner.
    games.setWrongWayToken(true);
    overlay = Overlay();
    EXPECT_EQ(overlay.back(), (D{"Wrong Way!", 280, 200, 1.0f, 1.0f, 255, 60, 90, 255})) << "and no \"Final Lap!\"";
    EXPECT_EQ(overlay.size(), 5u);
}

TEST_F(ArenaGamesTest, TheResultComesFromTheMissionsSuccessOrFailure) {
    saMiniGameSuccess(1234);
    EXPECT_TRUE(games.getMinigameStats().bSuccess);
    EXPECT_EQ(games.getMinigameStats().timeTaken, 1234u);
    // A failure also wipes the time left by the success before it.
    saMiniGameFailure();
    EXPECT_FALSE(games.getMinigameStats().bSuccess);
    EXPECT_EQ(games.getMinigameStats().timeTaken, 0u);
    // A mission reset clears the totals the props and nodes count in again, not the run's counts.
    games.addHuntBarrel();
    games.setMissionTotalLaps(2);
    games.m_barrelHunt.barrelsHit = 1;
    games.m_gameType = EMS_MST_ArenaGame_BarrelChase;
    saResetArenaGames();
    EXPECT_EQ(games.m_barrelHunt.barrelsTotal, 0u);
    EXPECT_EQ(games.m_raceTrack.totalLaps, 0u);
    EXPECT_EQ(games.getNumHitHuntBarrels(), 1u);
    EXPECT_EQ(saGetCurrentArenaGame(), EMS_MST_ArenaGame_BarrelChase) << "the car's arena game number";
}

} // namespace
