// The whole game's census: the stored pad scripts (the career, training, arena, replay and trailer
// roads, and the driving scripts of the stunts that use the rarer node, actor, effect and stream
// kinds and the other vehicles) played headless with --census, their censuses merged, and every
// entry of the game's own class and type tables looked for in the merge, with every kind of
// vehicle the disc's files hold and every kind of arena toy, both placed and ridden, and every
// behaviour of the behaviour table (what the game did, noted where it happened). What the game's
// own routing never reaches is listed below with its reason; nothing else may be missing. The
// merge is left in the build tree as census-merged.txt for a person to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Game/Arena/ArenaToyTables.h"
#include "Mission/Mission.h"
#include "Process.h"
#include "app/RideLanes.h"
#include "app/UnlockedCard.h"
#include "System/Director/GameState.h"
#include "camlist/CamlistWriter.h"
#include "system/ClassInfo.h"
#include "van/VanModels.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

// One run of the program: its pad script (under data/scripts/) and the switches it is played
// with. A road's runs share its card folder; a road that plays a training course a fresh card
// keeps locked starts on a card whose options open it.
struct Run {
    std::string script;
    std::vector<std::string> args;
};

struct Road {
    std::vector<Run> runs;
    bool unlockedTraining = false;
    int firstLane = 0, lastLane = -1; // the ride lanes written onto its card first (app/RideLanes.h)
};

