// Impact sounds: the pair table and its query, the chain of crash banks read from the disc, and
// what make_crash_sound starts for a contact (the item by hardness, the default for materials
// without a pair, the samples some banks never play, the hold-off), plus the suspension and
// explosion one-shots. Every bank is made by the bank writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "SoundFixture.h"
#include "Sound/ee/CrashSound.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "physics/objects/obObject.h"

namespace {

using kvtest::SoundTest;
using Rec = kvblk::RecordDesc;

TEST(CrashTable, PairsAreUnorderedAndItemsAreChosenByTheLargestImpulseReached) {
    HeapInit();
    CrashSoundTable t(3);
    ASSERT_EQ(t.num_materials, 3);
    // Every unordered pair has its own entry, the same either way round.
    std::vector<CrashSoundTable::Entry*> seen;
    // Starting b at a visits each unordered pair once: 00, 01, 02, 11, 12, 22. Comparing against
    // the entries already seen proves that no two pairs share one.
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b) {
            EXPECT_EQ(t.entry_of(a, b), t.entry_of(b, a));
            for (CrashSoundTable::Entry* e : seen) EXPECT_NE(e, t.entry_of(a, b)) << a << "," << b;
            seen.push_back(t.entry_of(a, b));
        }
    EXPECT_EQ(t.entry_of(2, 2) - t.entry_of(0, 0), 5) << "six entries for three materials";
    for (int bad : {-1, 3}) EXPECT_EQ(t.entry_of(bad, 0), nullptr);

    // Inserted out of order, kept in ascending impulse; a seventh item is dropped.
    for (float impulse : {300.0f, 100.0f, 200.0f, 0.0f, 500.0f, 400.0f, 50.0f})
        t.insert(2, 1, CrashItem{10, static_cast<int>(impulse / 100.0f), 1.0f, 1.0f, impulse});
    // Read as (1, 2) though inserted as (2, 1). The 50 came last, when the six places were taken,
    // so it is dropped even though it would sort between 0 and 100; nothing already held is pushed
    // out for it.
    const CrashSoundTable::Entry* e = t.entry_of(1, 2);
    ASSERT_EQ(e->count, 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(e->item[k].impulse, 100.0f * static_cast<float>(k));
    struct Case {
        float impulse;
        float chosen;
    };
    // The item chosen is the last one whose impulse is not above the contact's: 99 still gets the
    // item at 0, 450 gets the one at 400. Below the lowest the first item is used, so a query on a
    // filled entry finds something even at -5.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{99.0f, 0.0f}, Case{100.0f, 100.0f}, Case{450.0f, 400.0f},
                          Case{1e9f, 500.0f}, Case{-5.0f, 0.0f}})
        EXPECT_EQ(t.item_query(1, 2, c.impulse)->impulse, c.chosen) << c.impulse;
    EXPECT_EQ(t.item_query(0, 0, 1000.0f), nullptr) << "an empty entry";
    EXPECT_EQ(t.item_query(0, 5, 1000.0f), nullptr) << "a material outside the table";
}

