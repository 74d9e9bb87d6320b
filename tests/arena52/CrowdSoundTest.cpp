// The crowd as heard: the crowd bank's records (with the outlines a broken bank gives), the
// excitement window of each source, the stands' sources sliding along the outline, and the
// commentator's self-ending lines.
#include <gtest/gtest.h>

#include <vector>

#include "Game/Arena/ArenaCrowdSound.h"
#include "System/Heap/Heap.h"
#include "blk/BlkWriter.h"
#include "sound/SoundProbe.h"

namespace {

using Rec = kvblk::RecordDesc;

// The letter picks the kind of record: 'V' carries the two volumes, 'N' the count of corners and
// 'C' one corner as x and z.
Rec R(char type, std::vector<float> values) {
    Rec r;
    r.type = static_cast<uint8_t>(type);
    r.values = std::move(values);
    return r;
}

// The records go through the bank writer's bytes, so the parser gets raw user data. Those bytes
// die on return, so the result must not point into them, and the caller hands the result to
// ArenaCrowdFreeLoadData.
ACS_LoadData Parse(const std::vector<Rec>& records) {
    kvblk::BankDesc bank;
    bank.name = "CROWD";
    bank.records = records;
    const std::vector<uint8_t> u = kvblk::UserData(bank);
    ACS_LoadData d;
    ArenaCrowdParse(static_cast<int>(u.size()), reinterpret_cast<const char*>(u.data()), &d);
    return d;
}

class CrowdSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!heap) HeapInit();
        probe = std::make_unique<kvtest::SoundProbe>();
    }
    void TearDown() override { probe.reset(); }
    std::unique_ptr<kvtest::SoundProbe> probe;
};

TEST_F(CrowdSound, RecordsGiveLevelsAndTheOutlineEvenWhenBroken) {
    struct Case {
        const char* what;
        std::vector<Rec> records;
        int corners;     // read
        float lastX;     // of the last corner read
    };
    // A second count must not restart the list: 2, a corner, 5, a corner still reads two corners.
    // A corner that cannot be used takes no place, so the good one after a NaN becomes corner 0.
    const std::vector<Case> cases = {
        {"a square", {R('V', {0.5f, 0.7f}), R('N', {4}), R('C', {-3, -1}), R('C', {3, -1}), R('C', {3, 1}), R('C', {-3, 1})}, 4, -3},
        {"corners beyond the count", {R('N', {2}), R('C', {1, 1}), R('C', {2, 2}), R('C', {3, 3})}, 2, 2},
        {"a corner before the count", {R('C', {9, 9}), R('N', {2}), R('C', {1, 1}), R('C', {2, 2})}, 2, 2},
        {"a second count", {R('N', {2}), R('C', {1, 1}), R('N', {5}), R('C', {2, 2})}, 2, 2},
        {"a count that is no number", {R('N', {std::nanf("")}), R('C', {1, 1})}, 0, 0},
        {"a huge count", {R('N', {1e9f}), R('C', {1, 1})}, 0, 0},
        {"a corner that is no number", {R('N', {2}), R('C', {std::nanf(""), 1}), R('C', {2, 2})}, 1, 2},
        {"a short corner", {R('N', {2}), R('C', {1})}, 0, 0},
    };
    for (const Case& c : cases) {
        ACS_LoadData d = Parse(c.records);
        EXPECT_EQ(d.corners_read, c.corners) << c.what;
        if (c.corners > 0) {
            EXPECT_FLOAT_EQ(d.corner[c.corners - 1][0], c.lastX) << c.what;
        }
        ArenaCrowdFreeLoadData(&d);
    }
    ACS_LoadData d = Parse(cases[0].records);
    EXPECT_FLOAT_EQ(d.amb_vol, 0.5f);
    EXPECT_FLOAT_EQ(d.pos_vol, 0.7f);
    // A corner's two values land in lanes 0 and 2; the height in lane 1 is 0.
    EXPECT_FLOAT_EQ(d.corner[1][2], -1.0f);
    EXPECT_FLOAT_EQ(d.corner[1][1], 0.0f);
    ArenaCrowdFreeLoadData(&d);
}

