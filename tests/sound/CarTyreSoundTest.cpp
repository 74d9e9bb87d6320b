// A car's tyre noises: the skid and the rolling noise switch samples as the surface under the
// wheel changes, take their pitch and volume from how hard the wheel slides or how fast it rolls,
// stay silent on surfaces the tables leave out (without touching the factors they had), and the
// car sound gives each kind of vehicle its own set of them.
#include <cmath>

#include "CarSoundFixture.h"
#include "Sound/ee/CarSoundManager.h"
#include "Sound/ee/CarWheelSounds.h"
#include "SoundObj/SkidSound.h"

namespace {

using kvtest::CarEntry;

// The flag is left by the last update(), so this answers for that update and not for values
// changed since.
bool Playing(const SoundObj& s) { return (s.flags & Updateable::SOF_PLAYING) != 0; }

class TyreSounds : public kvtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        kvblk::BlockDesc block;
        // The offsets OFFB_SKIDS and OFFB_WHEELNOISE must stay below this size, since they index
        // the vector directly. The slots not set remain empty.
        block.banks.resize(5);
        // In the records below, N gives the numbers of surfaces and samples. Each M names a sample
        // and then its surfaces, so {2, 3} puts surface 4 on sample 2. P and V hold one pitch and
        // one volume factor per sample: skid sample 2 plays at 0.75 and 0.9.
        kvblk::BankDesc skids, rolling;
        skids.name = "SKIDS";
        skids.samples = {Tone(1700, 0.5, 22050, true), Tone(1900, 0.5, 22050, true), Tone(2100, 0.5, 22050, true)};
        // Five surfaces: 1 and 2 on sample 0, 4 on sample 2, 3 and 5 unmapped (the records count
        // surfaces from 0).
        skids.records = {{'N', {5, 3}, {}}, {'M', {0, 0, 1}, {}}, {'M', {2, 3}, {}}, {'P', {1.0f, 1.25f, 0.75f}, {}},
                         {'V', {0.5f, 0.6f, 0.9f}, {}}};
        rolling.name = "WHEELNOISE";
        rolling.samples = {Tone(600, 0.5, 22050, true), Tone(800, 0.5, 22050, true)};
        // Three surfaces: 1 on sample 0, 2 on sample 1, 3 unmapped.
        rolling.records = {{'N', {3, 2}, {}}, {'M', {0, 0}, {}}, {'M', {1, 1}, {}}, {'P', {1.0f, 1.5f}, {}}, {'V', {0.5f, 1.0f}, {}}};
        block.banks[OFFB_SKIDS] = skids;
        block.banks[OFFB_WHEELNOISE] = rolling;
        Start(block);
        // Creates the manager, which brings the surface tables with it, so the banks have to be in
        // place before this call.
        SkidSoundManager::get();
        Snd().camera_set_pos(&listener);
    }
    void TearDown() override {
        // The sounds are removed before the manager whose tables they use, and both before the
        // sound system.
        SoundObjBase::list_purge();
        SkidSoundManager::release();
        Snd().camera_set_pos(nullptr);
        SoundTest::TearDown();
    }
    MAv3 listener = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 still = MAv3(0.0f, 0.0f, 0.0f);
};

TEST_F(TyreSounds, TheSkidTakesItsSurfacesSampleAndSoundsByHowHardTheWheelSlides) {
    float slide = 0;
    int under = 0;
    // The skid keeps the addresses of slide and under and reads them at each update, so the loop
    // only has to change the two variables.
    SkidSound s(IDB_SKID, &listener, &still, &slide, &under);
    struct Step {
        const char* what;
        float slide;
        int surface;
        bool sounds;
        int sample;
        float pitchm, volm;
    };
    // The order matters because the factors persist. Surface 4 sets 0.75 and 0.9, the silent rows
    // after it keep them, and so does surface 9, which plays sample 0 at a volume of (2 - 1) * 0.9
    // / 3 = 0.3. A slide of exactly 1 already sounds, at volume 0. For slide 3 on surface 4 the
    // pitch is 3 * 0.75 * 0.1518603 + 0.7, about 1.04.
    const Step steps[] = {
        {"sliding too little", 0.9f, 1, false, 0, 1.0f, 1.0f},
        {"just sliding: heard at no volume", 1.0f, 1, true, 0, 1.0f, 0.5f},
        {"sliding fully on surface 4", 3.0f, 4, true, 2, 0.75f, 0.9f},
        {"nothing under the wheel", 3.0f, 0, false, 2, 0.75f, 0.9f},
        {"a surface the table leaves out", 3.0f, 3, false, 2, 0.75f, 0.9f},
        {"a surface past the table: sample 0, the factors kept", 2.0f, 9, true, 0, 0.75f, 0.9f},
        {"back on surface 2", 2.0f, 2, true, 0, 1.0f, 0.5f},
        {"surface 5, unmapped, after a mapped one", 2.5f, 5, false, 0, 1.0f, 0.5f},
    };
    for (const Step& st : steps) {
        slide = st.slide;
        under = st.surface;
        s.update();
        EXPECT_EQ(Playing(s), st.sounds) << st.what;
        EXPECT_EQ(s.pitchm, st.pitchm) << st.what;
        EXPECT_EQ(s.volm, st.volm) << st.what;
        // The sample of a silent skid is not compared, but its factors were checked above, since a
        // surface without a sample must leave them alone.
        if (!st.sounds) continue;
        EXPECT_EQ(s.sample, st.sample) << st.what;
        EXPECT_FLOAT_EQ(s.query_pitch(), st.slide * st.pitchm * 0.1518603f + 0.7f) << st.what;
        EXPECT_FLOAT_EQ(s.query_vol(), (st.slide - 1.0f) * st.volm / 3.0f) << st.what;
    }
}

