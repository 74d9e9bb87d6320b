// The career record and its trailer clip lists: the seeded draw, the lookups, the defaults and the
// cheats, and the stored image read back byte for byte from files the save-file writer made,
// with every kind of damage refused and the live record left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "Frontend/FrontendGlobals.h"
#include "Game/SaveFiles.h"
#include "saves/SaveFileWriter.h"

namespace {

// The seed steps to 0 * 1664525 + 1013904223. Its low 23 bits, 7271263, are read as the fraction
// 0.8668 of 2^23, and 0.8668 * 511 = 442.9 is cut to 442.
TEST(TrailerClips, GeneratorFromSeedZero) {
    SetTrailerClipSeed(0);
    EXPECT_EQ(localRand(), 442);
    EXPECT_EQ(GetTrailerClipSeed(), 1013904223u);
}

TEST(TrailerClips, SlotCountsAndLookups) {
    // Indexed by the film's enum value, 28 slots in all. The count bounds the slot loops in the
    // draw tests below.
    const int expected[] = {6, 5, 4, 4, 5, 4};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(GetMovieSlotCount(static_cast<eFilms>(f)), expected[f]) << f;
    // Values outside the six films give -1 rather than 0, so a loop up to the count still runs no
    // pass.
    for (int f : {-1, 6, 10, 11}) EXPECT_EQ(GetMovieSlotCount(static_cast<eFilms>(f)), -1) << f;
    EXPECT_EQ(GetClipList(MONACO_FILM, 4), nullptr);
    EXPECT_EQ(GetClipList(ARENASTUNT1, 0), nullptr);
    CareerTrailerClips clips;
    std::memset(&clips, 0xFF, sizeof clips);
    EXPECT_EQ(GetFilmClip(clips, MONACO_FILM, 4), -1);
    EXPECT_EQ(GetFilmClip(clips, ARENASTUNT2, 0), -1);
    // Every slot holds -1 here, so comparing the clip alone would find a match; the film has to be
    // rejected first.
    EXPECT_FALSE(IsClipInCareer(clips, INVALID_FILM, -1));
}

TEST(TrailerClips, EveryDrawHoldsCandidatesAndFixedSlots) {
    // Each seed starts from a record filled with -1, so a slot the draw skipped would not pass as
    // a leftover from the seed before.
    for (u32 seed : {0u, 1u, 77u, 0xDEADBEEFu, 123456789u}) {
        CareerTrailerClips clips;
        std::memset(&clips, 0xFF, sizeof clips);
        SetTrailerClipSeed(seed);
        for (eFilms f : {BANGKOK_FILM, EGYPT_FILM, LONDON_FILM, SWITZ_FILM, LOUISIANA_FILM, MONACO_FILM})
            GenerateMovieClipList(GetCareerMovieSlots(clips, f), f);
        for (int f = 0; f < 6; ++f) {
            for (int s = 0; s < GetMovieSlotCount(static_cast<eFilms>(f)); ++s) {
                const int* list = GetClipList(static_cast<eFilms>(f), s);
                // GetClipCount gives the length of the list, so the set holds exactly the clips
                // this slot may draw.
                std::set<int> candidates(list, list + GetClipCount(list));
                EXPECT_TRUE(candidates.count(GetFilmClip(clips, static_cast<eFilms>(f), s))) << f << "/" << s;
            }
        }
        // These four slots hold the same clip whatever the seed.
        EXPECT_EQ(clips.LouisianaClips[0], 512);
        EXPECT_EQ(clips.LouisianaClips[2], 1);
        EXPECT_EQ(clips.MonacoClips[2], 8);
        EXPECT_EQ(clips.MonacoClips[3], 16);
        EXPECT_TRUE(IsClipInCareer(clips, LOUISIANA_FILM, 512));
    }
}

TEST(TrailerClips, GoldenDrawForSeedZeroInFilmOrder) {
    // Drawn in the career's order from seed 0: the record is fixed by the generator alone.
    CareerTrailerClips clips;
    std::memset(&clips, 0xFF, sizeof clips);
    SetTrailerClipSeed(0);
    // All films share one running seed, so the order of the calls is part of the result: drawing
    // Egypt before Bangkok would give both films other clips from the same seed.
    for (eFilms f : {BANGKOK_FILM, EGYPT_FILM, LONDON_FILM, SWITZ_FILM, LOUISIANA_FILM, MONACO_FILM})
        GenerateMovieClipList(GetCareerMovieSlots(clips, f), f);
    // The first draw (442 mod 2 = 0) gives Bangkok slot 1 its first candidate.
    EXPECT_EQ(clips.BangkokClips[0], 1);
    // Recompute independently: the generator's sequence and the draw order.
    u32 seed = 0;
    // The low 23 bits go under the exponent of 1.0, which makes a float from 1 up to just below 2.
    // Taking off 1 and scaling by 511 gives 0 to 510. The seed is unsigned, so the multiplication
    // wraps by definition, and the wrap is part of the sequence.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        u32 bits = 0x3F800000u | (seed & 0x7FFFFFu);
        float f;
        std::memcpy(&f, &bits, 4);
        return static_cast<int>((f - 1.0f) * 511.0f);
    };
    for (eFilms f : {BANGKOK_FILM, EGYPT_FILM, LONDON_FILM, SWITZ_FILM, LOUISIANA_FILM, MONACO_FILM})
        for (int s = 0; s < GetMovieSlotCount(f); ++s) {
            const int* list = GetClipList(f, s);
            // One draw is used up per slot, the fixed ones included, and the clip is the draw
            // modulo the list's length. An extra or missing draw would shift every later slot.
            EXPECT_EQ(GetFilmClip(clips, f, s), list[next() % GetClipCount(list)]) << f << "/" << s;
        }
}

