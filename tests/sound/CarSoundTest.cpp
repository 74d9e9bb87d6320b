// One car's sound: partials pitched and faded by their speed windows, throttle graphs, pops, the
// horn and siren, the crunch hold-off, the sample numbering of an entry's objects, the silent sound
// of an entry without a usable gearbox, and the gearbox's record in the car's replay.
#include <cmath>
#include <cstring>

#include "CarSoundFixture.h"
#include "Sound/ee/CarSoundManager.h"
#include "Sound/ee/CrashSound.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace {

using kvtest::CarEntry;
using kvtest::Rec;

// The listener and the sound's position are both at the origin, so distance takes nothing off the
// volumes the tests compare.
class CarSoundParts : public kvtest::CarSoundTest {
protected:
    void SetUp() override {
        CarSoundTest::SetUp();
        Start();
        Snd().camera_set_pos(&listener);
    }
    void TearDown() override {
        // The sound system holds a pointer to this fixture's listener, so it has to be cleared
        // before the fixture is destroyed.
        Snd().camera_set_pos(nullptr);
        CarSoundTest::TearDown();
    }
    MAv3 listener = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 still = MAv3(0.0f, 0.0f, 0.0f);
};

TEST_F(CarSoundParts, APartialIsPitchedToItsRecordingSpeedAndFadedByItsWindow) {
    float revs = 0, vol = 0.8f;
    // The partial keeps pointers to vol and revs and reads them afresh, which is why the loop only
    // has to change revs. The window fades in from 1000 to 2000 rpm, is full up to 4000 and fades
    // out to 5000.
    EnginePartial p(1, 0, &listener, &still, &vol, &revs, {3000, 1000, 2000, 4000, 5000});
    struct Case {
        float revs;
        bool sounds;
        float pitch, gain;
    };
    // At 1500 rpm the pitch is 1500 / 3000 = 0.5 and the gain (1500 - 1000) / (2000 - 1000) = 0.5.
    // Negative revs count by their size, so -4500 matches 4500. The outer edges 1000 and 5000 are
    // already silent.
    const Case cases[] = {
        {1500, true, 0.5f, 0.5f}, {4500, true, 1.5f, 0.5f}, {-4500, true, 1.5f, 0.5f}, {3000, true, 1.0f, 1.0f},
        {2000, true, 2.0f / 3.0f, 1.0f}, {5000, false, 0, 0}, {1000, false, 0, 0}, {0, false, 0, 0},
    };
    for (const Case& c : cases) {
        revs = c.revs;
        EXPECT_EQ(p.playback(), c.sounds) << c.revs;
        if (!c.sounds) continue;
        EXPECT_FLOAT_EQ(p.query_pitch(), c.pitch) << c.revs;
        EXPECT_FLOAT_EQ(p.query_vol(), c.gain * 0.8f) << c.revs;
    }
    // Recorded at no particular speed (negative), or at 0: its own pitch.
    for (float rpm : {-1.0f, 0.0f}) {
        EnginePartial own(1, 0, &listener, &still, &vol, &revs, {rpm, 1000, 2000, 4000, 5000});
        revs = 3500;
        ASSERT_TRUE(own.playback());
        EXPECT_EQ(own.query_pitch(), 1.0f) << rpm;
    }
}

TEST(CarVolumeGraph, InterpolatesBetweenSortedPointsAndIsSilentOutsideThem) {
    CarVolumeGraph g;
    // The points are added out of order on purpose: add() has to insert them sorted by throttle,
    // because the lookup works on neighbouring pairs.
    g.add(200, 1.0f);
    g.add(0, 0.2f);
    g.add(100, 0.6f);
    g.add(100, 0.7f); // a second point at one throttle goes after the first
    EXPECT_EQ(g.in[0], 0);
    EXPECT_EQ(g.out[1], 0.6f);
    EXPECT_EQ(g.out[2], 0.7f);
    EXPECT_EQ(g.out[3], 1.0f);
    // At 50 the volume lies halfway from 0.2 to 0.6, so 0.4. At 100 the first of the two points
    // answers with 0.6, but above it the second one is the start, so 150 gives (0.7 + 1.0) / 2 =
    // 0.85. The end points 0 and 200 belong to the graph, -1 and 201 do not.
    const std::pair<int, float> cases[] = {{0, 0.2f}, {50, 0.4f}, {100, 0.6f}, {150, 0.85f}, {200, 1.0f}, {-1, 0.0f}, {201, 0.0f}};
    for (auto [load, vol] : cases) EXPECT_FLOAT_EQ(g(load), vol) << load;
    CarVolumeGraph one;
    one.add(0, 1.0f);
    EXPECT_EQ(one(0), 0.0f) << "a graph of one point gives nothing";
    // Points added to a full graph are dropped, so the count stops at MAX_POINTS and the arrays
    // are not overrun.
    CarVolumeGraph full;
    for (int i = 0; i < 10; ++i) full.add(i, 1.0f);
    EXPECT_EQ(full.num_points, CarVolumeGraph::MAX_POINTS);
}

