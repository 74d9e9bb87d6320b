// Where every field of the two stored records lies: the career file ("Career") and the options
// file ("Config"), written and read through their savers on a card. The offsets are spelled out
// here, film by film and stunt by stunt, from the formats themselves, never taken from the game's
// own layout tables, so a reader and writer that move together to a wrong place are caught.
#include "career/SaverFixture.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Game/SaveGameFiles.h"
#include "Game/Arena/ArenaHighScores.h"

namespace {

using kvtest::kCareerFolder;
using kvtest::kConfigFolder;

// Copying the bytes avoids an unaligned read and takes the word in the machine's own byte order.
// The caller must keep at + 4 within the vector, as nothing is checked here.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Floats are compared through their bit patterns, which is how they lie in the file.
uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
// A plain sum of unsigned bytes, wrapping at 32 bits. The caller picks the start so that the word
// holding the sum is left out: 8 for the career file, which also skips the size, and 4 for the
// options file.
uint32_t Sum(const std::vector<uint8_t>& b, size_t from) {
    uint32_t s = 0;
    for (size_t i = from; i < b.size(); ++i) s += b[i];
    return s;
}

// A block of 32-bit words of the career record: its offset in the record (the file adds 8).
struct CareerWords {
    const char* name;
    size_t offset;
    int count;
    uint32_t* (*field)(CCareer&);
};

// The signed and unsigned forms of a type may alias each other, so int fields can be handled as
// 32-bit words.
uint32_t* Int(int* p) { return reinterpret_cast<uint32_t*>(p); }

// The rows leave no gaps: the name takes bytes 0 to 7, the rows up to ArenaShow5 end at 136, the
// 29 stunts fill 136 to 599 and the last row ends at 848 + 52 x 4 = 1056. When a count changes,
// the offsets of everything after it move as well.
const CareerWords kCareerWords[] = {
    {"LevelNum", 8, 1, [](CCareer& c) { return Int(&c.LevelNum); }},
    {"MissionNum", 12, 1, [](CCareer& c) { return Int(&c.MissionNum); }},
    {"PlayerRankAtStartOfFilm", 16, 1, [](CCareer& c) { return Int(&c.PlayerRankAtStartOfFilm); }},
    {"London percentages", 20, 5, [](CCareer& c) { return Int(c.LondonStuntPercentages); }},
    {"Louisiana percentages", 40, 3, [](CCareer& c) { return Int(c.LouisianaStuntPercentages); }},
    {"Bangkok percentages", 52, 4, [](CCareer& c) { return Int(c.BangkokStuntPercentages); }},
    {"Switzerland percentages", 68, 3, [](CCareer& c) { return Int(c.SwitzStuntPercentages); }},
    {"Egypt percentages", 80, 4, [](CCareer& c) { return Int(c.EgyptStuntPercentages); }},
    {"Monaco percentages", 96, 5, [](CCareer& c) { return Int(c.MonacoStuntPercentages); }},
    {"ArenaShow1", 116, 1, [](CCareer& c) { return Int(&c.ArenaShow1); }},
    {"ArenaShow2", 120, 1, [](CCareer& c) { return Int(&c.ArenaShow2); }},
    {"ArenaShow3", 124, 1, [](CCareer& c) { return Int(&c.ArenaShow3); }},
    {"ArenaShow4", 128, 1, [](CCareer& c) { return Int(&c.ArenaShow4); }},
    {"ArenaShow5", 132, 1, [](CCareer& c) { return Int(&c.ArenaShow5); }},
    // The clips' stored order: London, Louisiana, Egypt, Switzerland, Bangkok, Monaco.
    {"London clips", 600, 6, [](CCareer& c) { return Int(c.m_TrailerClips.LondonClips); }},
    {"Louisiana clips", 624, 5, [](CCareer& c) { return Int(c.m_TrailerClips.LouisianaClips); }},
    {"Egypt clips", 644, 5, [](CCareer& c) { return Int(c.m_TrailerClips.EgyptClips); }},
    {"Switzerland clips", 664, 4, [](CCareer& c) { return Int(c.m_TrailerClips.SwitzerlandClips); }},
    {"Bangkok clips", 680, 4, [](CCareer& c) { return Int(c.m_TrailerClips.BangkokClips); }},
    {"Monaco clips", 696, 4, [](CCareer& c) { return Int(c.m_TrailerClips.MonacoClips); }},
    {"toy locks", 712, 34, [](CCareer& c) { return c.m_aToyLockStatus; }},
    {"car locks", 848, 52, [](CCareer& c) { return c.m_aCarLockStatus; }},
};

// Stunt i of 29 is 16 bytes at 136 + 16 i: percentage, seconds left (float), chase flag, rank.
constexpr size_t kStunts = 136, kStuntSize = 16;

// A value for word k of block b, distinct over the whole record. Level and mission stay a
// position of the level list (level 7 holds two stunts), which is all the loader asks.
uint32_t Value(size_t b, int k, uint32_t salt) {
    // Blocks 0 and 1 are the first two rows of the table, LevelNum and MissionNum, so those rows
    // must stay in front. Mission 1 is the second of level 7's two stunts. Both values ignore the
    // salt.
    if (b == 0) return 7;
    if (b == 1) return 1;
    // No block has more than 52 words, so steps of 1000 keep the blocks apart. Without salt the
    // highest value is 21 x 1000 + 51 = 21051; with a salt of 50000 the lowest is 52000, so a
    // value left over from the writing half can't pass for one that was read.
    return salt + static_cast<uint32_t>(1000 * b + k);
}

// The base class supplies the card that the savers write to and the helpers that fetch and replace
// a file's raw bytes.
class StoredLayout : public kvtest::Savers {};

TEST_F(StoredLayout, CareerFileHoldsEveryFieldAtItsOffset) {
    // Written: the record's fields, each a value of its own, reach the file at their offsets.
    std::strcpy(Career.PlayerName, "ALICE");
    // Every row of the table is filled through its own accessor, so two rows reaching the same
    // field would overwrite each other and show up in the checks below.
    for (size_t b = 0; b < std::size(kCareerWords); ++b)
        for (int k = 0; k < kCareerWords[b].count; ++k) kCareerWords[b].field(Career)[k] = Value(b, k, 0);
    // The four members of a stunt get ranges of their own, from 100, 0.5, 200 and 300, so members
    // that change places within the 16 bytes are noticed. The values need not be possible results.
    for (int i = 0; i < 29; ++i)
        Career.CareerStunts[i] = StuntScoreNode{100 + i, 0.5f + static_cast<float>(i), static_cast<u32>(200 + i), static_cast<u32>(300 + i)};
    ASSERT_EQ(g_careerSaver.CreateCareer("ALICE"), mcOK);
    std::vector<uint8_t> file = CardBytes(kCareerFolder, "Career");
    // 1056 bytes of record after an 8-byte header, which holds the size and the sum.
    ASSERT_EQ(file.size(), 1064u);
    EXPECT_EQ(Word(file, 0), 1064u) << "the file's size";
    EXPECT_EQ(Word(file, 4), Sum(file, 8)) << "the byte sum of bytes 8-1063";
    // The length is given because a string built from the literal alone would end at the first
    // NUL, and the three padding bytes are part of what is checked.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 8), 8), std::string("ALICE\0\0\0", 8));
    for (size_t b = 0; b < std::size(kCareerWords); ++b)
        for (int k = 0; k < kCareerWords[b].count; ++k)
            EXPECT_EQ(Word(file, 8 + kCareerWords[b].offset + 4 * k), Value(b, k, 0)) << kCareerWords[b].name << " " << k;
    for (int i = 0; i < 29; ++i) {
        // The 8 is the file's header. Stunt 28 starts at 8 + 136 + 448 = 592 and ends at 608,
        // where the London clips begin.
        const size_t at = 8 + kStunts + kStuntSize * i;
        EXPECT_EQ(Word(file, at), static_cast<uint32_t>(100 + i)) << "stunt " << i << " percentage";
        EXPECT_EQ(Word(file, at + 4), Bits(0.5f + static_cast<float>(i))) << "stunt " << i << " seconds left";
        EXPECT_EQ(Word(file, at + 8), static_cast<uint32_t>(200 + i)) << "stunt " << i << " chase";
        EXPECT_EQ(Word(file, at + 12), static_cast<uint32_t>(300 + i)) << "stunt " << i << " rank";
    }

    // Read: a file made here, with other values at the same offsets, gives them back field by field.
    for (size_t b = 0; b < std::size(kCareerWords); ++b)
        for (int k = 0; k < kCareerWords[b].count; ++k) PutWord(file, 8 + kCareerWords[b].offset + 4 * k, Value(b, k, 50000));
    for (int i = 0; i < 29; ++i) {
        const size_t at = 8 + kStunts + kStuntSize * i;
        PutWord(file, at, static_cast<uint32_t>(400 + i));
        // Negative seconds differ from the written ones in sign as well as size, so the sign bit
        // has to survive too.
        PutWord(file, at + 4, Bits(-2.5f - static_cast<float>(i)));
        PutWord(file, at + 8, static_cast<uint32_t>(i % 2));
        PutWord(file, at + 12, static_cast<uint32_t>(i % 6));
    }
    // The file stays in the place ALICE's career is loaded from, but the record inside names BOB.
    // Finding BOB afterwards shows that the name comes from the record and not from the argument.
    std::memcpy(file.data() + 8, "BOB\0\0\0\0\0", 8);
    // The sum covers the name and all the words changed above, so it must be taken after the last
    // of them. The size word is still right because the length has not changed.
    PutWord(file, 4, Sum(file, 8));
    PutCardFile(kCareerFolder, "Career", file);
    // Cleared so that the fields checked below can't still hold what the first half put there.
    Career = CCareer();
    ASSERT_EQ(g_careerSaver.LoadCareer("ALICE"), mcOK);
    EXPECT_STREQ(Career.PlayerName, "BOB");
    for (size_t b = 0; b < std::size(kCareerWords); ++b)
        for (int k = 0; k < kCareerWords[b].count; ++k)
            EXPECT_EQ(kCareerWords[b].field(Career)[k], Value(b, k, 50000)) << kCareerWords[b].name << " " << k;
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(Career.CareerStunts[i].iStuntPercentage, 400 + i) << "stunt " << i;
        // Exact comparison is fine here: these are whole numbers and a half, which a float holds
        // without rounding.
        EXPECT_EQ(Career.CareerStunts[i].fSecondsLeft, -2.5f - static_cast<float>(i)) << "stunt " << i;
        EXPECT_EQ(Career.CareerStunts[i].bChaseMission, static_cast<u32>(i % 2)) << "stunt " << i;
        EXPECT_EQ(Career.CareerStunts[i].iPlayerRank, static_cast<u32>(i % 6)) << "stunt " << i;
    }
}