// The fixture holds no state; each test makes its own CCareer. The name hides nothing in kvsave,
// whose CareerRecord is the writer's description of a file and needs its prefix here.
class CareerRecord : public ::testing::Test {};

TEST_F(CareerRecord, DefaultsAndLocks) {
    CCareer c;
    EXPECT_TRUE(c.IsBlank());
    EXPECT_EQ(c.m_aCarLockStatus[SA_ECT_Cutlass], static_cast<u32>(SA_ELS_Newly_Unlocked));
    // The first nine toy groups start with status 2, the rest with 0.
    for (int t = 0; t < NUM_TOY_GROUPS; ++t) EXPECT_EQ(c.m_aToyLockStatus[t], t < 9 ? 2u : 0u) << t;
    c.LevelNum = 3;
    c.CareerStunts[2].iStuntPercentage = 90;
    c.LondonStuntPercentages[1] = 88;
    // A status the lock defaults would not give, so it shows below which calls rewrite the locks
    // and which leave them.
    c.m_aCarLockStatus[3] = SA_ELS_Unlocked;
    c.SetGameDefaults();
    EXPECT_EQ(c.LevelNum, 0);
    EXPECT_EQ(c.CareerStunts[2].iStuntPercentage, 0);
    EXPECT_EQ(c.LondonStuntPercentages[1], 0);
    // SetGameDefaults also draws the trailer clips, so resetting a career moves the shared clip
    // seed on.
    EXPECT_NE(c.m_TrailerClips.LondonClips[0], -1);
    EXPECT_EQ(c.m_aCarLockStatus[3], static_cast<u32>(SA_ELS_Unlocked)); // locks untouched
    // Unlocked game: the lock arrays stay as they are.
    gs_bGameLocked = 0;
    c.SetToyAndCarDefaults();
    EXPECT_EQ(c.m_aCarLockStatus[3], static_cast<u32>(SA_ELS_Unlocked));
    // The flag is a global and outlives this test, so it is left at 1. With it set, the same call
    // locks car 3 again.
    gs_bGameLocked = 1;
    c.SetToyAndCarDefaults();
    EXPECT_EQ(c.m_aCarLockStatus[3], static_cast<u32>(SA_ELS_Locked));
    c.m_aCarLockStatus[3] = SA_ELS_Unlocked;
    // The cheat keeps a car that is already unlocked as it is, and car 4 ends up newly unlocked.
    c.CheatUnlockAllCars();
    EXPECT_EQ(c.m_aCarLockStatus[3], static_cast<u32>(SA_ELS_Unlocked));
    EXPECT_EQ(c.m_aCarLockStatus[4], static_cast<u32>(SA_ELS_Newly_Unlocked));
    c.CheatUnlockAllToys();
    for (u32 s : c.m_aToyLockStatus) EXPECT_NE(s, static_cast<u32>(SA_ELS_Locked));
    // Blank means level 0, mission 0, whatever else is recorded.
    c.CareerStunts[0].iStuntPercentage = 100;
    EXPECT_TRUE(c.IsBlank());
}