// The composed career script's own count of its ticks ("# frames: N").
std::string CareerFrames() {
    std::istringstream in(kvtest::ReadText(fs::path(KV_SOURCE_DIR) / "data/scripts/Career.txt"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# frames: ", 0) == 0) return line.substr(10);
    return "0";
}

// The scripts' own headers say how each is played; the frame counts let each reach its end.
std::vector<Road> StoredRoads() {
    const std::string stunt1 = "London/stunt1.mps", arena = "Arena/Arena.mps";
    return {
        // The whole career, then the London trailer from the main menu on the card it saved.
        {{{"Career.txt", {"--frames", CareerFrames()}}, {"LoadCareerTrailer.txt", {"--frames", "1400"}}}},
        {{{"NewCareer.txt", {"--frames", "1903"}}}},
        {{{"CareerStuntsAfterAWin.txt", {"--frames", "2153"}}}},
        {{{"MainMenuStuntDriven.txt", {"--frames", "1198"}}}},
        // The main menu's stunt won, its replay watched, and the outro that follows skipped.
        {{{"MainMenuStuntOutro.txt", {"--frames", "1753"}}}},
        // The main menu left idle into the rolling demo, skipped.
        {{{"RollingDemo.txt", {"--frames", "1700"}}}},
        {{{"MainMenuToScoreScreen.txt", {"--frames", "1453"}}}},
        {{{"MainMenuToArena.txt", {"--frames", "1400"}}}},
        {{{"SaveReplay.txt", {"--frames", "3503"}}}},
        {{{"SaveReplayOverGallery.txt", {"--frames", "2853"}}}},
        {{{"WonStuntReplay.txt", {"--frames", "2203"}}}},
        {{{"TrainingPrecisionTest.txt", {"--frames", "1150"}}}},
        {{{"TrainingSkillTest.txt", {"--frames", "1000"}}}, true},
        {{{"TrainingSpeedTest.txt", {"--frames", "2300"}}}, true},
        {{{"ArenaEditor.txt", {"--frames", "3400"}}}},
        {{{"ArenaDrive.txt", {"--mission", arena, "--frames", "1900"}}}},
        {{{"ArenaReplayAutoCam.txt", {"--mission", arena, "--frames", "1900"}}}},
        {{{"CameraList.txt", {"--mission", stunt1, "--camera-list", "@camlist", "--frames", "703"}}}},
        {{{"Cameras.txt", {"--mission", stunt1, "--frames", "1123"}}}},
        {{{"CamerasOutOfTime.txt", {"--mission", stunt1, "--frames", "2123"}}}},
        {{{"PauseMenu.txt", {"--mission", stunt1, "--frames", "1200"}}}},
        {{{"WheelspinRampStop.txt", {"--mission", stunt1, "--frames", "1110"}}}},
        {{{"WheelspinRampSideWall.txt", {"--mission", stunt1, "--frames", "1110"}}}},
        {{{"DriveAtPedestrians.txt", {"--mission", "London/stunt2.mps", "--frames", "550"}}}},
        {{{"StandAndWatch.txt", {"--mission", "London/stunt2.mps", "--frames", "900"}}}},
        {{{"NitroBlastJump.txt", {"--mission", "London/stunt5.mps", "--frames", "520"}}}},
        {{{"SpeedTestLaps.txt", {"--mission", "Minigame/speed1.mps", "--frames", "1100"}}}},
        {{{"ArenaBarrierScrape.txt", {"--mission", "Arena/as3rec1.mps", "--frames", "900"}}}},
        {{{"OptionsSubtitlesSaved.txt", {"--frames", "1600"}}}},
        {{{"ArenaReplaySaved.txt", {"--mission", arena, "--frames", "2300"}}}},
        {{{"TrainingRunSaved.txt", {"--frames", "1400"}}}},
        {{{"ArenaRampJump.txt", {"--mission", arena, "--frames", "1200"}}}},
        {{{"ArenaCarLauncher.txt", {"--mission", arena, "--frames", "1100"}}}},
        {{{"ArenaEverythingUnlocked.txt", {"--frames", "10100"}}}},
        // Every kind of toy ridden: the lanes written onto the card, loaded from the editor.
        {{{"ArenaToysRidden1.txt", {"--mission", arena, "--frames", "8500"}}}, false, 1, 4},
        {{{"ArenaToysRidden2.txt", {"--mission", arena, "--frames", "8500"}}}, false, 5, 8},
        {{{"ArenaToysRidden3.txt", {"--mission", arena, "--frames", "5400"}}}, false, 9, 11},
        // The car launcher hoisted off the floor, pressed with no wheel down.
        {{{"ArenaLauncherNoWheelDown.txt", {"--mission", arena, "--frames", "1350"}}}, false, 12, 13},
    };
}

// The stunts' driving scripts (data/scripts/stunts/CITY/NAME.txt) the census plays besides: the
// stunts made for the rarer kinds, each won and failed, the vehicle stunts won, and the motorcycle
// whose rider is thrown off. Each names its mission in its header
// ("`--mission CITY/NAME.mps`") and the last game frame it expects.
const char* const kStuntScripts[] = {
    "Arena/crossing.txt",        "Arena/crossing-fails.txt",       "London/dolly.txt",
    "London/dolly-fails.txt",    "Minigame/skburn.txt",            "Minigame/skburn-fails.txt",
    "Minigame/skswerve.txt",     "Minigame/skswerve-fails.txt",    "Minigame/skhbrake.txt",
    "Minigame/skhbrake-fails.txt", "Minigame/skroute.txt",         "Minigame/skroute-fails.txt",
    "Switz/checkpts.txt",        "Switz/checkpts-fails.txt",       "Bangkok/careful.txt",
    "Bangkok/careful-fails.txt", "Monaco/pitstop.txt",             "Monaco/pitstop-fails.txt",
    "London/fxfire.txt",         "London/fxfire-fails.txt",        "Switz/fxsnow.txt",
    "Switz/fxsnow-fails.txt",    "Egypt/fxtank.txt",               "Egypt/fxtank-fails.txt",
    "London/bike.txt",           "London/wreck.txt",               "London/fallapart.txt",
    "London/crusher.txt",        "Switz/sled.txt",                 "London/bike-fails.txt",
    "Switz/sledbale.txt",        "Monaco/bailout.txt",             "Monaco/roofoff.txt",
    "Louis/splash.txt",          "Louis/grass.txt",                "London/engine-fails.txt",
    "Switz/sledland-fails.txt",  "London/parking.txt",
};

// "`--mission X`" in a script's header: the mission it plays.
std::string MissionOf(const std::string& text) {
    const size_t at = text.find("--mission ");
    if (at == std::string::npos) return {};
    const size_t from = at + 10, to = text.find_first_of("` \n", from);
    return text.substr(from, to - from);
}

// The last "game frame N" of its "# expect:" lines.
int LastExpectedFrame(const std::string& text) {
    int last = 0;
    for (size_t at = text.find("game frame "); at != std::string::npos; at = text.find("game frame ", at + 1))
        last = std::max(last, std::atoi(text.c_str() + at + 11));
    return last;
}

std::vector<Road> StuntRoads() {
    std::vector<Road> roads;
    for (const char* script : kStuntScripts) {
        const std::string text = kvtest::ReadText(fs::path(KV_SOURCE_DIR) / "data/scripts/stunts" / script);
        // As the stunts' own run tests give them: the stunt's frame F is logged by tick F + 132.
        const int frames = LastExpectedFrame(text) + 132 + 60;
        roads.push_back({{{std::string("stunts/") + script, {"--mission", MissionOf(text), "--frames", std::to_string(frames)}}}});
    }
    return roads;
}

struct Outcome {
    std::string what;
    int status = 0;
    std::string err;
};

// Plays a road's runs in turn, each with its own census file in dir.
std::vector<Outcome> PlayRoad(const Road& road, const fs::path& dir, const fs::path& disc, const fs::path& camlist) {
    std::vector<Outcome> outcomes;
    fs::create_directories(dir / "card");
    if (road.unlockedTraining) kvtest::WriteUnlockedTrainingOptions(dir / "card");
    try {
        kvtest::WriteRideLanes(dir / "card", road.firstLane, road.lastLane);
    } catch (const std::exception& e) {
        return {{road.runs.empty() ? "a road" : road.runs.front().script, 1, e.what()}};
    }
    int n = 0;
    for (const Run& run : road.runs) {
        const fs::path census = dir / ("census" + std::to_string(n) + ".txt");
        std::vector<std::string> args = {"--disc", disc.string(), "--out", (dir / "out").string(), "--no-draw",
                                         "--card", (dir / "card").string(), "--census", census.string(),
                                         "--input", std::string(KV_SOURCE_DIR) + "/data/scripts/" + run.script};
        for (const std::string& a : run.args) args.push_back(a == "@camlist" ? camlist.string() : a);
        Child game(kvtest::BuiltProgram("app/kestrava"), args, dir / ("out" + std::to_string(n) + ".txt"),
                   dir / ("err" + std::to_string(n) + ".txt"));
        Outcome o{run.script, game.Wait(), {}};
        o.err = game.Err();
        outcomes.push_back(o);
        ++n;
    }
    return outcomes;
}

std::set<std::string> ReadCensus(const fs::path& dir) {
    std::set<std::string> entries;
    for (const auto& f : fs::recursive_directory_iterator(dir)) {
        if (f.path().filename().string().rfind("census", 0) != 0) continue;
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);) entries.insert(line);
    }
    return entries;
}