TEST(EnginePopVolume, RisesWithEngineSpeedToNinetyPercentThenDrops) {
    // The volume is 0.2857143 times the speed fraction, and a fraction of 0 still counts as 0.1.
    // At 0.9 the product is 0.2571429, the value that also holds for everything above it, so there
    // is no step at 0.9 and 2.0 gets no louder.
    const std::pair<float, float> cases[] = {{0.0f, 0.1f * 0.2857143f}, {0.5f, 0.5f * 0.2857143f}, {0.9f, 0.9f * 0.2857143f},
                                             {0.91f, 0.2571429f}, {2.0f, 0.2571429f}};
    for (auto [x, vol] : cases) EXPECT_FLOAT_EQ(EnginePops::pop_vol(x), vol) << x;
}

TEST_F(CarSoundParts, PopsMoveThroughTheirFourStates) {
    // pops keeps the address of these parameters and reads the idle speed through it, so they must
    // be declared first and outlive it.
    EngineHandlingParam ehp{};
    ehp.min_rpm = 1000;
    ehp.max_rpm = 6000;
    EnginePops pops(1, 0, 1, {2000, -1.0f}, &ehp); // a frequency below 0: every frame is a chance
    using S = EnginePops::State;
    struct Case {
        S from;
        float revs, load;
        S to;
    };
    // Load 0 means off the throttle. The speed is compared with idle, 1000 + 250 = 1250, and must
    // exceed it to leave STANDSTILL. Falling to 1200 leads back there from the other three states,
    // whatever the throttle.
    const Case cases[] = {
        {S::STANDSTILL, 1250, 0, S::STANDSTILL},             // idle is min_rpm + 250
        {S::STANDSTILL, 1251, 0, S::ACCELERATING_FROM_STANDSTILL},
        {S::ACCELERATING_FROM_STANDSTILL, 3001, 0, S::DECELERATING}, // past the threshold, off the throttle
        {S::ACCELERATING_FROM_STANDSTILL, 3001, 50, S::OTHER},
        {S::ACCELERATING_FROM_STANDSTILL, 2000, 0, S::DECELERATING},
        {S::ACCELERATING_FROM_STANDSTILL, 2000, 50, S::ACCELERATING_FROM_STANDSTILL},
        {S::ACCELERATING_FROM_STANDSTILL, 1200, 50, S::STANDSTILL},
        {S::DECELERATING, 2000, 50, S::OTHER},
        {S::DECELERATING, 1200, 0, S::STANDSTILL},
        {S::DECELERATING, 2000, 0, S::DECELERATING},
        {S::OTHER, 1200, 50, S::STANDSTILL},
        {S::OTHER, 2000, 0, S::DECELERATING},
        {S::OTHER, 2000, 50, S::OTHER},
    };
    for (const Case& c : cases) {
        // The state is set by hand for each row, so the rows do not depend on each other and each
        // checks exactly one transition.
        pops.state = c.from;
        pops.update(&listener, &still, c.revs, c.load);
        EXPECT_EQ(pops.state, c.to) << "from " << c.from << " at " << c.revs << " rpm, throttle " << c.load;
    }
    // Out of earshot nothing moves on.
    MAv3 far(1000.0f, 0.0f, 0.0f);
    pops.state = S::STANDSTILL;
    // 5000 rpm would leave STANDSTILL at once within earshot, as 1251 already does above. The
    // unchanged state therefore comes from the distance alone.
    pops.update(&far, &still, 5000, 0);
    EXPECT_EQ(pops.state, S::STANDSTILL);
}