TEST_F(CareerRecord, StoredImageIsByteExact) {
    kvsave::CareerRecord r;
    r.name = "ALICE";
    r.level = 7;
    r.mission = 2;
    r.rankAtStartOfFilm = 3;
    // The writer keeps the city percentages as one flat array. London takes the first five, so
    // index 5, with 70 + 5 = 75, comes back as Louisiana's first.
    for (size_t i = 0; i < 24; ++i) r.cityPercentages[i] = static_cast<int32_t>(70 + i);
    r.arenaShows = {81, 82, 83, 84, 85};
    // Multiples of 1.25 this small are exact in a float, so stunt 9 can be compared with ==
    // against 1.25 * 9 = 11.25.
    for (size_t i = 0; i < 29; ++i) r.stunts[i] = {static_cast<int32_t>(i * 3), 1.25f * static_cast<float>(i), static_cast<uint32_t>(i % 2), static_cast<uint32_t>(i % 6)};
    r.toyLocks[20] = 1;
    r.carLocks[51] = 2;
    std::vector<uint8_t> file = kvsave::CareerFile(r);
    CCareer c;
    ASSERT_EQ(CareerFileParse(file.data(), file.size(), c, nullptr), mcOK);
    EXPECT_STREQ(c.PlayerName, "ALICE");
    EXPECT_EQ(c.LevelNum, 7);
    EXPECT_EQ(c.LouisianaStuntPercentages[0], 75);
    EXPECT_EQ(c.ArenaShow5, 85);
    EXPECT_EQ(c.CareerStunts[9].fSecondsLeft, 11.25f);
    // The test sets no clips, so this value and Monaco's come from the writer's own defaults.
    EXPECT_EQ(c.m_TrailerClips.EgyptClips[0], 4);
    EXPECT_EQ(c.m_TrailerClips.MonacoClips[3], 16);
    u8 again[CAREER_FILE_SIZE];
    CareerFileBuild(c, again);
    // Building from the parsed record must give the whole file again, so a field dropped by either
    // the parse or the build shows up here.
    EXPECT_EQ(std::vector<uint8_t>(again, again + sizeof again), file);
}

TEST_F(CareerRecord, DamagedFilesAreRefusedAndLeaveTheRecord) {
    const kvsave::CareerDamage damages[] = {kvsave::CareerDamage::Short, kvsave::CareerDamage::Long,
                                            kvsave::CareerDamage::SizeWord, kvsave::CareerDamage::FlippedByte,
                                            kvsave::CareerDamage::Level58};
    kvsave::CareerRecord r;
    r.level = 1;
    for (kvsave::CareerDamage d : damages) {
        std::vector<uint8_t> file = kvsave::CareerFile(r, d);
        CCareer c;
        // Name and level differ from the file's, so a parse that copied fields before finishing
        // its checks would be seen.
        std::strcpy(c.PlayerName, "KEEP");
        c.LevelNum = 5;
        const char* why = nullptr;
        EXPECT_EQ(CareerFileParse(file.data(), file.size(), c, &why), mcCorruptData) << static_cast<int>(d);
        EXPECT_NE(why, nullptr);
        EXPECT_STREQ(c.PlayerName, "KEEP");
        EXPECT_EQ(c.LevelNum, 5);
    }
}