// The options record at 4: fourteen 4-byte fields.
struct OptionField {
    const char* name;
    size_t offset;
    void* (*field)(FE_USER_OPTIONS&);
};
// The 4 in each offset steps over the sum at the start of the file; the rest is the position
// within the record. The last field ends at 4 + 56 = 60, where the save data begins.
const OptionField kOptions[] = {
    {"m_bChaseCameraAutoReverse", 4 + 0, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bChaseCameraAutoReverse; }},
    {"m_bDamageOn", 4 + 4, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bDamageOn; }},
    {"m_bAutoRight", 4 + 8, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bAutoRight; }},
    {"m_bWrongWayLock", 4 + 12, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bWrongWayLock; }},
    {"m_bCheckpointsOn", 4 + 16, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bCheckpointsOn; }},
    {"m_bExpertMode", 4 + 20, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bExpertMode; }},
    {"m_fMusicVolume", 4 + 24, [](FE_USER_OPTIONS& o) -> void* { return &o.m_fMusicVolume; }},
    {"m_fVoiceVolume", 4 + 28, [](FE_USER_OPTIONS& o) -> void* { return &o.m_fVoiceVolume; }},
    {"m_fEffectsVolume", 4 + 32, [](FE_USER_OPTIONS& o) -> void* { return &o.m_fEffectsVolume; }},
    {"m_bVibrationOn", 4 + 36, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bVibrationOn; }},
    {"m_ScreenXOffset", 4 + 40, [](FE_USER_OPTIONS& o) -> void* { return &o.m_ScreenXOffset; }},
    {"m_ScreenYOffset", 4 + 44, [](FE_USER_OPTIONS& o) -> void* { return &o.m_ScreenYOffset; }},
    {"m_bSubtitlesEnabled", 4 + 48, [](FE_USER_OPTIONS& o) -> void* { return &o.m_bSubtitlesEnabled; }},
    {"m_playerCamera", 4 + 52, [](FE_USER_OPTIONS& o) -> void* { return &o.m_playerCamera; }},
};
// The field's bits for a salt: booleans and ints distinct, volumes inside 0..1 and screen offsets
// inside the ranges the loader keeps them in.
uint32_t OptionValue(size_t i, uint32_t salt) {
    // Rows 6 to 8 are the volumes: 0.125, 0.25 and 0.375 without salt, half as much again of the
    // full range with it, so 0.625, 0.75 and 0.875. These fractions are exact in a float, so the
    // bits can be compared.
    if (i >= 6 && i <= 8) return Bits(0.125f * static_cast<float>(i - 5) + (salt ? 0.5f : 0.0f));
    // Rows 10 and 11 are the screen offsets. The salted values are negative and are kept as their
    // 32-bit pattern: -100 becomes 0xFFFFFF9C. Reordering the table would break these row numbers.
    if (i == 10) return static_cast<uint32_t>(salt ? -100 : 200);
    if (i == 11) return static_cast<uint32_t>(salt ? -30 : 60);
    // With a salt of 0 or 1, neighbouring rows can share a number across the two halves, but one
    // row never has the same value in both.
    return salt + 10 + static_cast<uint32_t>(i);
}

