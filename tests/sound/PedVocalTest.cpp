// Pedestrians' shouts: the level's vocal bank by name, the skin groups and the films' tables, the
// manager's four entries and its 25-frame hold on a sample, and a pedestrian's own 100-frame
// hold, its eight-in-twelve pick and the children's half volume.
#include <gtest/gtest.h>

#include <vector>

#include "SoundFixture.h"
#include "Actors/AnimatedNPC.h"
#include "Mission/PropSeams.h"
#include "Sound/ee/CrashSound.h"
#include "Sound/ee/PedSound.h"

namespace {

using kvtest::SoundTest;

// Checks the lookup tables for levels, skins and films directly, then has PedSoundManager and
// CPedSound shout and inspects the PointSound objects this adds to SoundObjBase::list, not any
// mixed audio. Time is counted in update calls: the manager's update ages its holds on samples,
// while a pedestrian's Update ages that pedestrian's own delay. A shout must pass both holds, so a
// test of one has to clear the other first.
TEST(PedVocals, LevelNamesChooseTheBankAndSkinsTheirGroup) {
    struct Level {
        const char* name;
        int bank;
    };
    // Case does not matter and a suffix is allowed, but the name must be long enough: "LOU" finds
    // nothing.
    for (const Level& c : {Level{"London1", OFFB_LONDON_PEDS}, Level{"EGYPT_2", OFFB_EGYPT_PEDS},
                           Level{"louisiana", OFFB_LOUISIANA_PEDS}, Level{"Bangkok", OFFB_BANGKOK_PEDS},
                           Level{"Swiss", -1}, Level{"Monaco", -1}, Level{"LOU", -1}, Level{"", -1}})
        EXPECT_EQ(PedSoundManager::BankForLevel(c.name), c.bank) << c.name;
    EXPECT_EQ(PedSoundManager::BankForLevel(nullptr), -1);

    struct Skin {
        int skin;
        int group;
    };
    for (const Skin& c : {Skin{A1_MALE, 0}, Skin{M4_MALE, 0}, Skin{F1_FAT, 1}, Skin{LOU1_FAT, 2}, Skin{LOU2_FAT, 3},
                          Skin{M6_FEMALE, 4}, Skin{LOU6_FAT, 5}, Skin{A6_CHILD, 7}, Skin{LOU7_CHILD, 7},
                          Skin{E7_DOG, 8}, Skin{LON5_BIRD, 9}, Skin{M7_MALE, -1}, Skin{MAX_SKIN_ENUM, -1}, Skin{-1, -1}})
        EXPECT_EQ(CPedSound::SkinGroup(c.skin), c.group) << c.skin;
}

TEST(PedVocals, FilmsThreeAndFiveAndUnknownOnesAreSilent) {
    // Films without vocals and numbers out of range get a full table of -1, never null, so a
    // caller can index the result unchecked.
    for (int film : {3, 5, -1, 9}) {
        const signed char(*t)[CPedSound::CHOICES] = CPedSound::FilmVocals(film);
        for (int g = 0; g < CPedSound::GROUPS; ++g)
            for (int c = 0; c < CPedSound::CHOICES; ++c) EXPECT_EQ(t[g][c], -1) << film;
    }
    const signed char(*london)[CPedSound::CHOICES] = CPedSound::FilmVocals(0);
    EXPECT_EQ(std::vector<int>(london[0], london[0] + 8), (std::vector<int>{0, -1, 1, 2, -1, 3, 4, 6}));
    const signed char(*egypt)[CPedSound::CHOICES] = CPedSound::FilmVocals(4);
    EXPECT_EQ(std::vector<int>(egypt[8], egypt[8] + 8), (std::vector<int>{11, 12, 13, -1, 11, -1, 12, -1}));
    for (int film : {0, 1, 2, 4})
        for (int g : {6, 9})
            for (int c = 0; c < CPedSound::CHOICES; ++c) EXPECT_EQ(CPedSound::FilmVocals(film)[g][c], -1);
}

class PedVocalTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Start();
        // The position is handed over by pointer, so a test moves the listener just by assigning
        // to it. TearDown takes the pointer back before the fixture goes.
        Snd().camera_set_pos(&listener);
        m = PedSoundManager::get();
        // As a London level would have it, without the bank's data.
        m->m_loaded = true;
        m->m_bank = IDB_PEDVOCALS;
    }
    void TearDown() override {
        // The flag was set by hand with no bank behind it, so it is taken back before the manager
        // is released.
        m->m_loaded = false;
        PedSoundManager::release();
        Snd().camera_set_pos(nullptr);
        SoundTest::TearDown();
    }
    // Walks the list by its length as well as its links and keeps only the point sounds. The
    // vector is a snapshot that owns nothing, and its last element is the newest sound.
    static std::vector<PointSound*> Made() {
        std::vector<PointSound*> out;
        Updateable* at = SoundObjBase::list;
        for (int n = SoundObjBase::list_len; n > 0 && at; --n, at = at->next)
            if (auto* p = dynamic_cast<PointSound*>(at)) out.push_back(p);
        return out;
    }
    void Shout(int sample) { m->Trigger(sample, &at, &vel, 1.0f, 1.0f); }
    // Seeds the game's random numbers so that the next pick is (or is not) one of the eight.
    static void NextPickSounds(bool sounds) {
        for (u32 seed = 1;; ++seed) {
            GameSrand(seed);
            if (((GameRand() & 255) % 12 < 8) == sounds) {
                // Testing the seed used up its first number, so the seed is set again and the next
                // draw repeats it. A low byte of 19 leaves 7 and sounds, 20 leaves 8 and does not.
                // Nothing may draw between this call and the Trigger it prepares.
                GameSrand(seed);
                return;
            }
        }
    }

    PedSoundManager* m = nullptr;
    MAv3 listener = MAv3(0.0f, 0.0f, 0.0f), at = MAv3(2.0f, 0.0f, 0.0f), vel = MAv3(0.0f, 0.0f, 0.0f);
};

