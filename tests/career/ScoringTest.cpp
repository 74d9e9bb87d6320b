// The scoring rules: pay in single precision, accuracy and time bonuses, ranks, pass marks,
// failure reasons, unlocks, the career write and the score screen's texts over scripted stunts;
// the check code's MD5 against RFC 1321's test suite; the high-score tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "Frontend/FrontendGlobals.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/SaveGameFiles.h"
#include "Game/md5.h"
#include "career/StuntFixture.h"

namespace {

// The braces fill the node by position, so the order must stay percentage, seconds left, chase
// flag, rank. The flag is stored as an unsigned 1 or 0.
StuntScoreNode Node(int pct, float secs, bool chase, unsigned rank) { return StuntScoreNode{pct, secs, chase ? 1u : 0u, rank}; }

// The expected sums scale with the basic pay of the node's rank. At rank 2 that is 600: 83% pays
// 1.6 times it, 960, and 3.07 seconds pay 600 x 3.07 = 1842, rounded up to the next ten, 1850. At
// rank 5, 0.99 x 1500 = 1485 gives 1490. The chase node has 5 seconds left and still earns no time
// bonus.
TEST(Pay, WorkedExamples) {
    struct Case {
        StuntScoreNode n;
        u32 basic, accuracy, time;
    } cases[] = {
        {Node(100, 12.5f, false, 0), 200, 2000, 2500},
        {Node(83, 3.07f, false, 2), 600, 960, 1850},
        {Node(97, 5.0f, true, 1), 400, 5280, 0},
        {Node(90, 30.0f, false, 0), 200, 880, 4000}, // 30 s count as 20
        {Node(80, 0.99f, false, 5), 1500, 2400, 1490},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CScoringState::AddBasicPay(c.n), c.basic);
        EXPECT_EQ(CScoringState::AddAccuracyBonus(c.n), c.accuracy) << c.n.iStuntPercentage;
        EXPECT_EQ(CScoringState::AddTimeLimitBonus(c.n), c.time) << c.n.fSecondsLeft;
    }
    // A stored rank outside the table pays nothing rather than reading past it.
    EXPECT_EQ(CScoringState::AddBasicPay(Node(100, 1.0f, false, 6)), 0u);
}

// The two arrays run in parallel. Pairs such as 79 and 80, 84 and 85, 94 and 95, 99 and 100 sit on
// both sides of a step, while -5 and the largest int check that results outside 0 to 100 are held
// to the first and last index.
TEST(Pay, AccuracyIndexBoundaries) {
    const int pct[] = {-5, 74, 75, 79, 80, 84, 85, 94, 95, 99, 100, 150, 2147483647};
    const int index[] = {0, 0, 0, 0, 1, 1, 2, 3, 4, 4, 5, 5, 5};
    for (size_t i = 0; i < std::size(pct); ++i) EXPECT_EQ(CScoringState::AccuracyIndex(pct[i]), index[i]) << pct[i];
}