// Crash banks 1 -> 8 -> 18 -> 8 (a loop): four load, into driver banks 10 to 13.
// Sound materials: physics 0 and 1 are metal (0), 2 is wood (1), 3 is glass (2).
kvblk::BlockDesc CrashBlock(bool loop = true) {
    kvblk::BlockDesc block;
    block.banks.resize(OFFB_COMMON_COUNT);
    auto bank = [](const char* name, int samples, std::vector<Rec> records) {
        kvblk::BankDesc b;
        for (int i = 0; i < samples; ++i) {
            kvblk::SampleDesc s;
            s.pcm = kvblk::Tone(400.0 + 50.0 * i, 0.1, 22050);
            b.samples.push_back(std::move(s));
        }
        b.name = name;
        b.records = std::move(records);
        return b;
    };
    // N declares physics materials, sound materials, samples and C records, here 4, 3, 8 and 5. M
    // gives a sound material and the physics materials it covers. C holds a sample, two sound
    // materials, pitch, volume and the hardness from which it applies. D is the default sample and
    // X the next bank in the chain.
    block.banks[OFFB_CRASH] = bank("CRASH", 8, {
        {'N', {4, 3, 8, 5}, {}},
        {'M', {0, 0, 1}, {}},
        {'M', {1, 2}, {}},
        {'M', {2, 3}, {}},
        {'C', {1, 0, 0, 1.0f, 0.9f, 0}, {}},   // metal on metal, soft
        {'C', {2, 0, 0, 1.5f, 1.0f, 500}, {}}, // metal on metal from hardness 500
        {'C', {0, 1, 1, 1.0f, 1.0f, 0}, {}},   // wood on wood: sample 0, low priority
        {'C', {7, 2, 2, 1.0f, 1.0f, 0}, {}},   // glass on glass: sample 7, never played
        {'C', {4, 0, 1, 1.0f, 1.0f, 0}, {}},   // metal on wood
        {'D', {3}, {}},
        {'X', {OFFB_CRASH2}, {}},
    });
    // Adds a second item to the metal and wood pair, from hardness 10, with the materials the
    // other way round. It has no M records and relies on the map from the first bank.
    block.banks[OFFB_CRASH2] = bank("CRASH2", 2, {
        {'N', {4, 3, 2, 1}, {}},
        {'C', {1, 1, 0, -1.0f, 1.0f, 10}, {}}, // wood on metal at a negative pitch
        {'X', {OFFB_CRASH3}, {}},
    });
    // The looping form points back to the second bank. The other names bank 40, which the block's
    // table does not contain, so the chain has to end there.
    block.banks[OFFB_CRASH3] = bank("CRASH3", 1, {{'N', {4, 3, 1, 0}, {}}, {'X', {loop ? float(OFFB_CRASH2) : 40.0f}, {}}});
    return block;
}

class ImpactTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // Raw heap memory cleared to zero rather than a constructed object, so the kind, position
        // and velocity set below are the only fields with a value. TearDown hands it back with
        // HeapFree, not delete.
        void* p = HeapAllocate(sizeof(OBobject), 16);
        std::memset(p, 0, sizeof(OBobject));
        body = static_cast<OBobject*>(p);
        body->head.kind = OB_KIND_DYNAMIC;
        body->dynamics.position = MAv3(3.0f, 0.0f, 4.0f);
        body->dynamics.velocity = MAv3(0.0f, -2.0f, 0.0f);
    }
    void TearDown() override {
        CrashSoundManager::release();
        // The driver holds the address of the listener, a member of this fixture, and must drop it
        // first. A test that has already let its driver go has none to tell.
        if (m_pHold) Snd().camera_set_pos(nullptr);
        HeapFree(body);
        SoundTest::TearDown();
    }
    void StartWithCrashBanks(bool loop = true) {
        Start(CrashBlock(loop));
        Snd().camera_set_pos(&listener);
        // Comes last because getting the manager reads the chain of crash banks, which needs the
        // started driver and its block.
        CrashSoundManager::get();
    }
    static COLLISIONINFO Contact(int m0, int m1, float impulse) {
        COLLISIONINFO ci;
        std::memset(static_cast<void*>(&ci), 0, sizeof ci);
        ci.impulse = MAv3(0.0f, impulse, 0.0f);
        ci.material[0] = m0;
        ci.material[1] = m1;
        return ci;
    }
    // The impact one-shots waiting on the update list.
    static std::vector<PointSound*> Made() {
        std::vector<PointSound*> out;
        Updateable* at = SoundObjBase::list;
        // Stops at the list's length as well as at a null link, so the walk does not depend on how
        // the end of the list is marked.
        for (int n = SoundObjBase::list_len; n > 0 && at; --n, at = at->next)
            if (auto* p = dynamic_cast<PointSound*>(at)) out.push_back(p);
        return out;
    }
    static void Forget() {
        // Made collects the pointers before anything is deleted, since deleting a sound while
        // walking would break the link to the next. The line after needs a manager, so tests
        // without one delete the sounds themselves.
        for (PointSound* p : Made()) delete p;
        CrashSoundManager::me->timeout = 0;
    }

    OBobject* body = nullptr;
    MAv3 listener = MAv3(0.0f, 0.0f, 0.0f);
};