TEST_F(CarSoundParts, PopsComeOnlyAsOftenAsTheirFrequencyAllowsAndEndByThemselves) {
    EngineHandlingParam ehp{};
    ehp.min_rpm = 1000;
    ehp.max_rpm = 6000;
    // Counts the pops made in 400 frames by how much the global object list grows, since each pop
    // is an object of its own in that list. The state is put back to DECELERATING before each
    // frame so that all 400 offer a chance.
    auto count = [&](float freq) {
        EnginePops pops(1, 0, 2, {2000, freq}, &ehp);
        // Taken after pops is built, so only the pop objects it makes can change the length.
        const int before = SoundObjBase::list_len;
        int made = 0;
        for (int i = 0; i < 400; ++i) {
            pops.state = EnginePops::DECELERATING;
            const int n = SoundObjBase::list_len;
            pops.update(&listener, &still, 3000, 0);
            made += SoundObjBase::list_len - n;
        }
        // Clears away the pops that would otherwise end by themselves, so that they neither leak
        // into the next count nor outlive the test.
        SoundObjBase::list_delete_self_deletes();
        EXPECT_EQ(SoundObjBase::list_len, before);
        return made;
    };
    const int often = count(0.0f), rarely = count(0.9f), never = count(1.0f);
    // A quarter of 400 frames is 100 pops. With independent chances the spread is about 9, so
    // limits of 60 and 140 leave more than four times that on either side.
    EXPECT_GT(often, 60) << "a quarter of the decelerating frames pop";
    EXPECT_LT(often, 140);
    EXPECT_LT(rarely, often / 4);
    EXPECT_EQ(never, 0);
}

TEST_F(CarSoundParts, TheSirenTogglesOnEachPressAndTheHornSoundsWhileHeld) {
    Car car;
    HornSound horn(1, 0, &listener, &still, &car);
    SirenSound siren(1, 0, &listener, &still, &car);
    // The siren reacts to the change from up to down: frame 1 switches it on, holding through
    // frame 2 does nothing, and frame 5 switches it off. It must also be asked on frames with the
    // button up, or the next press would not look new. The horn simply follows the button.
    const bool presses[] = {false, true, true, false, false, true, false};
    const bool hornOn[] = {false, true, true, false, false, true, false};
    const bool sirenOn[] = {false, true, true, true, true, false, false};
    for (size_t i = 0; i < std::size(presses); ++i) {
        car.state = presses[i] ? CAR_HORN : 0;
        EXPECT_EQ(horn.playback(), hornOn[i]) << i;
        EXPECT_EQ(siren.playback(), sirenOn[i]) << i;
    }
}

TEST_F(CarSoundParts, TwoCrunchesWithinTwentyUpdatesMakeOneSuspensionSound) {
    // A crunch that makes a sound starts the shared hold-off; one inside it, or one too soft for
    // a sound, leaves it as it is (which knock makes which sample is the impact sounds' own test).
    Car car;
    CarSound silent(&car); // no parameters: only the shared hold-off counts down
    // The hold-off is static and shared by all cars, so a value left by an earlier test has to be
    // cleared first.
    CarSound::crunchDelay = 0;
    CarSound::crunchCB(3.0f, nullptr);
    EXPECT_EQ(CarSound::crunchDelay, CarSound::CRUNCH_HOLD);
    // One update short of the full hold-off leaves the counter at 1. Had the second crunch
    // restarted it, it would be back at CRUNCH_HOLD.
    for (int i = 0; i < CarSound::CRUNCH_HOLD - 1; ++i) silent.update();
    CarSound::crunchCB(3.0f, nullptr);
    EXPECT_EQ(CarSound::crunchDelay, 1) << "held off";
    silent.update();
    // The hold-off has run out by now, so only the weak force of 0.5 can be the reason that no new
    // one starts.
    CarSound::crunchCB(0.5f, nullptr);
    EXPECT_EQ(CarSound::crunchDelay, 0) << "too soft for a sound";
    CarSound::crunchCB(3.0f, nullptr);
    EXPECT_EQ(CarSound::crunchDelay, CarSound::CRUNCH_HOLD);
}

// ---- A car's whole sound from its entry ----------------------------------------------------------