// Time runs at 50 frames a second and whole minutes are dropped: 3050 frames are 61 seconds, which
// leaves 1. The 49 odd frames read as 0.99, not 0.98, so the hundredths are not simply frames
// divided by 50. Large counts are capped at 299,999 frames, the last frame of 99 minutes 59
// seconds.
TEST(Pay, SecondsLeftDropMinutes) {
    EXPECT_FLOAT_EQ(CScoringState::SecondsLeftFromFrames(61 * 50), 1.0f);
    EXPECT_FLOAT_EQ(CScoringState::SecondsLeftFromFrames(49), 0.99f);
    EXPECT_FLOAT_EQ(CScoringState::SecondsLeftFromFrames(625), 12.5f);
    EXPECT_FLOAT_EQ(CScoringState::SecondsLeftFromFrames(10'000'000), CScoringState::SecondsLeftFromFrames(299'999));
}

TEST(PassMarks, ByLevelAndOutside) {
    // The mark rises in bands over the twenty career levels: 75 for 0 and 1, 80 for 2 to 9, 85 for
    // 10 to 15 and 90 for 16 to 19.
    const int expected[20] = {75, 75, 80, 80, 80, 80, 80, 80, 80, 80, 85, 85, 85, 85, 85, 85, 90, 90, 90, 90};
    for (int l = 0; l < 20; ++l) EXPECT_EQ(CScoringState::PassMark(l, ""), expected[l]) << l;
    // Indices with no level of their own fall back to the lowest mark, 75, so a bad index must not
    // be used to read a table.
    for (int l : {-1, 58, 1000}) EXPECT_EQ(CScoringState::PassMark(l, ""), 75) << l;
    // Copies of a career level take its mark: "Monaco 4 - No Cameras" (43) is Monaco 4 (19),
    // "Egypt - No Cameras" (38) is Egypt (14), the arena levels are the shows' (1).
    EXPECT_EQ(CScoringState::PassMark(43, ""), 90);
    EXPECT_EQ(CScoringState::PassMark(38, ""), 85);
    EXPECT_EQ(CScoringState::PassMark(29, ""), 75);
}

// The scoring code works on globals and static members, so every test starts from a blank career
// and blank save data. Tests script a stunt with PlayStunt, call OnInitialise with the result (a
// percentage, or a negative failure code) and then look at the state, the globals and the career.
class Scoring : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::LeaveStunt();
        Career = CCareer();
        std::strcpy(Career.PlayerName, "ALICE");
        SaveGameFiles = CSaveGameFiles();
        // A static that outlives the state object. Promotion is judged against it, so a rank left
        // by an earlier test would change the outcome.
        CScoringState::iPlayerRankAtStartOfFilm = 0;
        CScoringState::piMenus = nullptr;
    }
    void TearDown() override {
        kvtest::LeaveStunt();
        // Mode 1 is live play. The career step test switches to 0 for its replay case, and later
        // tests need the live setting back.
        SetRecordReplayMode(1);
    }
    // One object serves the whole test, and several tests call OnInitialise on it repeatedly, so
    // that call has to overwrite whatever the previous result left behind.
    CScoringState state;
};

TEST_F(Scoring, FirstLondonStuntPaidAndWritten) {
    kvtest::PlayStunt(0, 0); // "fstunt 1" of "London"
    state.OnInitialise(nullptr, 100);
    // 200 basic pay, 2000 for full accuracy and 2500 for 12.5 seconds left. PlayStunt's default
    // countdown supplies the time.
    EXPECT_EQ(state.iTotalPay, 4700u);
    EXPECT_STREQ(state.sDailyPay, "$200");
    EXPECT_STREQ(state.sAccuracy, "100%");
    EXPECT_STREQ(state.sSecondsLeft, "12.50 Secs");
    EXPECT_STREQ(state.sPlayerRank, "Rookie Daily Pay");
    EXPECT_STREQ(state.sLevelName, "Toothless In Wapping");
    EXPECT_STREQ(state.sLevelNameEarnings, "Toothless In Wapping Earnings");
    EXPECT_STREQ(state.sStuntName, "Hiccup With The Pickup");
    // The total already counts this stunt, although the career record receives it only in the
    // CareerStep call below.
    EXPECT_STREQ(state.sTotalCareerEarnings, "$4700");
    EXPECT_EQ(failedReason, failed_not);
    state.CareerStep();
    EXPECT_EQ(Career.LevelNum, 0);
    EXPECT_EQ(Career.MissionNum, 1);
    EXPECT_EQ(Career.LondonStuntPercentages[0], 100);
    EXPECT_EQ(Career.CareerStunts[0].iStuntPercentage, 100);
    EXPECT_FLOAT_EQ(Career.CareerStunts[0].fSecondsLeft, 12.5f);
    // The entries hold their own earnings and the code of that number.
    EXPECT_EQ(CScoringState::HighScore.Earnings, 4700u);
    EXPECT_STREQ(CScoringState::HighScore.Name, "ALICE");
    MD5_CTX expected;
    // The hashed text is the film's name, a fixed phrase, the player's name and the earnings in
    // decimal, joined without separators or a terminator. A change to any part changes the code
    // that goes with the entry.
    std::string text = "London725 grains of sandbankALICE4700";
    MD5Init(&expected);
    MD5Update(&expected, reinterpret_cast<const u8*>(text.data()), static_cast<unsigned>(text.size()));
    // MD5Final takes just the context and leaves the result in its digest member, which is why the
    // comparison reads it from there.
    MD5Final(&expected);
    EXPECT_EQ(std::memcmp(CScoringState::HighScore.Code.digest, expected.digest, 16), 0);
}

