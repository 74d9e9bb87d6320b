// The handbrake course's cameras, held to the course's geometry: the camera beside the turning box
// (instance key 1,5 of data/missions/Minigame/skhbrake.txt) watches the car from the cut at the
// approach line until the turn is judged; the look-at node then turns it to the crate home (key
// 1,10) for its two seconds, and the view goes back to the chase camera behind the car. What the
// camera looks through is the log's world-to-camera matrix, once a second; where the car is, its
// position line of the same second; the frames of the cut, the turn and the look-at's end come
// from the winning script's expected lines. The matrix is the one the last drawn frame used, a
// frame behind the car's position: a camera following the car at some 50 mph from 40 m away is
// then up to about 1.5 degrees behind it, while a still crate is held exactly.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "content/StuntScriptRuns.h"

namespace {

struct Point {
    double x, y, z;
};

// The position of the instance with that key in the course's description ("key=1,5 pos=X,Y,Z").
Point DescribedPosition(const std::string& key) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/Minigame/skhbrake.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("instance ", 0) != 0 || line.find(" key=" + key + " ") == std::string::npos) continue;
        Point p{};
        const size_t at = line.find("pos=");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "pos=%lf,%lf,%lf", &p.x, &p.y, &p.z) == 3) return p;
    }
    ADD_FAILURE() << "no instance " << key << " in skhbrake.txt";
    return {};
}

// The game frame of the expected line that holds the text.
int ExpectedFrame(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return std::atoi(line.c_str() + line.find("game frame ") + 11);
    ADD_FAILURE() << "no expected line with " << text;
    return 0;
}

// A world-to-camera matrix as the log gives it, rows of four: a point p is seen at p R + t.
struct View {
    double m[4][4];
    Point Seen(const Point& p) const {
        auto col = [&](int c) { return p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c]; };
        return {col(0), col(1), col(2)};
    }
    Point Position() const {
        auto row = [&](int r) { return -(m[3][0] * m[r][0] + m[3][1] * m[r][1] + m[3][2] * m[r][2]); };
        return {row(0), row(1), row(2)};
    }
    // Degrees between the view's axis and the direction to p.
    double OffAxis(const Point& p) const {
        const Point s = Seen(p);
        return std::atan2(std::hypot(s.x, s.y), s.z) * 57.29578;
    }
};

double Distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

struct Logged {
    std::map<int, View> views;
    std::map<int, Point> cars;
};

Logged Read(const std::string& out) {
    Logged logged;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        int frame = 0;
        Point car{};
        if (std::sscanf(line.c_str(), "mission: car at %lf %lf %lf at game frame %d", &car.x, &car.y, &car.z, &frame) == 4) {
            logged.cars[frame] = car;
            continue;
        }
        const size_t at = line.find(": world-to-camera ");
        if (line.rfind("mission: camera at game frame ", 0) != 0 || at == std::string::npos) continue;
        frame = std::atoi(line.c_str() + 30);
        std::istringstream numbers(line.substr(at + 18));
        View v{};
        for (auto& row : v.m)
            for (double& x : row) numbers >> x;
        if (numbers) logged.views[frame] = v;
    }
    return logged;
}

class HandbrakeCameras : public kvtest::GameRunTest {};

TEST_F(HandbrakeCameras, TheCameraWatchesTheCarThenLooksAtTheCrateHomeThenHandsBackTheView) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/stunts/Minigame/skhbrake.txt";
    const std::vector<std::string> expected = kvtest::ExpectedStuntLines(script);
    const int cut = ExpectedFrame(expected, "(CTriggerNode) succeeded");
    const int turned = ExpectedFrame(expected, "(CSkillHandbrakeNode) succeeded");
    const int lookedAt = ExpectedFrame(expected, "(CLookAtNode) succeeded");
    ASSERT_LT(cut, turned);
    ASSERT_LT(turned, lookedAt);
    const Point camera = DescribedPosition("1,5");
    const Point crate = DescribedPosition("1,10");

    auto game = Run({"--mission", "Minigame/skhbrake.mps", "--input", script, "--frames", std::to_string(lookedAt + 300)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const Logged logged = Read(game.Out());

    int watching = 0, looking = 0, after = 0;
    for (const auto& [frame, view] : logged.views) {
        SCOPED_TRACE("game frame " + std::to_string(frame));
        const auto car = logged.cars.find(frame);
        ASSERT_NE(car, logged.cars.end()) << "no car line for the camera line";
        if (frame > cut + 1 && frame < turned) {
            // Watching the car from beside the box.
            ++watching;
            EXPECT_LT(Distance(view.Position(), camera), 0.05);
            EXPECT_LT(view.OffAxis(car->second), 2.0);
        } else if (frame > turned && frame < lookedAt) {
            // Turned to the crate home: the crate on the axis, the car well off it.
            ++looking;
            EXPECT_LT(Distance(view.Position(), camera), 0.05);
            EXPECT_LT(view.OffAxis(crate), 0.5);
            EXPECT_GT(view.OffAxis(car->second), 5.0);
        } else if (frame > lookedAt + 10) {
            // The chase camera again, close behind the car.
            ++after;
            EXPECT_GT(Distance(view.Position(), camera), 5.0);
            EXPECT_LT(Distance(view.Position(), car->second), 15.0);
        }
    }
    EXPECT_GE(watching, 2);
    EXPECT_GE(looking, 1);
    EXPECT_GE(after, 2);
}

} // namespace