// What the game's routing never reaches, with the reason. Everything else must be in the census.
constexpr const char* kBase = "a base class: the registry makes only the classes derived from it";
const std::map<std::string, const char*> kNeverRouted = {
    {"class-created CBaseCamera", kBase},
    {"class-created CBaseObject", kBase},
    {"class-created CMissionNode", kBase},
    {"state CGameState", kBase},
    {"state CNormalState", kBase},
    {"state CCameraEditState",
     "no state or menu of the game's flow requests the camera edit state (its requester is left to the game "
     "flow, which names none); it edits a replay camera list, which only the --camera-list switch plays"},
    {"state CSplashState", "registered with the state registry, but no state of the game's flow requests it"},
    {"state CInputLostState", "registered with the state registry, but no state of the game's flow requests it"},
    {"state CSteeringWheel",
     "no state requests the wheel calibration (the front end's calibration exit returns to the front end), "
     "and on a console pad it would end as it starts"},
};

// The merge of every road's census, kept in the build tree for a person to read.
void WriteMerged(const std::set<std::string>& census, const fs::path& path) {
    std::ofstream out(path);
    for (const std::string& entry : census) out << entry << '\n';
}

class WholeGameCensus : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv_census_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        const std::vector<uint8_t> bytes = camlist::Write(camlist::SampleList());
        std::ofstream(root / "sample.cam", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(root, ec);
    }
    fs::path root;
};