// Without a countdown the mission's clock gives the time left: only under a time limit. Counting
// up without one, the time it shows is time spent, which pays no bonus.
TEST_F(Scoring, TheMissionClockPaysTimeLeftOnlyUnderALimit) {
    // The mission and its clock are shared by all tests, so the clock is copied here and put back
    // at the end.
    CTimer& clock = *CMission::GetInstance()->GetTimer();
    const CTimer saved = clock;
    const struct {
        u32 limit, elapsed;
        float secondsLeft;
        u32 timeBonus;
    } cases[] = {
        {0, 625, 0.0f, 0},          // 12.5 s spent, no limit
        {0, 1, 0.0f, 0},
        {1500, 625, 17.5f, 3500},   // 30 s allowed, 12.5 s spent
        {1500, 1500, 0.0f, 0},      // the limit reached
    };
    for (const auto& c : cases) {
        kvtest::PlayStunt(0, 0, 0); // no countdown
        // The clock is set after PlayStunt and before OnInitialise, which reads it. The base frame
        // of 100 makes sure elapsed time is taken as current minus base. With a limit of 1500 and
        // 625 frames elapsed, 875 remain: 17.5 seconds, worth 17.5 x 200 = 3500.
        clock.m_iTimeLimit = c.limit;
        clock.m_iBaseFrame = 100;
        clock.m_iCurFrame = 100 + c.elapsed;
        state.OnInitialise(nullptr, 100);
        EXPECT_FLOAT_EQ(state.CurrentStuntNode.fSecondsLeft, c.secondsLeft) << c.limit << " " << c.elapsed;
        EXPECT_EQ(state.iTimeBonus, c.timeBonus) << c.limit << " " << c.elapsed;
    }
    clock = saved;
}

// 74 is one point under this level's mark of 75. A score that is too low shows FAILED in the pay
// items, whereas a negative failure code leaves the same items blank.
TEST_F(Scoring, BelowThePassMarkTryHarder) {
    kvtest::PlayStunt(0, 1); // "stunt 2"
    // An earlier, worse result, so that the career step has something to improve on: 74 replaces
    // 50 in the stunt's node even though the film's percentage stays 0.
    Career.CareerStunts[1].iStuntPercentage = 50;
    state.OnInitialise(nullptr, 74);
    EXPECT_TRUE(state.bFailed);
    EXPECT_EQ(failedReason, failed_notGoodEnough);
    EXPECT_EQ(state.iTotalPay, 0u);
    EXPECT_STREQ(state.ScoreItemText(3), "FAILED");
    EXPECT_STREQ(state.ScoreItemText(4), "FAILED");
    EXPECT_STREQ(state.ScoreItemText(6), "FAILED");
    EXPECT_STREQ(state.ScoreItemText(11), "SCENE FAILED : TRY HARDER");
    EXPECT_EQ(state.ScoreItemState(17), 0);
    state.CareerStep();
    EXPECT_EQ(Career.MissionNum, 0);              // no progress
    EXPECT_EQ(Career.LondonStuntPercentages[1], 0); // kept only when passed
    EXPECT_EQ(Career.CareerStunts[1].iStuntPercentage, 74); // the better failed result is kept
    // OnFinish returns 0 after a failure and 1 after a pass.
    EXPECT_EQ(state.OnFinish(), 0u);
}