TEST_F(PedVocalTest, FourSamplesAtATimeAndNoneTwiceWithin25Frames) {
    Shout(5);
    Shout(5);
    ASSERT_EQ(Made().size(), 1u) << "the same sample again is held";
    // Sample 5 already has one entry, so 6, 7 and 8 take the other three and 9 is dropped.
    for (int s : {6, 7, 8, 9}) Shout(s);
    EXPECT_EQ(Made().size(), 4u) << "four entries: the fifth sample finds none free";
    for (int f = 0; f < 24; ++f) m->update();
    Shout(5);
    EXPECT_EQ(Made().size(), 4u) << "24 frames on";
    m->update();
    Shout(5);
    ASSERT_EQ(Made().size(), 5u) << "25 frames on";
    EXPECT_EQ(Made().back()->bank, IDB_PEDVOCALS);
    EXPECT_EQ(Made().back()->sample, 5);

    // Another 25 frames free the entries, so only the distance can refuse the next shout.
    for (int f = 0; f < 25; ++f) m->update();
    listener = MAv3(500.0f, 0.0f, 0.0f);
    Shout(1);
    EXPECT_EQ(Made().size(), 5u) << "not heard from here";
    listener = MAv3(0.0f, 0.0f, 0.0f);
    m->m_loaded = false;
    Shout(1);
    EXPECT_EQ(Made().size(), 5u) << "a level without vocals";
}

TEST_F(PedVocalTest, APedestrianShoutsOnceIn100FramesAndChildrenAtHalfVolume) {
    struct Case {
        int skin;
        bool pickSounds;
        float vol; // 0: no shout
    };
    for (const Case& c : {Case{A1_MALE, true, 1.0f}, Case{A6_CHILD, true, 0.5f}, Case{A1_MALE, false, 0.0f},
                          Case{M7_MALE, true, 0.0f}}) {
        // Deleting a sound takes it off the list, which is fine here because the loop runs over
        // the snapshot.
        for (PointSound* p : Made()) delete p;
        for (PED_SAMPLE_LIST& e : m->m_list) e = {-1, 0};
        CPedSound ped;
        // With the same sample in each slot, the column picked does not matter; only the pick and
        // the skin's group decide whether there is a shout.
        for (auto& group : ped.CurrentVocals)
            for (signed char& v : group) v = 2;
        ped.Update(&at);
        ped.Update(&at);
        NextPickSounds(c.pickSounds);
        ped.Trigger(c.skin);
        // M7_MALE belongs to no group, so it stays silent even with a pick that sounds.
        if (c.vol == 0.0f) {
            EXPECT_TRUE(Made().empty()) << c.skin;
            EXPECT_EQ(ped.delay, 0) << "no shout holds nothing off";
            continue;
        }
        ASSERT_EQ(Made().size(), 1u) << c.skin;
        EXPECT_EQ(Made()[0]->sample, 2);
        EXPECT_EQ(Made()[0]->vol, c.vol);
        // The pitch varies from shout to shout, so only its range is checked, about 0.987 to
        // 1.037.
        EXPECT_GE(Made()[0]->pitch, 1.0f - 4.0f / 300.0f);
        EXPECT_LE(Made()[0]->pitch, 1.0f + 11.0f / 300.0f);
        EXPECT_TRUE(Made()[0]->m_At.approxEqual(at, 0.0f));
        EXPECT_EQ(ped.delay, CPedSound::kRetriggerDelay);
        for (int f = 0; f < CPedSound::kRetriggerDelay - 1; ++f) ped.Update(&at);
        // Only the pedestrian has been updated, so the manager would still hold sample 2. Clearing
        // its entries leaves the pedestrian's own delay, now down to 1, as the one thing that can
        // refuse.
        for (PED_SAMPLE_LIST& e : m->m_list) e = {-1, 0};
        NextPickSounds(true);
        ped.Trigger(c.skin);
        EXPECT_EQ(Made().size(), 1u) << "99 frames after a shout";
        ped.Update(&at);
        NextPickSounds(true);
        ped.Trigger(c.skin);
        EXPECT_EQ(Made().size(), 2u) << "100 frames after";
    }
}

} // namespace