TEST_F(ImpactTest, PitchAndVolumeVariationsStepFromTheirSeedsAsPinned) {
    Start();
    // The generator in doubles: seed = (seed + 2) * gen, gen ^= seed, then the value from the seed.
    auto expected = [](uint32_t seed, uint32_t gen, double lo, double hi, int n) {
        std::vector<double> out;
        for (int i = 0; i < n; ++i) {
            // Unsigned arithmetic, because the generator relies on wrapping at 32 bits, and gen
            // takes in the new seed, so the order matters. First pitch: (-1905 + 2) * 1918 =
            // -3649954, which wraps to 4291317342, or 0.99915 of the range, giving about 1.1398.
            seed = (seed + 2u) * gen;
            gen ^= seed;
            out.push_back(lo + (hi - lo) * seed / 4294967296.0);
        }
        return out;
    };
    CrashSoundManager m;
    const std::vector<double> p = expected(static_cast<uint32_t>(-1905), 1918, 0.88, 1.14, 6);
    const std::vector<double> v = expected(static_cast<uint32_t>(-1848), 1850, 0.82, 1.0, 6);
    for (int i = 0; i < 6; ++i) {
        float pitch = 0, vol = 0;
        m.query_pitch_vol(&pitch, &vol);
        EXPECT_NEAR(pitch, p[static_cast<size_t>(i)], 2e-6) << i;
        EXPECT_NEAR(vol, v[static_cast<size_t>(i)], 2e-6) << i;
    }
}

TEST_F(ImpactTest, ABankThatBreaksTheRecordsRulesAddsNothingButItsDefault) {
    Start();
    struct Case {
        const char* what;
        std::vector<Rec> records;
    };
    const std::vector<Case> cases = {
        {"M before N", {{'M', {0, 0}, {}}, {'N', {2, 1, 2, 1}, {}}, {'C', {1, 0, 0, 1, 1, 0}, {}}, {'D', {0}, {}}}},
        {"C before N", {{'C', {1, 0, 0, 1, 1, 0}, {}}, {'N', {2, 1, 2, 1}, {}}, {'M', {0, 0}, {}}, {'D', {0}, {}}}},
        {"more inputs than declared", {{'N', {2, 1, 2, 0}, {}}, {'M', {0, 0}, {}}, {'C', {1, 0, 0, 1, 1, 0}, {}}, {'D', {0}, {}}}},
        {"sizes no table holds", {{'N', {1e9f, 1e9f, 2, 1}, {}}, {'M', {0, 0}, {}}, {'C', {1, 0, 0, 1, 1, 0}, {}}, {'D', {0}, {}}}},
        {"a sample beyond a bank", {{'N', {2, 1, 2, 1}, {}}, {'M', {0, 0}, {}}, {'C', {99, 0, 0, 1, 1, 0}, {}}, {'D', {0}, {}}}},
    };
    for (const Case& c : cases) {
        kvblk::BankDesc bank;
        bank.name = "CRASH";
        bank.records = c.records;
        const std::vector<uint8_t> u = kvblk::UserData(bank);
        CrashSBData d;
        d.decode(static_cast<int>(u.size()), reinterpret_cast<const char*>(u.data()), IDB_CRASH0);
        CrashSoundManager m;
        m.add_bank(d, OFFB_CRASH);
        // The impulse is far above any item's, so a null answer means the pair has no item at all,
        // not that none was reached.
        EXPECT_EQ(m.item_query(0, 0, 1e6f), nullptr) << c.what;
        // Starts from -1, so the 0 checked below must have come from the bank's D record.
        int bank_no = -1, sample = -1;
        m.query_defaults(&bank_no, &sample);
        EXPECT_EQ(sample, 0) << c.what << ": the default sample still counts";
    }
}

TEST_F(ImpactTest, TheChainOfCrashBanksEndsAfterTheFourthEvenWhenItLoops) {
    struct Case {
        bool loop;
        std::vector<int> banks;
    };
    // In the loop the second bank is loaded again as the fourth, and the four slots are what stops
    // it. In the other case the unused fourth slot reads -1.
    for (const Case& c : {Case{true, {OFFB_CRASH, OFFB_CRASH2, OFFB_CRASH3, OFFB_CRASH2}},
                          Case{false, {OFFB_CRASH, OFFB_CRASH2, OFFB_CRASH3, -1}}}) {
        StartWithCrashBanks(c.loop);
        EXPECT_EQ(std::vector<int>(CrashSoundManager::crashBanks, CrashSoundManager::crashBanks + 4), c.banks)
            << (c.loop ? "a loop" : "an X beyond the block's table");
        EXPECT_GE(Sound::smp[IDB_CRASH0 + 2][0].time, 0);
        CrashSoundManager::release();
        for (int b = IDB_CRASH0; b < IDB_CRASH0 + 4; ++b) EXPECT_EQ(Sound::smp[b][0].time, -2) << "cleared";
        m_pHold.reset();
    }
}

