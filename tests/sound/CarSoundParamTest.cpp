// A car entry's records into its parameters, and the manager that shares the loaded entries
// between vehicles: counts truncated and bounded, records beyond the counts dropped, records out
// of order ignored; the player's bank loaded once, non-player entries shared, places run out.
#include <cmath>

#include "CarSoundFixture.h"
#include "Sound/ee/CarSoundManager.h"
#include "blk/Manifest.h"

namespace {

using kvtest::CarEntry;
using kvtest::Rec;

// Owns the two parameter objects that the parser hands back through csp and ehp. Both start as
// null, so a test can tell a missing start record from an object full of zeros. Keep it a plain
// local: a copy would delete the same two objects a second time.
struct Parsed {
    CarSoundParam* csp = nullptr;
    EngineHandlingParam* ehp = nullptr;
    explicit Parsed(const std::vector<Rec>& records) {
        // The bytes live only until the constructor returns, so the parsed parameters must not
        // point into them. The 0 asks for an entry without samples, which the parser does not
        // need.
        const std::vector<uint8_t> data = kvblk::UserData(CarEntry(records, 0));
        CarSoundParseEntry(static_cast<int>(data.size()), reinterpret_cast<const char*>(data.data()), csp, ehp);
    }
    ~Parsed() {
        delete csp;
        delete ehp;
    }
};

class CarEntryRecords : public kvtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Start();
    }
};

// The expected numbers mirror the records in kvtest::SampleEngine, so a change there has to be
// repeated here. Slots are filled in the order their records come: engine[1] is the second E
// record and gear[3] the fourth G.
TEST_F(CarEntryRecords, AWholeEntryFillsEveryParameterInRecordOrder) {
    Parsed p(kvtest::SampleEngine());
    ASSERT_NE(p.csp, nullptr);
    ASSERT_NE(p.ehp, nullptr);
    EXPECT_EQ(p.csp->num_engines, 2);
    EXPECT_EQ(p.csp->num_exhausts, 1);
    EXPECT_EQ(p.csp->num_resonances, 1);
    EXPECT_EQ(p.csp->num_pops, 2);
    EXPECT_FALSE(p.csp->siren);
    EXPECT_EQ(p.csp->engine[1].rpm, 4500);
    EXPECT_EQ(p.csp->engine[1].min2, 7500);
    // A recording speed of -1 must come through as it is. An EnginePartial treats a negative speed
    // as "no particular speed" and plays at its own pitch.
    EXPECT_EQ(p.csp->resonance[0].rpm, -1);
    EXPECT_EQ(p.csp->whatever.res_level, 0.2f);
    EXPECT_EQ(p.csp->pops.thresh_rpm, 3000);
    EXPECT_EQ(p.csp->eng_graph.num_points, 2);
    EXPECT_EQ(p.csp->eng_graph.in[1], 255);
    EXPECT_EQ(p.csp->res_graph.out[1], 0.4f);
    EXPECT_EQ(p.ehp->num_gears, 4);
    EXPECT_EQ(p.ehp->final_ratio, 3.5f);
    EXPECT_EQ(p.ehp->gear[3].ratio, 1.1f);
    EXPECT_EQ(p.ehp->gear[1].inertia_down, 150);
}

// Engine slot 1 is the one watched because only a second stored E record reaches it. That makes it
// show whether the count from N let the record in.
struct CountCase {
    const char* what;
    std::vector<Rec> records;
    int engines, resonances, storedEngine1Rpm; // -1: engine 1 not stored
    int gears;
    bool handling;
};

class CarEntryCounts : public CarEntryRecords, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CarEntryCounts, CountsAreTruncatedBoundedAndRecordsPastThemDropped) {
    const CountCase& c = GetParam();
    Parsed p(c.records);
    ASSERT_NE(p.csp, nullptr);
    EXPECT_EQ(p.csp->num_engines, c.engines);
    EXPECT_EQ(p.csp->num_resonances, c.resonances);
    // A slot whose record was dropped has to read 0, which holds only if the parameters are zeroed
    // before the records are copied in.
    if (c.storedEngine1Rpm >= 0) EXPECT_EQ(p.csp->engine[1].rpm, c.storedEngine1Rpm);
    else EXPECT_EQ(p.csp->engine[1].rpm, 0.0f);
    // The handling parameters depend on an M record alone, independently of N, so an entry can
    // have one object without the other.
    ASSERT_EQ(p.ehp != nullptr, c.handling);
    if (p.ehp) {
        EXPECT_EQ(p.ehp->num_gears, c.gears);
        // Gears from the stored count up to MAX_GEARS must be untouched. When the count was cut to
        // MAX_GEARS the loop has nothing to check.
        for (int g = c.gears; g < EngineHandlingParam::MAX_GEARS; ++g) EXPECT_EQ(p.ehp->gear[g].ratio, 0.0f) << g;
    }
}