// What the game does, noted where it happens, with the road that reaches it. kComing marks what
// content still to come reaches: printed, not required while kRequireComing is false; a line is
// required by moving its mark to kToday, or all of them by flipping kRequireComing. An entry that
// ends in a space stands for any entry of its kind.
enum Reached { kToday, kComing };
constexpr bool kRequireComing = false;
struct Behaviour {
    const char* entry;
    Reached reached;
    const char* road;
};
const Behaviour kBehaviours[] = {
    {"wheel-effect DUST", kToday, "MainMenuStuntDriven.txt: the wheels spin away from the start"},
    {"wheel-effect MUD", kToday, "MainMenuStuntDriven.txt: the same spin throws mud"},
    {"wheel-effect SMOKE", kToday, "MainMenuStuntDriven.txt: and smokes on tarmac"},
    {"wheel-effect SNOW", kToday, "Switz/checkpts.txt, Switz/fxsnow.txt, Switz/sled.txt: snow spray"},
    {"wheel-effect SNOW-KICK", kToday, "the same: snow kicked up by a spinning wheel"},
    {"wheel-effect GRASS", kToday, "Louis/grass.txt: the car spins its wheels on the verge"},
    {"cosmetic-off ENGINE", kToday, "London/engine-fails.txt: the engine is knocked off with its panel"},
    {"cosmetic-off RIDER", kToday, "London/bike-fails.txt: the sidecar motorcycle's rider thrown off"},
    {"eject 16", kToday, "Egypt/fxtank.txt: the driver bales out of the truck"},
    {"eject 12", kToday, "Switz/sledbale.txt: the snowmobile's rider bales out on the ramp's lip"},
    {"eject 20", kToday, "Monaco/bailout.txt: the sports car's driver bales out through the door"},
    {"eject 23", kToday, "Monaco/roofoff.txt: the roof comes off and the driver flies straight up"},
    {"clock-command 5", kToday, "Monaco/pitstop.txt: the timer stops in the pit"},
    {"clock-command 6", kToday, "Monaco/pitstop.txt: and starts again on the way out"},
    {"clock-command 1", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 2", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 3", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 4", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 7", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 8", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 9", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 10", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 11", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 12", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 13", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 14", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 15", kToday, "London/parking.txt: the director runs every clock command"},
    {"clock-command 16", kToday, "London/parking.txt: the director runs every clock command"},
    {"zone-culled ", kToday, "London/parking.txt: the landing's zone while its sphere is out of view"},
    {"snapshot Car", kToday, "MainMenuStuntDriven.txt: a trailer clip keeps the car; LoadCareerTrailer.txt restores it"},
    {"snapshot CTrailerClipStartNode", kToday, "MainMenuStuntDriven.txt: and the clip's start node"},
    {"snapshot CAIPath", kToday, "Career.txt: the clips the career records keep its AI cars' paths"},
    {"snapshot CarAIWaypoint", kToday, "Career.txt: and their waypoints"},
    {"snapshot AnimProp", kToday, "Career.txt: London's third stunt's clips keep its rocket"},
    {"snapshot CSfxRocketSmokeTrail", kToday, "Career.txt: and its smoke trail; LoadCareerTrailer.txt restores it"},
    {"flyby flybys\\London\\stunt1.mps", kToday, "NewCareer.txt: London's fly-by before its first stunt"},
    {"flyby flybys\\Louis\\stunt6.mps", kToday, "MainMenuStuntDriven.txt: Louisiana's fly-by before the main menu's stunt"},
    {"flyby flybys\\Bangkok\\stunt9.mps", kToday, "Career.txt: Bangkok's fly-by before its first stunt"},
    {"flyby flybys\\Switz\\stunt13.mps", kToday, "Career.txt: Switzerland's fly-by before its first stunt"},
    {"flyby flybys\\Egypt\\stunt17.mps", kToday, "Career.txt: Egypt's fly-by before its first stunt"},
    {"flyby flybys\\Monaco\\stunt21.mps", kToday, "Career.txt: Monaco's fly-by before its first stunt"},
    {"vehicle mission-car", kToday, "ArenaDrive.txt: the arena's other cars"},
    {"vehicle van", kToday, "London/parking.txt: the open-door van the car AI drives"},
    {"vehicle police-car", kToday, "London/parking.txt: the police car on the landing"},
    {"movie licence", kToday, "every road from the start: the licence movie"},
    {"movie outro", kToday, "MainMenuStuntOutro.txt"},
    {"movie rolling-demo", kToday, "RollingDemo.txt"},
    {"launcher no-wheel-down", kToday, "ArenaLauncherNoWheelDown.txt: L1 with the hoisted launcher's car on nothing"},
};

bool Holds(const std::set<std::string>& census, const std::string& entry) {
    if (entry.empty() || entry.back() != ' ') return census.count(entry) != 0;
    const auto at = census.lower_bound(entry);
    return at != census.end() && at->rfind(entry, 0) == 0;
}