TEST_F(ImpactTest, AContactPlaysTheItemOfItsMaterialsAndHardnessAtTheBody) {
    StartWithCrashBanks();
    struct Case {
        const char* what;
        int m0, m1; // 1-based physics materials, as the collision gives them
        float impulse;
        int bank, sample; // -1: nothing plays
        float pitch, vol; // the item's, before the variations
        bool lowpri;
    };
    // Materials 1 and 2 are physics 0 and 1, both metal; 3 is wood and 4 is glass. Impulses 24.9
    // and 25.0 fall on either side of the item that starts at hardness 500. Materials 9 and 0 map
    // to nothing and so lead to default sample 3.
    const Case cases[] = {
        {"metal, soft (hardness 100)", 1, 2, 1.0f, IDB_CRASH0, 1, 1.0f, 0.9f, false},
        {"metal, hardness 499", 2, 1, 24.9f, IDB_CRASH0, 1, 1.0f, 0.9f, false},
        {"metal, hardness 500", 1, 1, 25.0f, IDB_CRASH0, 2, 1.5f, 1.0f, false},
        {"wood: sample 0 of the first crash bank is low priority", 3, 3, 4.0f, IDB_CRASH0, 0, 1.0f, 1.0f, true},
        {"glass: sample 7 of the first crash bank never plays", 4, 4, 4.0f, -1, -1, 0, 0, false},
        {"a material outside the map: the default", 9, 1, 4.0f, IDB_CRASH0, 3, 1.0f, 1.0f, false},
        {"no material: the default", 0, 0, 4.0f, IDB_CRASH0, 3, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        Forget();
        COLLISIONINFO ci = Contact(c.m0, c.m1, c.impulse);
        make_crash_sound(body, &ci, false);
        const std::vector<PointSound*> made = Made();
        if (c.bank < 0) {
            EXPECT_TRUE(made.empty()) << c.what;
            // A contact whose sample is never played must not start the hold-off, or it would
            // silence the next one that can be heard.
            EXPECT_FALSE(CrashSoundManager::me->timed_out()) << c.what;
            continue;
        }
        ASSERT_EQ(made.size(), 1u) << c.what;
        const PointSound& s = *made[0];
        EXPECT_EQ(s.bank, c.bank) << c.what;
        EXPECT_EQ(s.sample, c.sample) << c.what;
        // The item's pitch and volume are multiplied by variations of 0.88 to 1.14 and 0.82 to
        // 1.0, so the item at 1.5 may come out anywhere from 1.32 to 1.71.
        EXPECT_GE(s.pitch, 0.88f * c.pitch - 1e-6f) << c.what;
        EXPECT_LE(s.pitch, 1.14f * c.pitch + 1e-6f) << c.what;
        EXPECT_GE(s.vol, 0.82f * c.vol - 1e-6f) << c.what;
        EXPECT_LE(s.vol, 1.0f * c.vol + 1e-6f) << c.what;
        EXPECT_EQ((s.flags & Updateable::SOF_LOWPRI) != 0, c.lowpri) << c.what;
        EXPECT_TRUE(s.m_At.approxEqual(body->dynamics.position, 0.0f)) << c.what;
        EXPECT_TRUE(s.m_Velocity.approxEqual(body->dynamics.velocity, 0.0f)) << c.what;
    }
}

TEST_F(ImpactTest, OneImpactSoundAtATimeThenAHoldOffOfTwoToSevenFrames) {
    StartWithCrashBanks();
    // Metal on wood: the last item is the second bank's, at a negative pitch from the data. Its
    // hold-off must still run out.
    for (int round = 0; round < 12; ++round) {
        Forget();
        COLLISIONINFO ci = Contact(1, 3, 4.0f);
        make_crash_sound(body, &ci, false);
        make_crash_sound(body, &ci, false);
        ASSERT_EQ(Made().size(), 1u) << "two contacts in one frame make one sound";
        const float pitch = Made()[0]->pitch;
        EXPECT_LT(pitch, 0.0f);
        // The hold-off is taken from the pitch's bit pattern, read as unsigned: a negative pitch
        // has the top bit set, and a signed remainder could be negative. For -1.0 the pattern is
        // 3212836864, which leaves 4 when divided by 6, so the hold is 6 frames.
        uint32_t bits;
        std::memcpy(&bits, &pitch, 4);
        const int hold = static_cast<int>(bits % 6u) + 2;
        EXPECT_EQ(CrashSoundManager::me->timeout, hold);
        for (int f = 0; f < hold; ++f) {
            CrashSoundManager::me->update();
            make_crash_sound(body, &ci, false);
            // The contact is repeated after every update. It stays silent until the update that
            // uses up the last frame, and that same frame's contact is heard.
            EXPECT_EQ(Made().size(), f + 1 < hold ? 1u : 2u) << "frame " << f << " of " << hold;
        }
    }
}

TEST_F(ImpactTest, NothingIsHeardFarFromTheListenerOrWithoutAManager) {
    StartWithCrashBanks();
    // Moving the member is enough, as the driver reads the listener through its pointer. The body
    // is now about 197 units away, beyond the 109 that can be heard.
    listener = MAv3(200.0f, 0.0f, 0.0f);
    COLLISIONINFO ci = Contact(1, 1, 25.0f);
    make_crash_sound(body, &ci, false);
    EXPECT_TRUE(Made().empty());
    EXPECT_FALSE(CrashSoundManager::me->timed_out()) << "an unheard contact holds nothing off";
    make_explosion_sound(&body->dynamics.position);
    EXPECT_TRUE(Made().empty());
    CrashSoundManager::release();
    // The listener is back within 5 units of the body, so the silence that follows can only be due
    // to the released manager.
    listener = MAv3(0.0f, 0.0f, 0.0f);
    make_crash_sound(body, &ci, false);
    EXPECT_TRUE(Made().empty());
}

TEST_F(ImpactTest, SuspensionKnocksByForceAndExplosionsAndBulletsFromTheirBank) {
    Start();
    Snd().camera_set_pos(&listener);
    struct Case {
        float force;
        int sample; // -1: none
    };
    MAv3 at(1.0f, 0.0f, 0.0f), vel(0.0f, 1.0f, 0.0f);
    // The limits 1.0, 2.5 and 4.0 belong to the step below them: 2.5 still gives sample 0 and 2.51
    // gives sample 1. At 1.0 or less there is no knock and the call returns false.
    for (const Case& c : {Case{0.5f, -1}, Case{1.0f, -1}, Case{1.01f, 0}, Case{2.5f, 0}, Case{2.51f, 1}, Case{4.0f, 1},
                          Case{4.01f, 2}}) {
        for (PointSound* p : Made()) delete p;
        EXPECT_EQ(make_suspension_sound(c.force, at, vel), c.sample >= 0) << c.force;
        ASSERT_EQ(Made().size(), c.sample >= 0 ? 1u : 0u) << c.force;
        if (c.sample < 0) continue;
        EXPECT_EQ(Made()[0]->bank, IDB_SUSPENSION);
        EXPECT_EQ(Made()[0]->sample, c.sample) << c.force;
    }
    for (PointSound* p : Made()) delete p;
    MAv3 blast(5.0f, 0.0f, 0.0f);
    make_explosion_sound(&blast);
    blast = MAv3(99.0f, 0.0f, 0.0f);
    ASSERT_EQ(Made().size(), 1u);
    EXPECT_EQ(Made()[0]->sample, 0);
    EXPECT_EQ(Made()[0]->m_At[0], 5.0f) << "the sound keeps its own copy of the point";
    // The bullets start at x = 99, still within hearing, which tells them apart below from the
    // explosion at 5. Twenty are made because the sample varies between shots.
    for (int i = 0; i < 20; ++i) make_bullet_sound(&blast);
    for (PointSound* p : Made())
        if (p->m_At[0] == 99.0f) {
            EXPECT_GE(p->sample, 1);
            EXPECT_LE(p->sample, 3);
        }
}

} // namespace