TEST_F(CareerRecord, ValuesOutsideTheirUsualRangesAreLoadedAsStored) {
    // Nothing the game does with these leaves a table or a loop: they load as they are, and an
    // eight-character name keeps its first seven characters.
    kvsave::CareerRecord r;
    r.rankAtStartOfFilm = 9;
    r.cityPercentages[3] = -40;
    r.arenaShows[4] = 5000;
    r.stunts[3] = {2000, std::nanf(""), 7, 6};
    r.stunts[4].secondsLeft = -3.0f;
    r.clips[0] = 12345; // not one of London slot 0's candidates
    r.toyLocks[2] = 3;
    r.carLocks[51] = 0xFFFFFFFFu;
    CCareer c;
    const char* why = nullptr;
    std::vector<uint8_t> file = kvsave::CareerFile(r, kvsave::CareerDamage::NameWithoutNul);
    ASSERT_EQ(CareerFileParse(file.data(), file.size(), c, &why), mcOK) << why;
    EXPECT_STREQ(c.PlayerName, "ABCDEFG");
    EXPECT_EQ(c.PlayerRankAtStartOfFilm, 9);
    EXPECT_EQ(c.LondonStuntPercentages[3], -40);
    EXPECT_EQ(c.ArenaShow5, 5000);
    EXPECT_EQ(c.CareerStunts[3].iStuntPercentage, 2000);
    // NaN is unequal to itself, so the stored value can't be checked with ==.
    EXPECT_TRUE(std::isnan(c.CareerStunts[3].fSecondsLeft));
    EXPECT_EQ(c.CareerStunts[3].bChaseMission, 7u);
    EXPECT_EQ(c.CareerStunts[3].iPlayerRank, 6u);
    EXPECT_EQ(c.CareerStunts[4].fSecondsLeft, -3.0f);
    EXPECT_EQ(c.m_TrailerClips.LondonClips[0], 12345);
    EXPECT_EQ(c.m_aToyLockStatus[2], 3u);
    EXPECT_EQ(c.m_aCarLockStatus[51], 0xFFFFFFFFu);
}

TEST_F(CareerRecord, ProgressMustLieInTheLevelList) {
    // Level 1 holds one mission: position 1 (past its last) is allowed, 2 is not.
    kvsave::CareerRecord r;
    r.level = 1;
    r.mission = 1;
    CCareer c;
    std::vector<uint8_t> file = kvsave::CareerFile(r);
    EXPECT_EQ(CareerFileParse(file.data(), file.size(), c, nullptr), mcOK);
    r.mission = 2;
    // The file is built anew for each value, and the reason text below shows that the range check
    // refused it, not some other check.
    file = kvsave::CareerFile(r);
    const char* why = nullptr;
    EXPECT_EQ(CareerFileParse(file.data(), file.size(), c, &why), mcCorruptData);
    EXPECT_STREQ(why, "mission out of range");
    // A negative mission is refused as well, so the lower bound matters as much as the upper one.
    r.mission = -1;
    file = kvsave::CareerFile(r);
    EXPECT_EQ(CareerFileParse(file.data(), file.size(), c, nullptr), mcCorruptData);
}

TEST(TrailerFiles, ChecksOfTheFileFormat) {
    for (int f = 0; f < 6; ++f) {
        std::vector<uint8_t> empty = kvsave::EmptyTrailerFile(f);
        TrailerFileView view;
        EXPECT_EQ(TrailerFileParse(f, empty.data(), empty.size(), view, nullptr), mcOK);
        EXPECT_TRUE(view.bEmpty);
        // "No trailer yet" holds only for a file of the film's size, like any other trailer file.
        std::vector<uint8_t> cut = kvsave::EmptyTrailerFile(f, kvsave::TrailerDamage::WrongFileSize);
        const char* why = nullptr;
        EXPECT_EQ(TrailerFileParse(f, cut.data(), cut.size(), view, &why), mcCorruptData) << f;
        EXPECT_STREQ(why, "trailer file is not its film's size");
    }
    std::vector<uint8_t> stream = kvsave::TrailerStream(4, 3000);
    std::vector<uint8_t> good = kvsave::TrailerFile(SWITZ_FILM, stream);
    TrailerFileView view;
    ASSERT_EQ(TrailerFileParse(SWITZ_FILM, good.data(), good.size(), view, nullptr), mcOK);
    // The used count takes in 8 bytes on top of the stream: 3000 + 8 = 3008. A count under 8
    // therefore can't be valid, as the damage list below checks.
    EXPECT_EQ(view.uUsed, 3008u);
    EXPECT_EQ(view.uClipCount, 4u);
    EXPECT_EQ(std::memcmp(view.pData, stream.data(), stream.size()), 0);
    for (kvsave::TrailerDamage d : {kvsave::TrailerDamage::UsedOverSize, kvsave::TrailerDamage::UsedUnder8,
                                    kvsave::TrailerDamage::WrongSum, kvsave::TrailerDamage::WrongFileSize}) {
        std::vector<uint8_t> bad = kvsave::TrailerFile(SWITZ_FILM, stream, d);
        EXPECT_EQ(TrailerFileParse(SWITZ_FILM, bad.data(), bad.size(), view, nullptr), mcCorruptData) << static_cast<int>(d);
    }
    // Sealing refuses data that would not fit the film's file.
    std::vector<u8> buffer(GetTrailerSize(MONACO_FILM));
    // With those 8 bytes, size - 8 bytes of data fill the file exactly, while size - 7 would run
    // one byte past its end.
    EXPECT_TRUE(TrailerFileSeal(buffer.data(), static_cast<unsigned>(buffer.size()), static_cast<unsigned>(buffer.size() - 8)));
    EXPECT_FALSE(TrailerFileSeal(buffer.data(), static_cast<unsigned>(buffer.size()), static_cast<unsigned>(buffer.size() - 7)));
}