// CSaveGameFiles at 60: the stored config words (7), seven tables of five 148-byte entries (six
// films in the order London, Louisiana, Bangkok, Switzerland, Egypt, Monaco, then overall), the
// race-track (7), auto-test (5) and barrel-chase (3) course locks; the arena's 1,012 bytes at 5,328.
constexpr size_t kSaveGameFiles = 60, kArena = 5328;

// The arena block as the game holds it after loading these bytes: every name's eighth byte is a
// NUL (entries of 20 bytes, the fastest laps' of 16 from 600 to 712; the name at 4 to 11).
std::vector<uint8_t> NamesEnded(std::vector<uint8_t> block) {
    // The walk visits 30 entries of 20 bytes up to 600, seven of 16 up to 712 and 15 of 20 up to
    // 1012. The block is taken by value, so the caller's bytes stay as they were.
    for (size_t at = 0; at < block.size(); at += at >= 600 && at < 712 ? 16 : 20) block[at + 11] = 0;
    return block;
}
struct Table {
    const char* name;
    size_t offset; // in CSaveGameFiles
    HighScoreNode* (*table)(CSaveGameFiles&);
};
// Each table takes 5 x 148 = 740 bytes, so the offsets climb by 740 from 28, just past the seven
// config words, and the last table ends at 5208, where the locks start.
const Table kTables[] = {
    {"London", 28, [](CSaveGameFiles& s) { return s.LondonHighScore; }},
    {"Louisiana", 768, [](CSaveGameFiles& s) { return s.LouisianaHighScore; }},
    {"Bangkok", 1508, [](CSaveGameFiles& s) { return s.BangkokHighScore; }},
    {"Switzerland", 2248, [](CSaveGameFiles& s) { return s.SwitzerlandHighScore; }},
    {"Egypt", 2988, [](CSaveGameFiles& s) { return s.EgyptHighScore; }},
    {"Monaco", 3728, [](CSaveGameFiles& s) { return s.MonacoHighScore; }},
    {"overall", 4468, [](CSaveGameFiles& s) { return s.OverallHighScore; }},
};
struct Locks {
    const char* name;
    size_t offset;
    int count;
    u32* (*field)(CSaveGameFiles&);
};
// The last row ends at 5256 + 12 = 5268. Adding the 60 bytes in front of the save data gives 5328,
// the start of the arena block.
const Locks kLocks[] = {
    {"race tracks", 5208, 7, [](CSaveGameFiles& s) { return s.m_aTrackGameLockStatus; }},
    {"auto tests", 5236, 5, [](CSaveGameFiles& s) { return s.m_aAutoTestGameLockStatus; }},
    {"barrel chases", 5256, 3, [](CSaveGameFiles& s) { return s.m_aBarrelGameLockStatus; }},
};
// Lock values are 0-2: each block gets a pattern of its own.
uint32_t LockValue(size_t block, int k, uint32_t salt) { return static_cast<uint32_t>((block + 2 * k + salt) % 3); }
// Three characters: the half of the test, the table and the entry, such as WA0 for the first
// London entry written and RG4 for the last overall one read. The reading half copies exactly
// three bytes, so the length matters.
std::string EntryName(size_t t, int e, uint32_t salt) { return std::string(salt ? "R" : "W") + char('A' + t) + char('0' + e); }