struct EntryCase {
    const char* what;
    std::vector<Rec> records;
    // The number of samples in the entry's bank, which follows from the counts in N. The sample
    // engine needs 2 engines + 1 exhaust + 1 resonance + 2 pops + 1 horn = 7.
    int samples;
    bool silent;
    int engines, exhausts, resonances;
    int firstPop, hornSample; // -1: none
    bool siren;
};

// Replaces records by index in its own copy of the list. The indexes rely on the record order of
// SampleEngine, where 0 is the N record and 10 the M record, and must lie inside the list.
std::vector<Rec> With(std::vector<Rec> r, std::initializer_list<std::pair<size_t, Rec>> changes) {
    for (const auto& [at, rec] : changes) r[at] = rec;
    return r;
}

std::vector<Rec> Without(std::vector<Rec> r, char type) {
    std::erase_if(r, [&](const Rec& x) { return x.type == type; });
    return r;
}

// More engines and resonances than a car plays. The N record announces 7 engines, no exhausts, 2
// resonances, 1 pop and no siren, and the horn's sample brings the bank to 11.
std::vector<Rec> SevenEnginesTwoResonances() {
    std::vector<Rec> r = {{'N', {7, 0, 2, 1, 0}}};
    for (int i = 0; i < 7; ++i) r.push_back({'E', {1000.0f * (i + 1), 0, 500, 8000, 9000}});
    r.push_back({'R', {-1, 0, 500, 8000, 9000}});
    r.push_back({'R', {-1, 0, 500, 8000, 9000}});
    r.push_back({'M', {800, 7000, 5000, 1, 3}});
    r.push_back({'G', {3, 0, 100, 100}});
    return r;
}

class CarSoundEntries : public kvtest::CarSoundTest, public ::testing::WithParamInterface<EntryCase> {
protected:
    void SetUp() override {
        CarSoundTest::SetUp();
        StartCars({{20, CarEntry(GetParam().records, GetParam().samples)}});
    }
};

TEST_P(CarSoundEntries, MakesItsObjectsOnTheEntrysSamplesInOrder) {
    const EntryCase& c = GetParam();
    std::unique_ptr<Car> car = MakeCar(1, 20);
    // The inner block below destroys the car sound, so the list length, the car's callback and the
    // shared manager can be compared with their state before it existed.
    const int listed = SoundObjBase::list_len;
    {
        CarSound cs(car.get());
        EXPECT_EQ(cs.is_silent(), c.silent);
        EXPECT_EQ(cs.num_eng, c.engines);
        EXPECT_EQ(cs.num_exh, c.exhausts);
        EXPECT_EQ(cs.num_res, c.resonances);
        for (int i = 0; i < cs.num_eng; ++i) EXPECT_EQ(cs.eng[i]->sample, i);
        // Exhaust samples follow the engine samples. Using the number of engines played as the
        // offset works because the one case that plays fewer engines than it has samples has no
        // exhausts.
        for (int i = 0; i < cs.num_exh; ++i) EXPECT_EQ(cs.exh[i]->sample, c.engines + i);
        EXPECT_EQ(cs.pops ? cs.pops->sample_base : -1, c.firstPop);
        EXPECT_EQ(cs.horn ? cs.horn->sample : -1, c.hornSample);
        // The horn and the siren share one member, so only the dynamic type tells which of them
        // the entry asked for.
        EXPECT_EQ(cs.horn && dynamic_cast<SirenSound*>(cs.horn) != nullptr, c.siren);
        // A silent car sound must leave the crunch callback unset, and a sounding one has to take
        // it back when it is destroyed.
        EXPECT_EQ(car->crunchCallback != nullptr, !c.silent);
        for (int i = 0; i < 3; ++i) SoundObjBase::list_update();
    }
    EXPECT_EQ(SoundObjBase::list_len, listed) << "the car sound left objects behind";
    EXPECT_EQ(car->crunchCallback, nullptr);
    EXPECT_EQ(CarSound::csman, nullptr) << "the last car sound takes the manager with it";
}

