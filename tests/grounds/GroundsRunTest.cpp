// Every ground the game treats apart, reached in play. Stored driving scripts are played through the
// program, headless, with --census (whose "ground NAME" entries are the terrain materials the
// wheels stood on, "ground WATER" a car's body in water) and --log-effects (where each wheel's
// spray, and the splash, starts):
// - London's first stunt from a wheelspin start: concrete (tyre smoke) and the sand ramp (dust);
// - Louisiana's free drive from the marsh grass beside Louis2's start lane: grass, its spray thrown
//   by the spinning wheels on the grass;
// - Switzerland's sled jump: the snowmobile on the snow of the village road and the pass road, its
//   snow spray;
// - a free drive along Switz2's crevasse: its floor of blue ice, the snow its wheels throw;
// - Louisiana's bayou jump dropped short: the car splashes into the bayou's water (material 19) at
//   its surface and floats there, never reaching the mud of the bed below (the effects families:
//   smoke on concrete and tarmac, dust on sand, grass, mud, gravel and dirt track, snow on ice and
//   snow, and the water's own contact).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"

namespace {

namespace fs = std::filesystem;

struct Effect {
    std::string name;
    float x = 0, y = 0, z = 0;
};

class Grounds : public kvtest::GameRunTest {
protected:
    // Plays MISSION under SCRIPT (relative to the source folder) for FRAMES ticks; the census's
    // entries and the log's effects come back.
    void Play(const std::string& mission, const std::string& script, int frames) {
        const fs::path census = root / ("census" + std::to_string(runs) + ".txt");
        kvtest::Child game = Run({"--mission", mission, "--no-draw", "--input", std::string(KV_SOURCE_DIR) + "/" + script,
                                  "--frames", std::to_string(frames), "--census", census.string(), "--log-effects"});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        log = game.Out();
        entries.clear();
        std::ifstream in(census);
        ASSERT_TRUE(in) << census;
        for (std::string line; std::getline(in, line);)
            entries.insert(line);
        effects.clear();
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            // "effect NAME at X Y Z at game frame F"
            if (line.rfind("effect ", 0) != 0) continue;
            const size_t at = line.find(" at ");
            if (at == std::string::npos) continue;
            Effect e;
            e.name = line.substr(7, at - 7);
            if (std::sscanf(line.c_str() + at + 4, "%f %f %f", &e.x, &e.y, &e.z) == 3) effects.push_back(e);
        }
    }
    bool Reached(const std::string& ground) const { return entries.count("ground " + ground) != 0; }
    std::vector<Effect> Named(const std::string& name) const {
        std::vector<Effect> found;
        for (const Effect& e : effects)
            if (e.name == name) found.push_back(e);
        return found;
    }
    std::string Census() const {
        std::string all;
        for (const std::string& e : entries)
            if (e.rfind("ground", 0) == 0) all += e + "\n";
        return all;
    }

    std::string log;
    std::set<std::string> entries;
    std::vector<Effect> effects;
};

TEST_F(Grounds, ConcreteSmokesAndTheSandRampThrowsDust) {
    Play("London/stunt1.mps", "data/scripts/WheelspinRampStop.txt", 700);
    EXPECT_TRUE(Reached("CONCRETE")) << Census();
    EXPECT_TRUE(Reached("SAND")) << Census();
    EXPECT_FALSE(Named("tyre smoke").empty()) << log;
    EXPECT_FALSE(Named("dust").empty()) << log;
}

TEST_F(Grounds, WheelsSpinningOnTheMarshGrassThrowGrass) {
    Play("Louis/drive.mps:Louis/stunt6.mps", "tests/grounds/LouisGrass.txt", 420);
    EXPECT_TRUE(Reached("GRASS")) << Census();
    const std::vector<Effect> grass = Named("grass");
    ASSERT_FALSE(grass.empty()) << log;
    // Where the car started, on the grass beside the start lane (x 0 to 16, z 0 to 14).
    EXPECT_GT(grass.front().x, 0.0f);
    EXPECT_LT(grass.front().x, 16.0f);
    EXPECT_GT(grass.front().z, 0.0f);
    EXPECT_LT(grass.front().z, 14.0f);
}

TEST_F(Grounds, TheSnowmobileRidesOnSnowAndThrowsIt) {
    Play("Switz/sled.mps", "data/scripts/stunts/Switz/sled.txt", 311 + 192);
    EXPECT_TRUE(Reached("SNOW")) << Census();
    EXPECT_FALSE(Named("snow").empty()) << log;
    EXPECT_NE(log.find("stunt complete"), std::string::npos) << log;
}

TEST_F(Grounds, WheelsSpinningOnTheCrevassesIceThrowSnow) {
    Play("Switz/crevasse.mps:Switz/stunt16.mps", "tests/grounds/CrevasseIce.txt", 420);
    EXPECT_TRUE(Reached("ICE")) << Census();
    const std::vector<Effect> snow = Named("snow");
    ASSERT_FALSE(snow.empty()) << log;
    // On the crevasse's floor (x 32 to 40, 4 m below the start).
    EXPECT_GT(snow.front().x, 32.0f);
    EXPECT_LT(snow.front().x, 40.0f);
    EXPECT_NEAR(snow.front().y, -4.0f, 0.1f);
}

TEST_F(Grounds, TheGlacierRoadStartsOnPackedSnow) {
    Play("Switz/stunt16.mps", "data/scripts/stunts/Switz/stunt16-fails.txt", 700);
    EXPECT_TRUE(Reached("SNOW")) << Census(); // the flat of packed snow at the start
}

TEST_F(Grounds, ACarDroppedInTheBayouSplashesAndFloats) {
    Play("Louis/stunt7.mps", "data/scripts/stunts/Louis/stunt7-fails.txt", 900);
    EXPECT_TRUE(Reached("WATER")) << Census();
    EXPECT_NE(log.find("splashes into water"), std::string::npos) << log;
    const std::vector<Effect> splash = Named("splash");
    ASSERT_FALSE(splash.empty()) << log;
    // At the car, between the bulkhead and the far bank, as it meets the surface 2.8 m down.
    EXPECT_GT(splash.front().x, 48.0f);
    EXPECT_LT(splash.front().x, 57.0f);
    EXPECT_GT(splash.front().y, -4.5f);
    EXPECT_LT(splash.front().y, 0.0f);
    // It floats: its wheels never stand on the bed of mud 3.2 m below the surface, the only mud of
    // the course, and from a second after the splash on the car's logged place stays by the surface
    // (on the bed its centre would be some 5 m down), over the bayou.
    EXPECT_FALSE(Reached("MUD")) << Census();
    const size_t splashed = log.find("splashes into water at game frame ");
    ASSERT_NE(splashed, std::string::npos);
    const int frame = std::atoi(log.c_str() + splashed + 34);
    int afloat = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        float x = 0, y = 0, z = 0;
        int f = 0;
        if (std::sscanf(line.c_str(), "mission: car at %f %f %f at game frame %d", &x, &y, &z, &f) != 4 || f < frame + 50)
            continue;
        ++afloat;
        EXPECT_GT(y, -4.4f) << line;
        EXPECT_LT(y, -2.0f) << line;
        EXPECT_GT(x, 48.6f) << line;
        EXPECT_LT(x, 56.0f) << line;
    }
    EXPECT_GE(afloat, 2) << log; // the place is logged every 50 frames until the stunt is over
}

} // namespace