// Puts a known value in every option, config word, table entry and lock of the globals that the
// options saver writes. The arena scores are kept elsewhere and have to be set separately.
void FillOptions(uint32_t salt) {
    for (size_t i = 0; i < std::size(kOptions); ++i) {
        const uint32_t v = OptionValue(i, salt);
        std::memcpy(kOptions[i].field(userOptions), &v, 4);
    }
    // The config words are numbered from salt + 1 in the order of the struct, and that same order
    // is expected in the file.
    SaveGameFiles.Config = ConfigFileData{salt + 1, salt + 2, static_cast<int>(salt) + 3, static_cast<int>(salt) + 4, salt + 5,
                                          salt + 6, salt + 7};
    for (size_t t = 0; t < std::size(kTables); ++t)
        for (int e = 0; e < 5; ++e) {
            HighScoreNode& n = kTables[t].table(SaveGameFiles)[e];
            std::snprintf(n.Name, sizeof n.Name, "%s", EntryName(t, e, salt).c_str());
            std::snprintf(n.Rank, sizeof n.Rank, "rank %zu.%d", t, e);
            n.Earnings = salt + 10000 * static_cast<uint32_t>(t) + static_cast<uint32_t>(e);
            // The digest bytes run on from a start that depends on table and entry, so a digest
            // shifted by even one byte is noticed.
            for (int k = 0; k < 16; ++k) n.Code.digest[k] = static_cast<u8>(salt + 16 * t + k + e);
        }
    // The salt moves every lock on by one, modulo 3. Race track 1 is 2 without salt and 0 with a
    // salt of 1, so no lock keeps its written value in the reading half.
    for (size_t b = 0; b < std::size(kLocks); ++b)
        for (int k = 0; k < kLocks[b].count; ++k) kLocks[b].field(SaveGameFiles)[k] = LockValue(b, k, salt);
}