// Every entry the census must hold: each registered class made, each logic-node type enabled,
// each actor type, special-effect kind, hard-coded type and input-stream type, each game state.
std::vector<std::string> TableEntries() {
    std::vector<std::string> want;
    for (CClassInfo* c = GetClassList(); c; c = c->pNextInfo) want.push_back(std::string("class-created ") + c->pszClassname);
    for (int id = 0; id < 64; ++id) {
        if (const char* name = CMission::GetLogicClassName(id)) want.push_back(std::string("node-enabled ") + name);
        if (const char* name = CMission::GetObjectClassName(id)) want.push_back("actor " + std::to_string(id) + " " + name);
    }
    // The special-effect kinds that make an effect (21 and 0 make none), the hard-coded node's types.
    for (int kind = 1; kind <= 22; ++kind)
        if (kind != 21) want.push_back("effect " + std::to_string(kind));
    for (int type = 1; type <= 19; ++type) want.push_back("hardcoded " + std::to_string(type));
    for (int type = 0; type <= 4; ++type) want.push_back("stream " + std::to_string(type));
    for (CGameStateExporter* e = CGameStateExporter::m_pExportList; e; e = e->m_pNext)
        want.push_back(std::string("state ") + e->m_pszClassname);
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    return want;
}

// The census's name of each kind of vehicle the disc's files hold: the kinds the game drives
// apart, the saloons by whether they seat a passenger.
std::string VehicleKindEntry(int id) {
    switch (van::KindOfVehicle(id)) {
    case van::Kind::Motorcycle: return "vehicle sidecar-motorcycle";
    case van::Kind::Snowmobile: return "vehicle snowmobile";
    case van::Kind::TukTuk: return "vehicle tuk-tuk";
    case van::Kind::MonsterTruck: return "vehicle monster-truck";
    case van::Kind::IceCar: return "vehicle ice-racing-car";
    case van::Kind::SampleCar:
    case van::Kind::Saloon: break;
    }
    return van::HasPassenger(id) ? "vehicle passenger-car" : "vehicle car";
}

// Every kind of vehicle among the disc's files, and every kind of arena toy a player places (the
// podium, and each car toy as its kinds, never as the abstract group the menu names), both placed
// and ridden by the player's car.
std::vector<std::string> KindEntries() {
    std::set<std::string> want;
    for (int id : van::SampleDiscVehicles()) want.insert(VehicleKindEntry(id));
    for (int type = 0; type < SA_ETG__Final_Group_Variety; ++type)
        if (saToyGroups[type].nToyModelInstances > 0) {
            want.insert("toy " + std::to_string(type));
            want.insert("toy-ridden " + std::to_string(type));
        }
    return {want.begin(), want.end()};
}

TEST_F(WholeGameCensus, TheStoredScriptsReachEveryClassNodeActorEffectStreamAndState) {
    std::vector<Road> roads = StoredRoads();
    for (Road& r : StuntRoads()) roads.push_back(std::move(r));
    // The career first: it is the longest road.
    const fs::path disc = kvtest::BuiltProgram("disc");
    std::vector<std::vector<Outcome>> outcomes(roads.size());
    const unsigned lanes = std::max(2u, std::thread::hardware_concurrency());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::min<size_t>(lanes, roads.size()); ++i)
        workers.emplace_back([&] {
            for (size_t r; (r = next++) < roads.size();)
                outcomes[r] = PlayRoad(roads[r], root / ("road" + std::to_string(r)), disc, root / "sample.cam");
        });
    for (std::thread& w : workers) w.join();
    for (const auto& road : outcomes)
        for (const Outcome& o : road) EXPECT_EQ(o.status, 0) << o.what << ":\n" << o.err;

    const std::set<std::string> census = ReadCensus(root);
    WriteMerged(census, fs::path(KV_BUILD_DIR) / "census-merged.txt");
    std::string missing;
    for (const std::string& entry : TableEntries())
        if (!census.count(entry) && !kNeverRouted.count(entry)) missing += "  " + entry + "\n";
    EXPECT_TRUE(missing.empty()) << "never reached by the stored scripts:\n" << missing;
    std::string kinds;
    for (const std::string& entry : KindEntries())
        if (!census.count(entry)) kinds += "  " + entry + "\n";
    EXPECT_TRUE(kinds.empty()) << "vehicle and toy kinds never reached by the stored scripts:\n" << kinds;
    std::string behaviours, coming;
    for (const Behaviour& b : kBehaviours) {
        if (Holds(census, b.entry)) continue;
        const std::string line = std::string("  ") + b.entry + "  (" + b.road + ")\n";
        (b.reached == kToday || kRequireComing ? behaviours : coming) += line;
    }
    EXPECT_TRUE(behaviours.empty()) << "behaviours no stored script reaches:\n" << behaviours;
    if (!coming.empty()) std::printf("behaviours that content still to come will reach:\n%s", coming.c_str());
    // An exception that the scripts do reach no longer needs its reason.
    for (const auto& [entry, why] : kNeverRouted) EXPECT_FALSE(census.count(entry)) << entry << " is reached now";
}

} // namespace