// Odd option values are repaired on load, while a wrong size or a changed byte refuses the whole
// file.
TEST(ConfigFile, ChecksAndClampsOnLoad) {
    kvsave::ConfigRecord r;
    r.tables[6][0] = {"BOB", "Lead", 12345, {0xAB, 1, 2}};
    // Comparisons with NaN are false, so a plain test against a lower and upper bound would let it
    // through; it must still come out as 1.0.
    r.music = std::nanf("");
    r.voice = 3.0f;
    r.screenX = 10000;
    r.screenY = -500;
    std::vector<uint8_t> file = kvsave::ConfigFile(r);
    ASSERT_EQ(file.size(), 6340u);
    static ConfigFileContents c;
    ASSERT_EQ(ConfigFileParse(file.data(), file.size(), c, nullptr), mcOK);
    float vol[3];
    // The options are kept as raw bytes: three floats from offset 24 and two ints from offset 40,
    // copied out to read them with their proper types.
    std::memcpy(vol, c.userOptions + 24, sizeof vol);
    EXPECT_EQ(vol[0], 1.0f);
    EXPECT_EQ(vol[1], 1.0f);
    EXPECT_EQ(vol[2], 1.0f);
    int screen[2];
    std::memcpy(screen, c.userOptions + 40, sizeof screen);
    // The screen position is pulled to its limits: 10000 becomes 243 and -500 becomes -41.
    EXPECT_EQ(screen[0], 243);
    EXPECT_EQ(screen[1], -41);
    // Table 6 in the writer's numbering is the overall table.
    EXPECT_STREQ(c.saveGameFiles.OverallHighScore[0].Name, "BOB");
    EXPECT_EQ(c.saveGameFiles.OverallHighScore[0].Earnings, 12345u);
    // Eight code bytes as two lower-case hex digits each, plus the terminator, make 17. The bytes
    // AB, 1, 2 and five zeros give ab01020000000000.
    char code[17];
    HighScoreCodeText(c.saveGameFiles.OverallHighScore[0], code);
    EXPECT_STREQ(code, "ab01020000000000");
    // An entry the test never filled gives an empty text, not a row of zeros.
    HighScoreCodeText(c.saveGameFiles.OverallHighScore[1], code);
    EXPECT_STREQ(code, "");
    for (kvsave::ConfigDamage d : {kvsave::ConfigDamage::FlippedByte, kvsave::ConfigDamage::Short, kvsave::ConfigDamage::Long})
        EXPECT_EQ(ConfigFileParse(kvsave::ConfigFile(r, d).data(), kvsave::ConfigFile(r, d).size(), c, nullptr), mcCorruptData);
    // A name with no terminator is not treated as damage: the file loads and the name keeps its
    // first seven characters.
    std::vector<uint8_t> noNul = kvsave::ConfigFile(r, kvsave::ConfigDamage::NameWithoutNul);
    ASSERT_EQ(ConfigFileParse(noNul.data(), noNul.size(), c, nullptr), mcOK);
    EXPECT_STREQ(c.saveGameFiles.LondonHighScore[0].Name, "ABCDEFG");
}

} // namespace