TEST_F(TyreSounds, TheRollingNoiseFollowsTheSpeedOnTheSurfacesItsTableNames) {
    MAv3 moving(0.0f, 0.0f, 0.0f);
    int under = 1;
    WheelSound w(IDB_WHEELNOISE, 0, &listener, &moving, &under);
    struct Step {
        const char* what;
        float speed;
        int surface;
        bool sounds;
        int sample;
        float pitch, vol;
    };
    // Pitch climbs from 0.4 to 1.0 at speed 10 and then stays, times the sample's factor: speed 5
    // on surface 2 gives 0.7 * 1.5 = 1.05. Volume is 0.02 per unit of speed, at most 1, times the
    // sample's factor: speed 20 on surface 1 gives 0.4 * 0.5 = 0.2, and 60 would give 1.2 and is
    // held at 1. The extra 0.5 at speed 0.15 is the fade-in. Unlike the skid, a surface past the
    // table is silent.
    const Step steps[] = {
        {"still", 0.05f, 1, false, 0, 0, 0},
        {"creeping: faded in", 0.15f, 1, true, 0, 0.4f + 0.6f * 0.015f, 0.15f * 0.02f * 0.5f * 0.5f},
        {"rolling on surface 2", 5.0f, 2, true, 1, (0.4f + 0.6f * 0.5f) * 1.5f, 0.1f},
        {"fast: pitch and volume full", 60.0f, 2, true, 1, 1.5f, 1.0f},
        {"a surface the table leaves out", 60.0f, 3, false, 1, 0, 0},
        {"nothing under the wheel", 60.0f, 0, false, 1, 0, 0},
        {"a surface past the table", 60.0f, 7, false, 1, 0, 0},
        {"back on surface 1", 20.0f, 1, true, 0, 1.0f, 0.2f},
    };
    for (const Step& st : steps) {
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the vector's length
        // is exactly the speed wanted. A sound that looked at one axis only would fail.
        moving = MAv3(0.0f, st.speed * 0.6f, st.speed * 0.8f);
        under = st.surface;
        w.update();
        EXPECT_EQ(Playing(w), st.sounds) << st.what;
        if (!st.sounds) continue;
        EXPECT_EQ(w.sample, st.sample) << st.what;
        EXPECT_NEAR(w.query_pitch(), st.pitch, 1e-5f) << st.what;
        EXPECT_NEAR(w.query_vol(), st.vol, 1e-5f) << st.what;
    }
}

TEST_F(TyreSounds, TracksRollOnTheirOwnSampleEverywhereWhileSurfaceTyresNeedTheTables) {
    MAv3 moving(0.0f, 0.0f, 30.0f);
    float slide = 3.0f;
    int under = 1;
    // The null surface pointer marks a track: it keeps the sample given here and uses no table
    // factors. At speed 30 that means full pitch and a volume of 30 * 0.02 = 0.6.
    WheelSound track(1, 7, &listener, &moving, nullptr);
    WheelSound tyre(IDB_WHEELNOISE, 0, &listener, &moving, &under);
    SkidSound skid(IDB_SKID, &listener, &still, &slide, &under);
    // The manager is taken away after the sounds are made, so the updates have to cope with
    // missing tables.
    SkidSoundManager::release();
    for (SoundObj* s : {static_cast<SoundObj*>(&track), static_cast<SoundObj*>(&tyre), static_cast<SoundObj*>(&skid)}) s->update();
    ASSERT_TRUE(Playing(track));
    EXPECT_EQ(track.sample, 7);
    EXPECT_FLOAT_EQ(track.query_pitch(), 1.0f);
    EXPECT_FLOAT_EQ(track.query_vol(), 0.6f);
    EXPECT_FALSE(Playing(tyre)) << "no tables: the surface has no noise";
    EXPECT_FALSE(Playing(skid));
    // The manager back (the tables come with it): the surface is looked up then.
    SkidSoundManager::get();
    // The surface is still 1, as it was during the failed lookup. The sound must not have
    // remembered that surface as dealt with, or it would stay silent until the wheel reached
    // another one.
    tyre.update();
    skid.update();
    EXPECT_TRUE(Playing(tyre));
    EXPECT_TRUE(Playing(skid));
}