TEST_F(Scoring, FailureCodesGiveTheirReasons) {
    const FAILURE_REASON reasons[] = {failed_WrongWay, failed_TooSlow, failed_OutOfTime, failed_WreckedCar,
                                      failed_ChaseCarDamaged, failed_FallenOff, failed_CarOverturned, failed_CameraHit,
                                      failed_YouMissed, failed_Fatality, failed_AheadChopper, failed_AheadTank, failed_TooFar};
    kvtest::PlayStunt(0, 1); // "stunt 2"
    // Code n is passed as -n and its reason sits at reasons[n - 1]. The cast through u32 keeps the
    // 32-bit pattern, so -3 arrives as 0xFFFFFFFD even where DWORD is wider than 32 bits.
    for (int code = 1; code <= 13; ++code) {
        state.OnInitialise(nullptr, static_cast<DWORD>(static_cast<u32>(-code)));
        EXPECT_EQ(failedReason, reasons[code - 1]) << code;
        EXPECT_TRUE(state.bFailed);
    }
    // A code past the known reasons still fails the stunt but leaves failedReason at failed_not.
    // Whether the stunt failed must therefore be read from bFailed, not from the reason.
    state.OnInitialise(nullptr, static_cast<DWORD>(static_cast<u32>(-14)));
    EXPECT_EQ(failedReason, failed_not);
    EXPECT_TRUE(state.bFailed);
    state.OnInitialise(nullptr, static_cast<DWORD>(static_cast<u32>(-3)));
    EXPECT_STREQ(state.ScoreItemText(11), "SCENE FAILED : OUT OF TIME");
    for (int item : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 19, 20, 21}) EXPECT_STREQ(state.ScoreItemText(item), "") << item;
    EXPECT_STREQ(state.ScoreItemText(0), "Toothless In Wapping");
}

// The end menu's flag: set by every failure, cleared by a pass, whatever it held before.
TEST_F(Scoring, EveryFailureAndOnlyAFailureFlagsTheEndMenu) {
    kvtest::PlayStunt(0, 1); // "stunt 2", pass mark 75
    struct Case {
        int code;
        bool failed;
    };
    for (const Case& c : {Case{100, false}, Case{75, false}, Case{74, true}, Case{0, true}, Case{-3, true}, Case{-99, true}}) {
        // Both starting values are tried because a version that only ever set the flag, or only
        // ever cleared it, would pass with one of them.
        for (bool before : {false, true}) {
            CInGameMenuState::bStuntFailed = before;
            state.OnInitialise(nullptr, static_cast<DWORD>(c.code));
            EXPECT_EQ(CInGameMenuState::bStuntFailed, c.failed) << c.code << " after " << before;
        }
    }
    CInGameMenuState::bStuntFailed = false;
}