// In "truncated", 2.9 engines become 2, 1.5 resonances 1 and 1.99 gears 1, so the second G record
// is dropped. Negative counts and NaN become 0. 1e9 and 30 partials are both cut to MAX_PARTIALS,
// and 1e6 gears to MAX_GEARS. In the last case E and G come before any N or M and are lost: N
// still sets 2 engines, but no later E fills them.
INSTANTIATE_TEST_SUITE_P(
    Records, CarEntryCounts,
    ::testing::Values(
        CountCase{"truncated", {{'N', {2.9f, 0, 1.5f, 0, 0}}, {'E', {1, 0, 0, 0, 0}}, {'E', {2, 0, 0, 0, 0}}, {'M', {0, 0, 0, 1.99f, 1}},
                                {'G', {3, 0, 0, 0}}, {'G', {2, 0, 0, 0}}},
                  2, 1, 2, 1, true},
        CountCase{"beyond the counts", {{'N', {1, 0, 0, 0, 0}}, {'E', {1, 0, 0, 0, 0}}, {'E', {2, 0, 0, 0, 0}}, {'M', {0, 0, 0, 0, 1}},
                                        {'G', {3, 0, 0, 0}}},
                  1, 0, -1, 0, true},
        CountCase{"negative and not a number", {{'N', {-3, 0, std::nanf(""), 0, 0}}, {'M', {0, 0, 0, -2, 1}}}, 0, 0, -1, 0, true},
        CountCase{"more than a bank holds", {{'N', {1e9f, 0, 30, 0, 0}}, {'E', {1, 0, 0, 0, 0}}, {'E', {2, 0, 0, 0, 0}}, {'M', {0, 0, 0, 1e6f, 1}}},
                  CarSoundParam::MAX_PARTIALS, CarSoundParam::MAX_PARTIALS, 2, EngineHandlingParam::MAX_GEARS, true},
        CountCase{"partials and gears before their start", {{'E', {9, 0, 0, 0, 0}}, {'G', {9, 0, 0, 0}}, {'N', {2, 0, 0, 0, 0}}},
                  2, 0, -1, 0, false}),
    [](const ::testing::TestParamInfo<CountCase>& i) {
        // GoogleTest accepts only letters, digits and underscores in a parameterised test's name,
        // so the spaces become underscores. The descriptions must stay distinct after that, since
        // duplicate names are refused.
        std::string n = i.param.what;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Neither N nor M occurs here, so the partial and gear records have no object to go into and must
// not bring one into being.
TEST_F(CarEntryRecords, AnEntryWithoutStartRecordsHasNoParameters) {
    Parsed none({{'E', {1, 2, 3, 4, 5}}, {'O', {1, 1, 1, 1}}, {'G', {1, 1, 1, 1}}, {'Z', {1}}});
    EXPECT_EQ(none.csp, nullptr);
    EXPECT_EQ(none.ehp, nullptr);
}

// ---- The manager --------------------------------------------------------------------------------

class CarSoundBanks : public kvtest::CarSoundTest {
protected:
    void SetUp() override {
        CarSoundTest::SetUp();
        // Entries 0 to 19 exist and no others, which lets a later test use 40 as an entry that is
        // missing.
        std::map<int, kvblk::BankDesc> entries;
        // Entry n's first engine partial is recorded at 1000 + n rpm, so a vehicle's parameters
        // say which entry they came from.
        for (int n = 0; n < 20; ++n)
            entries[n] = CarEntry({{'N', {1, 0, 0, 0, 0}}, {'E', {1000.0f + n, 0, 1, 2, 3}}, {'M', {800, 7000, 5000, 1, 3}},
                                   {'G', {3, 0, 100, 100}}},
                                  1);
        StartCars(entries);
        pMan = std::make_unique<CarSoundManager>();
    }
    void TearDown() override {
        // The manager goes first, while the sound system it loaded its banks into is still up.
        pMan.reset();
        CarSoundTest::TearDown();
    }
    // Turns the recording speed back into an entry number, 1012 rpm giving 12. Without parameters
    // it gives -1, which no entry uses.
    static int EntryOf(const CarSoundParam* p) { return p ? static_cast<int>(p->engine[0].rpm) - 1000 : -1; }
    static constexpr VEHICLE_ID Npc(int n) { return VEHICLE_NPC_BIT | static_cast<VEHICLE_ID>(n); }
    std::unique_ptr<CarSoundManager> pMan;
};

TEST_F(CarSoundBanks, ThePlayersEntryLoadsOnceIntoBankOneAndADefaultStandsInForNone) {
    EXPECT_EQ(pMan->reg(3, -1), IDB_PLAYER_CAR);
    EXPECT_TRUE(hw::sound::Bank(IDB_PLAYER_CAR).loaded);
    EXPECT_EQ(EntryOf(pMan->get_sound_param(3)), CarSoundManager::OFFB_CAPRI);
    CarSoundParam* first = pMan->pc_csp;
    // The second call asks for entry 12, yet the player keeps the parameters of the first
    // registration. The requested entry counts only the first time.
    EXPECT_EQ(pMan->reg(3, 12), IDB_PLAYER_CAR);
    EXPECT_EQ(pMan->pc_csp, first) << "registered again, the player's entry was loaded again";
    EXPECT_EQ(pMan->get_handling_param(3)->num_gears, 1);
}

TEST_F(CarSoundBanks, NonPlayerVehiclesShareTheirEntrysBankEachWithItsOwnCopy) {
    // The steps depend on their order: vehicle 1 puts the default entry into bank 2, vehicle 3
    // puts entry 5 into bank 3, and the later ones find those banks already loaded.
    struct Step {
        int vehicle, entry, bank, fromEntry;
    };
    const Step steps[] = {
        {1, -1, 2, CarSoundManager::OFFB_NP_STARION}, // no override: the default
        {2, 0, 2, CarSoundManager::OFFB_NP_STARION},  // entry 0 stands for the default too
        {3, 5, 3, 5},
        {4, 5, 3, 5},
        // Already registered: the entry's bank is answered, the vehicle keeps its parameters.
        {1, 5, 3, CarSoundManager::OFFB_NP_STARION},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(pMan->reg(Npc(s.vehicle), s.entry), s.bank) << "vehicle " << s.vehicle;
        EXPECT_EQ(EntryOf(pMan->get_sound_param(Npc(s.vehicle))), s.fromEntry) << "vehicle " << s.vehicle;
    }
    // Vehicles 3 and 4 both use entry 5 and bank 3, so the values are the same, but each holds its
    // own objects.
    EXPECT_NE(pMan->get_sound_param(Npc(3)), pMan->get_sound_param(Npc(4)));
    EXPECT_NE(pMan->get_handling_param(Npc(3)), pMan->get_handling_param(Npc(4)));
    EXPECT_EQ(pMan->get_sound_param(Npc(9)), nullptr) << "an unregistered vehicle has no parameters";
}

// Vehicles 1 to 8 take entries 10 to 17 into banks 2 to 9, which uses up the non-player banks.
// Entry 18 then finds none free and falls back to bank 2, along with the parameters of entry 10
// that is loaded there.
TEST_F(CarSoundBanks, TheNinthEntrySharesBankTwoAndTheTwelfthVehicleGetsNothing) {
    for (int v = 1; v <= 8; ++v) EXPECT_EQ(pMan->reg(Npc(v), 9 + v), 1 + v) << v;
    EXPECT_EQ(pMan->reg(Npc(9), 18), IDB_NONPLAYER_CAR0);
    EXPECT_EQ(EntryOf(pMan->get_sound_param(Npc(9))), 10) << "bank 2's parameters, since its entry plays";
    // Entries 10 and 11 are already loaded, so full banks do not matter and each vehicle gets its
    // entry's real bank. These two fill the tenth and eleventh vehicle places.
    EXPECT_EQ(pMan->reg(Npc(10), 10), IDB_NONPLAYER_CAR0);
    EXPECT_EQ(pMan->reg(Npc(11), 11), 3);
    // Entry 10 is still loaded, so the refusal comes from the vehicle places and not from the
    // banks. A caller has to expect -1 as well as a bank number.
    EXPECT_EQ(pMan->reg(Npc(12), 10), -1);
    EXPECT_EQ(pMan->get_sound_param(Npc(12)), nullptr);
    EXPECT_EQ(pMan->get_handling_param(Npc(12)), nullptr);
}

TEST_F(CarSoundBanks, AnEntryThatIsNotOnTheDiscLeavesTheVehicleWithoutParameters) {
    // A bank number is answered even though nothing could be loaded. Only the null parameters tell
    // the caller that the vehicle has no sound.
    EXPECT_EQ(pMan->reg(Npc(1), 40), IDB_NONPLAYER_CAR0);
    EXPECT_EQ(pMan->get_sound_param(Npc(1)), nullptr);
    EXPECT_EQ(pMan->get_handling_param(Npc(1)), nullptr);
}

} // namespace

// ---- The writer's engine tones -------------------------------------------------------------------

namespace {

// Measures the amplitude of one frequency by correlating the samples with a cosine and a sine.
// Taking both makes the result independent of phase, and 2 / size scales it so that a sine of
// amplitude A gives A. The frequency should fit a whole number of periods into the buffer, or its
// neighbours leak into the result. The buffer must not be empty, since its size is the divisor.
double Level(const std::vector<int16_t>& pcm, double hz, int rate) {
    double re = 0, im = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        re += pcm[i] * std::cos(2 * M_PI * hz * double(i) / rate);
        im += pcm[i] * std::sin(2 * M_PI * hz * double(i) / rate);
    }
    return 2 * std::sqrt(re * re + im * im) / double(pcm.size());
}

TEST(HarmonicTone, HoldsTheFundamentalAndEachHarmonicAtOneOverItsNumber) {
    const std::vector<int16_t> pcm = kvblk::Harmonic(150, 4, 1.0, 22050, 0.5);
    ASSERT_EQ(pcm.size(), 22050u);
    const double f = Level(pcm, 150, 22050);
    // The level 0.5 is shared by harmonics weighted 1, 1/2, 1/3 and 1/4, which sum to 2.083. The
    // fundamental therefore gets at least 16383.5 / 2.083, about 7864, and the 5% allowance puts
    // the limit near 7471.
    EXPECT_GT(f, 0.5 * 32767 / (1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0) * 0.95);
    for (int k = 2; k <= 4; ++k) EXPECT_NEAR(Level(pcm, 150.0 * k, 22050) / f, 1.0 / k, 0.01) << k;
    // 750 Hz is five times the fundamental and 225 Hz one and a half times. Both fit whole periods
    // into the one second of samples, so the real harmonics do not leak into these readings.
    EXPECT_LT(Level(pcm, 750, 22050) / f, 0.01) << "no 5th harmonic";
    EXPECT_LT(Level(pcm, 225, 22050) / f, 0.01) << "nothing between harmonics";
    // Whole periods: the loop's end meets its start.
    EXPECT_LT(std::abs(pcm.back() - pcm.front()), 2000);
}

TEST(HarmonicTone, TheManifestNamesItsCountAndRefusesNone) {
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    ASSERT_TRUE(kvblk::ParseManifest("block audio\\cars.blk 50\nbank 20 CAR\nsample harmonic 150 4 0.5 rate 22050 loop\n"
                                     "record N 1 0 0 0 0\n",
                                     ".", blocks, why))
        << why;
    const kvblk::SampleDesc& s = blocks[0].block.banks[20]->samples[0];
    EXPECT_TRUE(s.loop);
    // The 0.5 in the manifest line is the length in seconds, and the level is left to Harmonic's
    // default argument.
    EXPECT_EQ(s.pcm, kvblk::Harmonic(150, 4, 0.5, 22050));
    // A count of 0, a count too large, and a line with the count left out must all end in the same
    // message. In the last, 0.5 stands where the count belongs.
    for (const char* bad : {"sample harmonic 150 0 0.5", "sample harmonic 150 40 0.5", "sample harmonic 150 0.5"}) {
        EXPECT_FALSE(kvblk::ParseManifest(std::string("block a 1\nbank 0\n") + bad + "\n", ".", blocks, why)) << bad;
        EXPECT_NE(why.find("harmonic needs HZ COUNT"), std::string::npos) << why;
    }
}

} // namespace