// ---- The set a car sound makes -------------------------------------------------------------------

struct VehicleCase {
    const char* what;
    VEHICLE_ID vid;
    // How many there are of each, filled from wheel 0 upwards. When wheels is 0 the bank and
    // sample below are not looked at.
    int skids, wheels;
    int wheelBank, wheelSample;
};

class CarTyres : public kvtest::CarSoundTest, public ::testing::WithParamInterface<VehicleCase> {
protected:
    void SetUp() override {
        CarSoundTest::SetUp();
        // The sample engine's seven samples and a track after its horn.
        StartCars({{20, CarEntry(kvtest::SampleEngine(), 8)}});
    }
};

TEST_P(CarTyres, EachVehicleGetsItsSkidsAndRollingNoises) {
    const VehicleCase& c = GetParam();
    std::unique_ptr<Car> car = MakeCar(c.vid, 20);
    const int listed = SoundObjBase::list_len;
    {
        CarSound cs(car.get());
        ASSERT_FALSE(cs.is_silent());
        const bool player = !IsNonPlayerVehicle(c.vid);
        for (int i = 0; i < CarSound::WHEELS; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(cs.skid[i] != nullptr, i < c.skids);
            ASSERT_EQ(cs.wnoise[i] != nullptr, i < c.wheels);
            if (cs.skid[i]) {
                EXPECT_EQ(cs.skid[i]->bank, IDB_SKID);
                // A player's skid sounds at its own wheel. A non-player vehicle has a single skid
                // for the whole car, so that one sounds at the car's position.
                EXPECT_EQ(cs.skid[i]->query_pos(), player ? &cs.wheel_pos[i] : &cs.carsndpos);
                // The tyre sounds point into arrays inside the car sound, which fills them in at
                // each update. The car sound therefore has to stay at its address and outlive
                // them.
                EXPECT_EQ(cs.skid[i]->skid, &cs.skid_val[i]);
                EXPECT_EQ(cs.skid[i]->surface, &cs.surface[i]);
                // Only skid 1 and rolling noise 0 carry the flag, so traffic, with its single
                // skid, has none that does.
                EXPECT_EQ((cs.skid[i]->flags & Updateable::SOF_ADJUSTED) != 0, i == 1);
            }
            if (cs.wnoise[i]) {
                EXPECT_EQ(cs.wnoise[i]->bank, c.wheelBank);
                EXPECT_EQ(cs.wnoise[i]->sample, c.wheelSample);
                EXPECT_EQ(cs.wnoise[i]->query_pos(), &cs.wheel_pos[i]);
                // Non-player rolling noises are tracks, so they get no surface pointer and sound
                // the same on any ground.
                EXPECT_EQ(cs.wnoise[i]->surface, player ? &cs.surface[i] : nullptr);
                EXPECT_EQ((cs.wnoise[i]->flags & Updateable::SOF_ADJUSTED) != 0, i == 0);
            }
        }
        // The car sound works its wheels out before they play; without wheels nothing slides.
        car->cp.wheelspin = 100;
        SoundObjBase::list_update();
        for (int i = 0; i < CarSound::WHEELS; ++i) {
            EXPECT_EQ(cs.skid_val[i], 0.0f) << "no wheel on the ground";
            EXPECT_EQ(cs.surface[i], 0) << "no wheel: no surface";
        }
    }
    EXPECT_EQ(SoundObjBase::list_len, listed) << "the tyres went with the car sound";
}

// Bit 0x80 marks a non-player vehicle. Id 72 without it gets the player's set of tyre noises, and
// with it two tracks from its own car bank, where sample 7 follows the seven engine samples. Being
// the first non-player registered, it is given IDB_NONPLAYER_CAR0. The names go to GoogleTest
// unchanged, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Vehicles, CarTyres,
    ::testing::Values(VehicleCase{"player", 1, 2, 2, IDB_WHEELNOISE, 0},
                      VehicleCase{"player_tank", 72, 2, 2, IDB_WHEELNOISE, 0},
                      VehicleCase{"traffic", static_cast<VEHICLE_ID>(0x80 | 5), 1, 0, 0, 0},
                      VehicleCase{"tank", static_cast<VEHICLE_ID>(0x80 | 72), 1, 2, IDB_NONPLAYER_CAR0, 7},
                      VehicleCase{"halftrack", static_cast<VEHICLE_ID>(0x80 | 73), 1, 2, IDB_NONPLAYER_CAR0, 7}),
    [](const ::testing::TestParamInfo<VehicleCase>& i) { return std::string(i.param.what); });

} // namespace