TEST_F(Scoring, RanksFromEarnings) {
    // 20000 and 20001 show that a threshold must be exceeded, not just reached, to gain the rank.
    const u32 earnings[] = {0, 20000, 20001, 50001, 100001, 150001, 200001};
    const u32 ranks[] = {0, 0, 1, 2, 3, 4, 5};
    for (size_t i = 0; i < std::size(earnings); ++i) {
        // 99 is no rank, so a call that left the output untouched would be noticed.
        u32 r = 99;
        state.CalculateRank(earnings[i], r);
        EXPECT_EQ(r, ranks[i]) << earnings[i];
    }
    char name[32];
    const char* names[] = {"Rookie", "Professional", "Senior", "Lead", "Assistant Coordinator", "Coordinator"};
    for (u32 r = 0; r < 6; ++r) {
        CScoringState::PrintRankToString(r, name, sizeof name);
        EXPECT_STREQ(name, names[r]);
    }
    CScoringState::PrintRankToString(6, name, sizeof name);
    EXPECT_STREQ(name, "UNDEFINED RANK!");
    // In this mode the rank comes from the film instead of the earnings. A level name that belongs
    // to no film returns the caller's fallback, here 77.
    CareerMode = FILMOGRAPHY;
    struct { const char* level; u32 rank; } films[] = {{"London", 0}, {"Louisiana", 1}, {"Bangkok", 2}, {"Alps", 3},
                                                       {"Switzerland", 3}, {"Egypt", 4}, {"Monaco", 5}, {"Arena Show Stunts", 0},
                                                       {"Precision Tests", 77}};
    for (auto& f : films) EXPECT_EQ(CScoringState::FilmRankByLevelName(f.level, 77), f.rank) << f.level;
    // The rank of the level being played, whatever the earnings.
    for (auto [level, rank] : {std::pair{3, 1u}, {10, 3u}, {16, 5u}, {1, 0u}}) {
        kvtest::PlayStunt(level, 0);
        u32 r = 99;
        // By earnings alone a million would give rank 5, so the lower ranks expected here can come
        // only from the level.
        state.CalculateRank(1'000'000, r);
        EXPECT_EQ(r, rank) << gs_LevelList.GetLevelName();
    }
}

TEST_F(Scoring, LastStuntUnlocksAndPromotion) {
    // Earlier London stunts make 124,000 (31,000 each) and this one 3,580: promoted from 0 to 3.
    for (int i = 0; i < 4; ++i) Career.CareerStunts[i] = Node(100, 20.0f, false, 4);
    kvtest::PlayStunt(0, 4); // "lstunt 5"
    state.OnInitialise(nullptr, 90);
    EXPECT_TRUE(state.bPromoted);
    EXPECT_EQ(CScoringState::iPlayerRankAtEndOfFilm, 3u);
    EXPECT_EQ(state.iTotalCareerEarnings, 127580u);
    EXPECT_STREQ(state.sPlayerRankPromotion, "You Have Been Promoted To Lead");
    // The unlocks are made by OnInitialise, before the career step runs.
    EXPECT_EQ(Career.m_aCarLockStatus[SA_ECT_CapriBonus2], static_cast<u32>(SA_ELS_Newly_Unlocked));
    EXPECT_EQ(SaveGameFiles.m_aTrackGameLockStatus[0], static_cast<u32>(SA_ELS_Newly_Unlocked));
    EXPECT_EQ(SaveGameFiles.m_aBarrelGameLockStatus[0], static_cast<u32>(SA_ELS_Newly_Unlocked));
    state.CareerStep();
    EXPECT_EQ(Career.LevelNum, 1); // on to the arena show after London
    EXPECT_EQ(Career.MissionNum, 0);
}

TEST_F(Scoring, FailedLastStuntStillOpensTheTrackAndSixthOpensTrackSix) {
    // Tracks 0 to 4 are open beforehand, so Monaco's track 5 completes the first six, and that in
    // turn opens track 6. The stunt ends out of time, which must not prevent either.
    for (int t = 0; t < 5; ++t) SaveGameFiles.m_aTrackGameLockStatus[t] = SA_ELS_Unlocked;
    kvtest::PlayStunt(19, 0); // "lstunt 25" of "Monaco 4"
    state.OnInitialise(nullptr, static_cast<DWORD>(static_cast<u32>(-3)));
    EXPECT_EQ(SaveGameFiles.m_aTrackGameLockStatus[5], static_cast<u32>(SA_ELS_Newly_Unlocked));
    EXPECT_EQ(SaveGameFiles.m_aTrackGameLockStatus[6], static_cast<u32>(SA_ELS_Newly_Unlocked));
}

