// The tyres' surface tables: surfaces to samples with their pitch and volume, the answers for
// surfaces outside the table, and the banks whose records break the table's rules (they stay
// silent and nothing is read outside them). Fixtures are user data the bank writer makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SoundFixture.h"
#include "SoundObj/SkidSound.h"
#include "System/Heap/Heap.h"
#include "blk/BlkWriter.h"

namespace {

using Rec = kvblk::RecordDesc;

// Turns hand-written records into user data with the bank writer, lets the game's callback decode
// them, and asks the resulting table about surfaces. Table does this for the tests of single
// tables: its constructor starts the heap and decodes, and its destructor frees what was decoded.
// The last test takes the longer way, from a written disc through the driver to the manager, and
// checks that the skid and rolling tables stay apart.
struct Table {
    SkidSoundManager::Data d;
    explicit Table(const std::vector<Rec>& records) {
        HeapInit(); // the tables come from the game heap
        kvblk::BankDesc bank;
        bank.name = "SKIDS";
        bank.records = records;
        const std::vector<uint8_t> u = kvblk::UserData(bank);
        SkidSoundManager::data_cback(static_cast<int>(u.size()), reinterpret_cast<const char*>(u.data()), &d);
    }
    ~Table() { d.free(); }
};

// Five surfaces, three samples: surfaces 1 and 2 skid on sample 0, 4 on sample 2, 3 and 5 on
// nothing (listed as surfaces 0, 1 and 3: the records count surfaces from 0).
const std::vector<Rec> kGood = {
    {'N', {5, 3}, {}},
    {'M', {0, 0, 1}, {}},
    {'M', {2, 3}, {}},
    {'P', {1.0f, 1.25f, 0.75f}, {}},
    {'V', {0.5f, 0.6f, 0.9f}, {}},
};

// Queries count surfaces from 1, records from 0. Surface 4 is 3 in the records, where M {2, 3}
// gives sample 2, so pitch 0.75 and volume 0.9. A listed surface with no sample answers -1; one
// outside 1..5 answers 0. Neither touches the outputs.
TEST(SkidTable, SurfacesFromOneToNumGiveTheirSampleAndItsPitchAndVolume) {
    Table t(kGood);
    struct Case {
        int surface;
        int sample;
        float pitch, vol; // NAN: left as it was
    };
    for (const Case& c : {Case{1, 0, 1.0f, 0.5f}, Case{2, 0, 1.0f, 0.5f}, Case{4, 2, 0.75f, 0.9f},
                          Case{3, -1, NAN, NAN}, Case{5, -1, NAN, NAN}, Case{0, 0, NAN, NAN}, Case{6, 0, NAN, NAN},
                          Case{-3, 0, NAN, NAN}}) {
        // Values that no table here holds, so an output that was written by mistake shows.
        float pitch = -7.0f, vol = -8.0f;
        EXPECT_EQ(t.d.query(c.surface, &pitch, &vol), c.sample) << c.surface;
        // NAN equals nothing, itself included, so it can't be compared directly and stands for the
        // starting value instead.
        EXPECT_EQ(pitch, std::isnan(c.pitch) ? -7.0f : c.pitch) << c.surface;
        EXPECT_EQ(vol, std::isnan(c.vol) ? -8.0f : c.vol) << c.surface;
    }
}

TEST(SkidTable, ATableThatBreaksItsRulesLeavesEverySurfaceSilent) {
    struct Case {
        const char* what;
        std::vector<Rec> records;
    };
    // One broken record silences the whole table, not just its own entry. N gives the surface
    // count, then the sample count: after N {3, 1} the valid surfaces are 0 to 2 and the one valid
    // sample is 0, so both M {0, 3} and M {1, 0} break it.
    const std::vector<Case> cases = {
        {"a sample without a pitch", {{'N', {3, 3}, {}}, {'M', {2, 0}, {}}, {'P', {1, 1}, {}}, {'V', {1, 1, 1}, {}}}},
        {"a sample without a volume", {{'N', {3, 3}, {}}, {'M', {1, 0}, {}}, {'P', {1, 1}, {}}, {'V', {1}, {}}}},
        {"no pitch table at all", {{'N', {3, 3}, {}}, {'M', {0, 0}, {}}, {'V', {1}, {}}}},
        {"M before N", {{'M', {0, 0}, {}}, {'N', {3, 1}, {}}, {'P', {1}, {}}, {'V', {1}, {}}}},
        {"a surface beyond N", {{'N', {3, 1}, {}}, {'M', {0, 3}, {}}, {'P', {1}, {}}, {'V', {1}, {}}}},
        {"a negative surface", {{'N', {3, 1}, {}}, {'M', {0, -1}, {}}, {'P', {1}, {}}, {'V', {1}, {}}}},
        {"a sample beyond N", {{'N', {3, 1}, {}}, {'M', {1, 0}, {}}, {'P', {1, 1}, {}}, {'V', {1, 1}, {}}}},
        {"a surface that is not a number", {{'N', {3, 1}, {}}, {'M', {0, NAN}, {}}, {'P', {1}, {}}, {'V', {1}, {}}}},
        {"a second N", {{'N', {3, 1}, {}}, {'N', {9, 1}, {}}, {'M', {0, 0}, {}}, {'P', {1}, {}}, {'V', {1}, {}}}},
    };
    for (const Case& c : cases) {
        Table t(c.records);
        // Only surfaces within 1..num can answer -1, as those outside answer 0, so the decoded num
        // is the bound.
        for (int s = 1; s <= t.d.num; ++s) {
            float pitch = -7.0f, vol = -8.0f;
            EXPECT_EQ(t.d.query(s, &pitch, &vol), -1) << c.what << ", surface " << s;
            EXPECT_EQ(pitch, -7.0f) << c.what;
            EXPECT_EQ(vol, -8.0f) << c.what;
        }
    }
}

TEST(SkidTable, ABankWithoutUserDataOrWithAHugeTableHasNoSurfaces) {
    HeapInit();
    SkidSoundManager::Data d;
    SkidSoundManager::data_cback(0, nullptr, &d);
    EXPECT_EQ(d.num, 0);
    // With no surfaces, surface 1 lies outside the table: the answer is 0 and nothing is written
    // through the null pointers.
    EXPECT_EQ(d.query(1, nullptr, nullptr), 0);
    // The count is refused before memory is asked for, and the M record after it must not bring a
    // table back.
    Table huge({{'N', {1e9f, 2}, {}}, {'M', {0, 5}, {}}});
    EXPECT_EQ(huge.d.num, 0) << "no table is allocated for a billion surfaces";
}

using kvtest::SoundTest;

TEST_F(SoundTest, TheManagerLoadsTheSkidAndRollingBanksWithTheirOwnTables) {
    kvblk::BlockDesc block;
    // Five places leave room for both bank numbers, and those not filled stay without a bank.
    block.banks.resize(5);
    kvblk::BankDesc skids, rolling;
    skids.samples = {Tone(900, 0.2, 22050), Tone(1100, 0.2, 22050)};
    skids.name = "SKIDS";
    skids.records = {{'N', {2, 2}, {}}, {'M', {1, 0, 1}, {}}, {'P', {1, 2}, {}}, {'V', {0.5f, 0.25f}, {}}};
    rolling.samples = {Tone(700, 0.5, 22050, true)};
    rolling.name = "WHEELNOISE";
    rolling.records = {{'N', {4, 1}, {}}, {'M', {0, 3}, {}}, {'P', {0.8f}, {}}, {'V', {0.4f}, {}}};
    block.banks[OFFB_SKIDS] = skids;
    block.banks[OFFB_WHEELNOISE] = rolling;
    // The disc has to be written and the driver up before get(), which loads the two banks from
    // this block.
    Start(block);
    SkidSoundManager* m = SkidSoundManager::get();
    EXPECT_EQ(SkidSoundManager::get(), m);
    // A time of -2 marks a sample as not loaded, -1 one that loops, and 0 or more a one-shot.
    EXPECT_EQ(Sound::smp[IDB_SKID][1].time >= 0, true);
    EXPECT_EQ(Sound::smp[IDB_WHEELNOISE][0].time, -1) << "the rolling noise loops";
    float pitch = 0, vol = 0;
    // Surface 2 is 1 in the records, which M {1, 0, 1} gives to sample 1: pitch 2, volume 0.25.
    EXPECT_EQ(m->skid_sample_query(2, &pitch, &vol), 1);
    EXPECT_EQ(pitch, 2.0f);
    EXPECT_EQ(vol, 0.25f);
    EXPECT_EQ(m->wnoise_sample_query(4, &pitch, &vol), 0);
    EXPECT_EQ(pitch, 0.8f);
    // Surface 1 has a skid sample but no rolling one, so an answer from the wrong table would show
    // here.
    EXPECT_EQ(m->wnoise_sample_query(1, &pitch, &vol), -1);
    SkidSoundManager::release();
    EXPECT_EQ(Sound::smp[IDB_SKID][1].time, -2) << "its banks are cleared";
    EXPECT_EQ(Sound::smp[IDB_WHEELNOISE][0].time, -2);
}

} // namespace