TEST(CrowdGain, CalmAndExcitedSourcesShareTheExcitement) {
    struct Case {
        float excitement, calm, excited;
    };
    for (const Case& c : {Case{0.25f, 0.75f, 0.25f}, Case{1.5f, 0.0f, 0.5f}, Case{0.0f, 1.0f, 0.0f},
                          Case{1.0f, 0.0f, 1.0f}, Case{2.0f, 0.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(ArenaCrowdGain(0.0f, c.excitement), c.calm) << c.excitement;
        EXPECT_FLOAT_EQ(ArenaCrowdGain(1.0f, c.excitement), c.excited) << c.excitement;
    }
}

TEST_F(CrowdSound, StandsSourceSlidesToTheListenersNearestEdgePoint) {
    const MAv3* camPos = nullptr;
    const MAv3* camVel = nullptr;
    float excite = 0.25f;
    bool enabled = true;
    // Both camera pointers are still null here, and the source must notice when they are set
    // later, so it refers to these variables themselves. They are declared first and so outlive
    // it.
    ArenaCrowdSoundPartial3D calm(1, MAv3(0, 0, 0), MAv3(10, 0, 0), camPos, camVel, 0.0f, &excite, &enabled, 0.8f);
    EXPECT_FALSE(calm.playback()); // no listener yet
    MAv3 listener(4, 2.5f, 7), vel(0, 0, 0);
    camPos = &listener;
    camVel = &vel;
    struct Case {
        MAv3 at, expected;
    };
    // The edge runs from x 0 to x 10 at z 0. The source takes the listener's height and its x held
    // to that span: (-5, 1, -3) gives (0, 1, 0), and x 25 gives 10.
    for (const Case& c : {Case{MAv3(4, 2.5f, 7), MAv3(4, 2.5f, 0)}, Case{MAv3(-5, 1, -3), MAv3(0, 1, 0)},
                          Case{MAv3(25, 0, 1), MAv3(10, 0, 0)}}) {
        listener = c.at;
        ASSERT_TRUE(calm.playback());
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(calm.pos_[k], c.expected[k]) << k;
        // A calm source at excitement 0.25 has gain 0.75, so the volume is 0.6.
        EXPECT_FLOAT_EQ(calm.vol, 0.8f * 0.75f);
    }
    // Coincident corners: the source stays at the corner instead of dividing by zero.
    ArenaCrowdSoundPartial3D point(0, MAv3(5, 0, 5), MAv3(5, 0, 5), camPos, camVel, 1.0f, &excite, &enabled, 1.0f);
    ASSERT_TRUE(point.playback());
    EXPECT_FLOAT_EQ(point.pos_[0], 5.0f);
    EXPECT_FLOAT_EQ(point.pos_[2], 5.0f);
    enabled = false;
    EXPECT_FALSE(calm.playback());
    ArenaCrowdSoundPartial ambient(0, 1.0f, &excite, &enabled, 0.5f);
    EXPECT_FALSE(ambient.playback());
    enabled = true;
    EXPECT_TRUE(ambient.playback());
    EXPECT_FLOAT_EQ(ambient.vol, 0.5f * 0.25f);
}

TEST_F(CrowdSound, CommentatorLineClearsItsSlotWhenItEndsOrIsCut) {
    probe->PretendLoaded(3, 16);
    CCommentatorSound* slot = nullptr;
    // The line gets the address of the variable that holds it, so that it can null it on its way
    // out; the variable must live as long as the line.
    slot = arena_sound_commentate(3, 7, &slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->voice_bus);
    EXPECT_EQ(slot->flags & (Updateable::SOF_DELETEME | Updateable::SOF_REVERB),
              Updateable::SOF_DELETEME | Updateable::SOF_REVERB);
    // The line plays, ends, and its object goes with the frame's self-deletes.
    for (int i = 0; i < 4 && slot; ++i) {
        SoundObjBase::list_update();
        kvtest::SoundProbe::Flush();
        SoundObjBase::list_delete_self_deletes();
    }
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(kvtest::SoundProbe::Played(3), std::vector<int>{7});
    // Cut off by its owner: deleted at once.
    slot = arena_sound_commentate(3, 8, &slot);
    // The destructor writes null through that address, which is why the slot can be read after the
    // delete.
    delete slot;
    EXPECT_EQ(slot, nullptr);
}

} // namespace