TEST_F(Scoring, StuntCarUnlockedOnceTenAboveTheMark) {
    kvtest::PlayStunt(16, 0); // "fstunt 21" of "Monaco 1"
    // This level's mark is 90, so 100 is exactly the ten points above it that the car needs.
    state.OnInitialise(nullptr, 100);
    EXPECT_EQ(Career.m_aCarLockStatus[SA_ECT_Db7], static_cast<u32>(SA_ELS_Newly_Unlocked));
    EXPECT_EQ(GetWinToyInfo()->iVehicleA, SA_ECT_Db7);
    // Once the car is plainly unlocked, the same result must neither mark it as new again nor
    // announce it: iVehicleA goes back to -1 instead of keeping the car from the previous call.
    Career.m_aCarLockStatus[SA_ECT_Db7] = SA_ELS_Unlocked;
    state.OnInitialise(nullptr, 100);
    EXPECT_EQ(Career.m_aCarLockStatus[SA_ECT_Db7], static_cast<u32>(SA_ELS_Unlocked));
    EXPECT_EQ(GetWinToyInfo()->iVehicleA, -1);
}

TEST_F(Scoring, ChaseShowsNoTimeTexts) {
    // The countdown still has 625 frames left, so the missing bonus and the blank time texts come
    // from the chase flag and not from a lack of time.
    kvtest::PlayStunt(7, 0, 625, 0, kvtest::kChase); // "stunt 10" of "Bangkok2"
    state.OnInitialise(nullptr, 97);
    EXPECT_EQ(state.iTimeBonus, 0u);
    for (int item : {6, 19, 21}) EXPECT_STREQ(state.ScoreItemText(item), "") << item;
    EXPECT_STRNE(state.ScoreItemText(4), "");
}

TEST_F(Scoring, FilmographyWritesNothing) {
    // The mode has to be set before OnInitialise, which chooses between film and career earnings
    // by it.
    CareerMode = FILMOGRAPHY;
    kvtest::PlayStunt(0, 0); // "fstunt 1" of "London"
    state.OnInitialise(nullptr, 100);
    EXPECT_EQ(state.iFilmEarnings, 4700u); // started from zero, not from whatever was there
    EXPECT_STREQ(state.ScoreItemText(10), "");
    EXPECT_STREQ(state.ScoreItemText(13), "");
    state.WriteCareerData();
    EXPECT_EQ(Career.MissionNum, 0);
}