TEST_F(StoredLayout, OptionsFileHoldsEveryFieldAtItsOffset) {
    // The options, the save data and the arena scores are globals used by other tests too. All
    // three are copied before anything is changed and put back at the end.
    const FE_USER_OPTIONS keptOptions = userOptions;
    static CSaveGameFiles keptFiles;
    keptFiles = SaveGameFiles;
    std::vector<uint8_t> keptArena(1012);
    agCopyHighscoresToBuffer(keptArena.data());
    FillOptions(0);
    std::vector<uint8_t> arena(1012);
    // Because 7 is odd, the pattern takes 256 different values before it repeats, so shifted or
    // swapped entries don't match.
    for (size_t i = 0; i < arena.size(); ++i) arena[i] = static_cast<uint8_t>(i * 7 + 1);
    agCopyBufferToHighscores(arena.data());
    ASSERT_EQ(g_configSaver.CreateConfig(), mcOK);
    std::vector<uint8_t> file = CardBytes(kConfigFolder, "Config");
    // 5328 bytes up to the arena block and 1,012 bytes of arena scores.
    ASSERT_EQ(file.size(), 6340u);
    EXPECT_EQ(Word(file, 0), Sum(file, 4)) << "the byte sum of bytes 4 to the end";
    for (size_t i = 0; i < std::size(kOptions); ++i) EXPECT_EQ(Word(file, kOptions[i].offset), OptionValue(i, 0)) << kOptions[i].name;
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(Word(file, kSaveGameFiles + 4 * k), k + 1) << "config word " << k;
    for (size_t t = 0; t < std::size(kTables); ++t)
        for (int e = 0; e < 5; ++e) {
            // Within an entry the name is at 0, the rank text at 8, the earnings at 40 and the
            // digest in the last 16 bytes, from 132 to 147.
            const size_t at = kSaveGameFiles + kTables[t].offset + 148 * e;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + at)), EntryName(t, e, 0)) << kTables[t].name << " " << e;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + at + 8)), "rank " + std::to_string(t) + "." + std::to_string(e));
            EXPECT_EQ(Word(file, at + 40), 10000 * t + e) << kTables[t].name << " " << e;
            for (int k = 0; k < 16; ++k) EXPECT_EQ(file[at + 132 + k], static_cast<uint8_t>(16 * t + k + e));
        }
    for (size_t b = 0; b < std::size(kLocks); ++b)
        for (int k = 0; k < kLocks[b].count; ++k)
            EXPECT_EQ(Word(file, kSaveGameFiles + kLocks[b].offset + 4 * k), LockValue(b, k, 0)) << kLocks[b].name << " " << k;
    // The arena block runs to the end of the file. Its names were already cut to seven characters
    // when the pattern was copied into the game, so the expected bytes need the same treatment.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + kArena, file.end()), NamesEnded(arena));

    // Read: other values put at the same offsets come back field by field.
    for (size_t i = 0; i < std::size(kOptions); ++i) PutWord(file, kOptions[i].offset, OptionValue(i, 1));
    for (uint32_t k = 0; k < 7; ++k) PutWord(file, kSaveGameFiles + 4 * k, 100 + k);
    for (size_t t = 0; t < std::size(kTables); ++t)
        for (int e = 0; e < 5; ++e) {
            const size_t at = kSaveGameFiles + kTables[t].offset + 148 * e;
            // This wipes the name and the rank text together. It supplies the terminator for the
            // three name bytes copied next, and it is why the rank is expected to come back empty.
            std::memset(file.data() + at, 0, 40);
            std::memcpy(file.data() + at, EntryName(t, e, 1).c_str(), 3);
            PutWord(file, at + 40, 20000 * static_cast<uint32_t>(t) + static_cast<uint32_t>(e));
            // From 0x80 up, above any first digest byte the writing half used, whose highest is 6
            // x 16 + 4 = 100. The other 15 bytes of the digest are left as they were.
            file[at + 132] = static_cast<uint8_t>(0x80 + 8 * t + e);
        }
    for (size_t b = 0; b < std::size(kLocks); ++b)
        for (int k = 0; k < kLocks[b].count; ++k) PutWord(file, kSaveGameFiles + kLocks[b].offset + 4 * k, LockValue(b, k, 1));
    // A different multiplier from the one used for writing, so the arena scores already in memory
    // can't pass as loaded ones.
    for (size_t i = 0; i < arena.size(); ++i) file[kArena + i] = static_cast<uint8_t>(i * 5 + 3);
    // Taken after every other change, since the sum covers everything behind its own word.
    PutWord(file, 0, Sum(file, 4));
    PutCardFile(kConfigFolder, "Config", file);
    ASSERT_EQ(g_configSaver.LoadConfig(), mcOK);
    for (size_t i = 0; i < std::size(kOptions); ++i) {
        uint32_t v;
        std::memcpy(&v, kOptions[i].field(userOptions), 4);
        EXPECT_EQ(v, OptionValue(i, 1)) << kOptions[i].name;
    }
    const ConfigFileData& c = SaveGameFiles.Config;
    // The two signed screen offsets are cast so that all seven words can be compared in one go.
    EXPECT_EQ(std::vector<uint32_t>({c.bVibration, c.iCamera, static_cast<uint32_t>(c.iXScreenOffset), static_cast<uint32_t>(c.iYScreenOffset),
                                     c.iMusicVol, c.iSpeechVol, c.iEffectsVol}),
              std::vector<uint32_t>({100, 101, 102, 103, 104, 105, 106}));
    for (size_t t = 0; t < std::size(kTables); ++t)
        for (int e = 0; e < 5; ++e) {
            const HighScoreNode& n = kTables[t].table(SaveGameFiles)[e];
            EXPECT_EQ(std::string(n.Name), EntryName(t, e, 1)) << kTables[t].name << " " << e;
            EXPECT_EQ(std::string(n.Rank), "") << kTables[t].name << " " << e;
            EXPECT_EQ(n.Earnings, 20000 * t + e) << kTables[t].name << " " << e;
            EXPECT_EQ(n.Code.digest[0], static_cast<u8>(0x80 + 8 * t + e)) << kTables[t].name << " " << e;
        }
    for (size_t b = 0; b < std::size(kLocks); ++b)
        for (int k = 0; k < kLocks[b].count; ++k)
            EXPECT_EQ(kLocks[b].field(SaveGameFiles)[k], LockValue(b, k, 1)) << kLocks[b].name << " " << k;
    std::vector<uint8_t> loaded(1012);
    agCopyHighscoresToBuffer(loaded.data());
    std::vector<uint8_t> stored(1012);
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 5 + 3);
    // What the game hands back has its names ended, so the raw pattern put in the file is given
    // the same endings before the comparison.
    EXPECT_EQ(loaded, NamesEnded(stored));

    userOptions = keptOptions;
    SaveGameFiles = keptFiles;
    agCopyBufferToHighscores(keptArena.data());
}

} // namespace