// Sample numbers count the partials in the entry, not those played. With seven engines and two
// resonances the first pop is 7 + 2 = 9 and the horn 10, though only 6 and 1 of them play. Without
// pops the horn moves down to 2 + 1 + 1 = 4. The three silent cases make no objects at all, even
// where valid engine records are present.
INSTANTIATE_TEST_SUITE_P(
    Entries, CarSoundEntries,
    ::testing::Values(
        EntryCase{"sample car", kvtest::SampleEngine(), 7, false, 2, 1, 1, 4, 6, false},
        EntryCase{"siren", With(kvtest::SampleEngine(), {{0, {'N', {2, 1, 1, 2, 1}}}}), 7, false, 2, 1, 1, 4, 6, true},
        EntryCase{"no pops", With(kvtest::SampleEngine(), {{0, {'N', {2, 1, 1, 0, 0}}}}), 5, false, 2, 1, 1, -1, 4, false},
        // More partials than a car plays: the extra ones still take their samples.
        EntryCase{"seven engines two resonances", SevenEnginesTwoResonances(), 11, false, 6, 0, 1, 9, 10, false},
        EntryCase{"no gearbox", Without(kvtest::SampleEngine(), 'M'), 7, true, 0, 0, 0, -1, -1, false},
        EntryCase{"no gears", With(kvtest::SampleEngine(), {{10, {'M', {800, 7000, 5500, 0, 3.5f}}}}), 7, true, 0, 0, 0, -1, -1,
                  false},
        EntryCase{"no sound parameters", Without(kvtest::SampleEngine(), 'N'), 7, true, 0, 0, 0, -1, -1, false}),
    [](const ::testing::TestParamInfo<EntryCase>& i) {
        std::string n = i.param.what;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

class CarSoundRunning : public kvtest::CarSoundTest {
protected:
    void SetUp() override {
        CarSoundTest::SetUp();
        StartCars({{20, CarEntry(kvtest::SampleEngine(), 7)}});
        Snd().camera_set_pos(&listener);
        car = MakeCar(1, 20);
        cs = std::make_unique<CarSound>(car.get());
    }
    void TearDown() override {
        // The car sound goes first, while its car and the sound system still exist, since its
        // destructor reaches into both.
        cs.reset();
        Snd().camera_set_pos(nullptr);
        CarSoundTest::TearDown();
    }
    MAv3 listener = MAv3(0.0f, 0.0f, 0.0f);
    std::unique_ptr<Car> car;
    std::unique_ptr<CarSound> cs;
};

TEST_F(CarSoundRunning, ThePartialsFollowTheGearboxsEngineSpeedWhichRisesByTheGearsInertia) {
    // In the air with the throttle down: the wheels spin up to load / radius.
    car->cp.thrust = 1.0f;
    car->m_fAccelPressureForSound = 40;
    car->cp.speed = 10.0f;
    float last = 800; // the idle floor
    for (int frame = 0; frame < 30; ++frame) {
        // The partials are expected to match this same frame's revs, so the car sound has to be
        // updated before its partials in the list.
        SoundObjBase::list_update();
        Frame();
        // The gear's inertia caps the rise at 300 rpm a frame, and the small extra allows for
        // float rounding. From 800 rpm it takes at least 18 frames to pass 6000, so 30 are enough.
        EXPECT_LE(cs->revs - last, 300.0f + 1e-3f) << "frame " << frame << ": faster than gear 0's inertia";
        last = cs->revs;
        for (int i = 0; i < cs->num_eng; ++i) {
            EnginePartial* p = cs->eng[i];
            const bool inWindow = cs->revs > p->min1 && cs->revs < p->min2;
            EXPECT_EQ((p->flags & Updateable::SOF_PLAYING) != 0, inWindow) << "frame " << frame << " partial " << i;
            if (inWindow) {
                EXPECT_FLOAT_EQ(p->query_pitch(), cs->revs / p->rpm) << "frame " << frame;
            }
        }
    }
    EXPECT_GT(cs->revs, 6000.0f);
    EXPECT_FALSE(cs->eng[0]->flags & Updateable::SOF_PLAYING) << "above its window";
    EXPECT_TRUE(cs->eng[1]->flags & Updateable::SOF_PLAYING);
}

TEST_F(CarSoundRunning, WhileTheGearboxIsDecoupledTheGroupsPlayAtRestAndTheCarKnows) {
    car->cp.speed = 10.0f;
    car->m_fAccelPressureForSound = 255;
    cs->update();
    EXPECT_FALSE(car->cp.gearchange);
    // At full throttle, 255, the engine graph gives 1.0, and the outside mix halves it.
    EXPECT_FLOAT_EQ(cs->eng_vol, 1.0f * 0.5f) << "the throttle's graph, outside mix";
    EXPECT_FLOAT_EQ(cs->exh_vol, 0.8f);
    // Set by hand to stand for a gear change. The throttle stays at 255, so the drop from 0.5 to
    // 0.25 for the engine and from 0.8 to 0.4 for the exhaust comes from the decoupling alone.
    cs->trans->decoupled = true;
    cs->update();
    EXPECT_TRUE(car->cp.gearchange);
    EXPECT_EQ(cs->clutch_out, 1.0f);
    EXPECT_FLOAT_EQ(cs->eng_vol, 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(cs->exh_vol, 0.4f);
    EXPECT_FLOAT_EQ(cs->res_vol, 0.2f);
    // Standing still the engine idles at its own level whatever the throttle.
    cs->trans->decoupled = false;
    // A speed of 0.2 still counts as standing. With the throttle at 255 the engine plays at 0.3 *
    // 0.5 = 0.15 instead of 0.5.
    car->cp.speed = 0.2f;
    cs->update();
    EXPECT_FLOAT_EQ(cs->eng_vol, 0.3f * 0.5f);
}

TEST_F(CarSoundRunning, TheCarsReplayRecordCarriesTheGearboxSoTheReplaySoundsTheSame) {
    car->cp.thrust = 1.0f;
    car->m_fAccelPressureForSound = 40;
    for (int i = 0; i < 12; ++i) SoundObjBase::list_update();
    CMemoryStream stream;
    ASSERT_TRUE(stream.Open(MEMSTREAM_DATA, 256));
    SerialiseOut out(&stream);
    cs->Serialise(out);
    EXPECT_EQ(stream.GetPosition(), 40u);
    const float revs = cs->trans->engine_rpm();
    // These updates, the last 40 with the throttle released, move the gearbox away from the saved
    // state. Without them the comparison at the end would pass even if nothing were read back.
    for (int i = 0; i < 12; ++i) SoundObjBase::list_update();
    car->m_fAccelPressureForSound = 0;
    for (int i = 0; i < 40; ++i) SoundObjBase::list_update();
    // Reading starts at the stream's current position, which is past the record after writing.
    stream.MoveTo(0);
    SerialiseIn in(&stream);
    cs->Serialise(in);
    // Exact equality is right here: the stored value is read back and no update runs in between.
    EXPECT_EQ(cs->trans->engine_rpm(), revs);
}

TEST_F(CarSoundRunning, TheCarsSnapshotCarriesTheGearboxAfterItsFixedPart) {
    car->cp.thrust = 1.0f;
    car->m_fAccelPressureForSound = 40;
    for (int i = 0; i < 12; ++i) SoundObjBase::list_update();
    CMemoryStream without, with, gearbox;
    ASSERT_TRUE(without.Open(MEMSTREAM_DATA, 4096));
    ASSERT_TRUE(with.Open(MEMSTREAM_DATA, 4096));
    ASSERT_TRUE(gearbox.Open(MEMSTREAM_DATA, 64));
    // No update runs between the three recordings, so they all see the same gearbox and differ
    // only in what is written.
    SerialiseOut a(&without), b(&with), g(&gearbox);
    car->OnSerialise(a);
    car->car_snd = cs.get();
    car->OnSerialise(b);
    cs->Serialise(g);
    ASSERT_EQ(with.GetPosition(), without.GetPosition() + 40);
    // The fixed part is the last 268 + 144 bytes before the body and parts, which a bare car has none of.
    const size_t fixedEnd = without.GetPosition() - 144;
    // The 40 gearbox bytes are inserted, not appended. Everything before the last 144 bytes is
    // unchanged, then comes exactly what the car sound writes on its own, then the same 144 bytes
    // moved back by 40.
    EXPECT_EQ(std::memcmp(with.GetRawBuffer(), without.GetRawBuffer(), fixedEnd), 0);
    EXPECT_EQ(std::memcmp(with.GetRawBuffer() + fixedEnd, gearbox.GetRawBuffer(), 40), 0);
    EXPECT_EQ(std::memcmp(with.GetRawBuffer() + fixedEnd + 40, without.GetRawBuffer() + fixedEnd, 144), 0);
}

} // namespace