// Three conditions must hold together: the state below is 0x700001, play is live and the mode is
// career. Each of the last three cases breaks one of them and leaves the others true.
TEST_F(Scoring, TheCareerStepRunsOnlyAtTheEndOfALiveCareerStunt) {
    struct Case {
        const char* name;
        DWORD below;
        bool live;
        int mode;
        bool written;
    } cases[] = {
        {"career play, live", 0x700001, true, CONTINUECAREER, true},
        {"career play, a replay", 0x700001, false, CONTINUECAREER, false},
        {"career play, filmography", 0x700001, true, FILMOGRAPHY, false},
        {"another state below", 0x700002, true, CONTINUECAREER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Career = CCareer();
        std::strcpy(Career.PlayerName, "ALICE");
        SetRecordReplayMode(c.live ? 1u : 0u);
        CareerMode = static_cast<u32>(c.mode);
        kvtest::PlayStunt(0, 1); // "stunt 2"
        CGameState below;
        below.m_dwID = c.below;
        state.m_pPreviousState = &below;
        state.OnInitialise(nullptr, 90);
        // Emptied after OnInitialise, so earnings found here later must have been written by
        // OnFinish.
        CScoringState::HighScore = HighScoreNode();
        // All four cases pass the stunt, so the return value is 1 even when nothing is written to
        // the career.
        EXPECT_EQ(state.OnFinish(), 1u);
        // The object pointed to is local to this loop pass while the state lives on, so the
        // pointer must be dropped before the pass ends.
        state.m_pPreviousState = nullptr;
        EXPECT_EQ(Career.MissionNum, c.written ? 2 : 0);
        EXPECT_EQ(Career.LondonStuntPercentages[1], c.written ? 90 : 0);
        EXPECT_EQ(CScoringState::HighScore.Earnings != 0, c.written);
    }
}

std::string Hex(const MD5_CTX& c) {
    char out[33];
    // Each call writes two digits and a terminator, and the next call overwrites that terminator.
    // The last one lands in out[32], hence 33 bytes.
    for (int k = 0; k < 16; ++k) std::snprintf(out + 2 * k, 3, "%02x", c.digest[k]);
    return out;
}

TEST(Md5, Rfc1321TestSuite) {
    struct { const char* in; const char* out; } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The 62-character input leaves no room in its 64-byte block for the padding and length, so a
    // second block is needed; the 80-character one fills a block with data and carries on into the
    // next.
    for (auto& t : suite) {
        MD5_CTX c;
        MD5Init(&c);
        MD5Update(&c, reinterpret_cast<const u8*>(t.in), static_cast<unsigned>(std::strlen(t.in)));
        MD5Final(&c);
        EXPECT_EQ(Hex(c), t.out) << t.in;
    }
    // Fed in pieces, the same digest.
    MD5_CTX c;
    MD5Init(&c);
    const char* text = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    // Eleven pieces of 7 bytes and a last one of 3. The piece starting at 63 crosses the 64-byte
    // block edge, so the buffered bytes must be joined correctly with the new ones.
    for (int i = 0; i < 80; i += 7) MD5Update(&c, reinterpret_cast<const u8*>(text + i), i + 7 <= 80 ? 7 : 80 - i);
    MD5Final(&c);
    EXPECT_EQ(Hex(c), "57edf4a22be3c955ac49da2e2107b67a");
}

HighScoreNode Entry(const char* name, u32 earnings) {
    HighScoreNode n;
    std::snprintf(n.Name, sizeof n.Name, "%s", name);
    n.Earnings = earnings;
    // The low byte of the earnings marks the digest, for example 500 gives 0xF4.
    n.Code.digest[0] = static_cast<u8>(earnings);
    return n;
}

TEST(HighScores, AddEntryPlacesAndDrops) {
    HighScoreNode table[5] = {Entry("A", 500), Entry("B", 400), Entry("C", 300), Entry("D", 200), Entry("E", 100)};
    // A tie goes to the newcomer: N enters above C, which has the same 300, and E falls off the
    // end. The lowest entry is then D with 200, so 199 is turned away.
    EXPECT_TRUE(CSaveGameFiles::AddEntry(table, Entry("N", 300)));
    const char* names[] = {"A", "B", "N", "C", "D"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(table[i].Name, names[i]) << i;
    EXPECT_FALSE(CSaveGameFiles::AddEntry(table, Entry("Z", 199)));
    HighScoreNode empty[5];
    // By the same tie rule, zero earnings still take first place in an empty table.
    EXPECT_TRUE(CSaveGameFiles::AddEntry(empty, Entry("F", 0)));
    EXPECT_STREQ(empty[0].Name, "F");
}

TEST(HighScores, AssignmentCopiesDigestOnly) {
    HighScoreNode a = Entry("A", 7);
    // The context's working buffer is given a value so that the test can tell a copy of the whole
    // context from a copy of the digest alone.
    a.Code.buf[0] = 0x1234;
    std::memset(a.Code.digest, 0x5A, 16);
    HighScoreNode b;
    b = a;
    EXPECT_EQ(std::memcmp(b.Code.digest, a.Code.digest, 16), 0);
    EXPECT_EQ(b.Code.buf[0], 0u);
    EXPECT_STREQ(b.Name, "A");
}

// A fresh save holds 0 for every course lock except the first auto test, which holds 2.
TEST(HighScores, FreshTablesOpenOnlyAutoTestZero) {
    CSaveGameFiles s;
    for (u32 v : s.m_aTrackGameLockStatus) EXPECT_EQ(v, 0u);
    EXPECT_EQ(s.m_aAutoTestGameLockStatus[0], 2u);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(s.m_aAutoTestGameLockStatus[i], 0u);
    for (u32 v : s.m_aBarrelGameLockStatus) EXPECT_EQ(v, 0u);
}

} // namespace
