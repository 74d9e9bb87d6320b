// The sample disc's second London stunt (data/missions/London/stunt2.txt) on the sample level,
// loaded and begun by the real mission: its non-player car, driven by the car AI along the route,
// passes each waypoint near its due time, takes the corner with the handbrake, brakes to a stop
// where the route says and parks; the player's car stands where it was put. Two runs are the same.
// On the long plain, where a car reaches 20 m/s, the whole handbrake manoeuvre: hbrake, drift,
// counter-steer, drive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CarDriveFixture.h"

#include "Actors/AIPath.h"
#include "Actors/CarAI.h"
#include "Mission/ObjectApi.h"
#include "mps/MpsRoutes.h"
#include "mps/MpsText.h"

namespace kvtest {
namespace {

std::vector<std::string>& Reports() {
    static std::vector<std::string> s;
    return s;
}

struct RouteRun {
    std::vector<std::string> reports;
    std::vector<float> trace; // the AI car's x, y, z every frame
    std::vector<float> lags;  // per waypoint: time of nearest approach less its due time
    MAv3 stop, player;
    bool parked = false;
    AIState state = AI_wait;
};

class CarAISampleLevel : public CarDrive {
protected:
    void TearDown() override {
        CMission::GetInstance()->Unload();
        CCarAI::s_pfnReport = nullptr;
        CarDrive::TearDown();
    }

    static std::string Text() {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/missions/London/stunt2.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    RouteRun Play(int frames) {
        RouteRun r;
        CMission* m = CMission::GetInstance();
        m->Unload();
        CBase::ResetGameFrame();
        EXPECT_TRUE(m->LoadMission("London\\stunt2.mps"));
        for (int n = 0; n < 1000 && !m->HasLoaded() && m->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        EXPECT_TRUE(m->HasLoaded()) << m->GetLoadRefusal();
        m->Initialize(1);
        m->Begin();
        const HOBJECT hPlayer = m->ResolveInstance(0), hAI = m->ResolveInstance(1), hPath = m->ResolveInstance(2);
        const Car* ai = static_cast<const Car*>(__GetClassPointer(hAI));
        const CAIPath* path = static_cast<const CAIPath*>(__GetClassPointer(hPath));
        EXPECT_TRUE(ai && ai->pInput && path && path->GetRoute());
        if (!ai || !ai->pInput || !path || !path->GetRoute()) return r;
        const CarAIData& route = *path->GetRoute();
        Reports().clear();
        CCarAI::s_pfnReport = [](const char* line) { Reports().push_back(line); };
        std::vector<float> nearest(static_cast<size_t>(route.GetWaypointCount()), 1e9f), when(nearest.size(), 0.0f);
        for (int f = 0; f < frames; ++f) {
            // As the start node and the AI path control node do at frame 50.
            if (CBase::GetGameFrame() == 50) m->ResolveInputStream(1)->OnCommand(1);
            m->UpdateInputStreams();
            phEngineRun(g_pPhysicsEngine, 0.02f);
            CBase::IncreaseGameFrame();
            for (HOBJECT h : {hPlayer, hAI}) SendMessage(h, MSG_UPDATE);
            const MAv3 p = At(*ai);
            r.trace.insert(r.trace.end(), {p.x(), p.y(), p.z()});
            const CCarAI* driver = static_cast<const CCarAI*>(ai->pInput);
            const float t = static_cast<float>(static_cast<int>(CBase::GetGameFrame()) - driver->startframe) * 0.02f;
            for (size_t j = 0; j < nearest.size(); ++j) {
                const AIVert* k = route.GetVertex(3 * route.GetWaypoint(static_cast<int>(j))->iKnot);
                const float d = std::hypot(p.x() - k->x, p.z() - k->z);
                if (d < nearest[j]) nearest[j] = d, when[j] = t;
            }
        }
        for (size_t j = 0; j < nearest.size(); ++j) r.lags.push_back(when[j] - route.GetWaypoint(static_cast<int>(j))->time);
        r.reports = Reports();
        r.stop = At(*ai);
        r.player = GetObjectPosition(hPlayer);
        r.parked = (ai->state & CAR_PARKED) != 0;
        r.state = static_cast<const CCarAI*>(ai->pInput)->State;
        CCarAI::s_pfnReport = nullptr;
        return r;
    }
};

TEST_F(CarAISampleLevel, TheNonPlayerCarDrivesItsRouteTakesTheCornerOnTheHandbrakeAndParks) {
    mps::Bytes stunt = mps::Write(mps::ParseText(Text()));
    SampleLevel(van::Write(van::CanonicalCar()), {{"stunts\\London\\stunt2.mps", stunt}});
    const RouteRun a = Play(700);
    ASSERT_FALSE(a.trace.empty());

    float worst = 0.0f;
    for (size_t j = 0; j < a.lags.size(); ++j) {
        if (j + 1 == a.lags.size()) break; // the last knot lies beyond the brake stop
        worst = std::max(worst, std::fabs(a.lags[j]));
        EXPECT_LT(std::fabs(a.lags[j]), 1.0f) << "waypoint " << j;
    }
    std::printf("largest waypoint lag on the sample level: %.2f s\n", static_cast<double>(worst));

    // The manoeuvres, in order: the handbrake into the corner, the brake on the last stretch.
    std::vector<std::string> states;
    for (const std::string& line : a.reports)
        if (line.find(" -> ") != std::string::npos) states.push_back(line.substr(line.find(": ") + 2, line.find(" at game") - line.find(": ") - 2));
    const std::vector<std::string> expected{"drive -> hbrake", "hbrake -> drive", "drive -> brake", "brake -> wait"};
    EXPECT_EQ(states, expected);
    EXPECT_NE(a.reports.front().find("started, route time 0 at frame 52"), std::string::npos) << a.reports.front();

    // Stopped on the brake stretch (x 13, z 13 to 16) and parked; the player's car untouched.
    EXPECT_EQ(a.state, AI_wait);
    EXPECT_TRUE(a.parked);
    EXPECT_NEAR(a.stop.x(), 13.0f, 1.5f);
    EXPECT_GT(a.stop.z(), 11.0f);
    EXPECT_LT(a.stop.z(), 20.0f);
    EXPECT_NEAR(a.player.x(), 6.5f, 0.05f);
    EXPECT_NEAR(a.player.z(), 10.0f, 0.05f);

    const RouteRun b = Play(700);
    EXPECT_EQ(a.reports, b.reports);
    ASSERT_EQ(a.trace.size(), b.trace.size());
    EXPECT_EQ(std::memcmp(a.trace.data(), b.trace.data(), a.trace.size() * sizeof(float)), 0) << "two runs are bit-identical";
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

class CarAIPlain : public CarDrive {
protected:
    void TearDown() override {
        if (m_ai) m_ai->Release();
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it) g_pSystem->DeleteObject(*it);
        CCarAI::s_pfnReport = nullptr;
        CarDrive::TearDown();
    }
    HOBJECT Actor(const char* pszClass, std::vector<uint8_t>* pData = nullptr) {
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        cs.iGeometry = -1;
        cs.pContext = pData ? pData->data() : nullptr;
        cs.uContext = pData ? static_cast<u32>(pData->size()) : 0;
        HOBJECT h = g_pSystem->CreateActor(pszClass, &cs);
        if (h) m_actors.push_back(h);
        return h;
    }
    std::vector<HOBJECT> m_actors;
    CCarAI* m_ai = nullptr;
};

TEST_F(CarAIPlain, AHandbrakeTurnDriftsAndCounterSteersIntoTheCorner) {
    Plain(van::Write(van::CanonicalCar()));
    // 300 m along +z at 20 m/s, 10 m (the flagged stretch) to the corner, then 60 m along +x.
    const float speed = 20.0f, dx = 1.0f, dz = 0.0f;
    mps::Route route;
    using A2 = std::array<float, 2>;
    route.knots = {{{0, 0, -400}, {0, 20}, {}}, {{0, 0, -100}, {0, 20}, A2{0, 3}}, {{0, 0, -90}, {0, 3}, A2{dx * 10, dz * 10}},
                   {{dx * 60, 0, -90 + dz * 60}, {dx * 10, dz * 10}, {}}};
    route.waypoints = {{1, 300.0f / speed}, {2, 310.0f / speed}, {3, 310.0f / speed + 60.0f / 10.0f}};
    std::vector<uint8_t> data = mps::RouteData(route);
    const HOBJECT hPath = Actor("CAIPath", &data);
    CAIPath* path = static_cast<CAIPath*>(__GetClassPointer(hPath));
    std::vector<HOBJECT> chain;
    for (int f : {1, 0, 0}) {
        chain.push_back(Actor("CarAIWaypoint"));
        static_cast<CarAIWaypoint*>(__GetClassPointer(chain.back()))->m_iFlags = f;
        if (chain.size() > 1) static_cast<CarAIWaypoint*>(__GetClassPointer(chain[chain.size() - 2]))->m_hNextWaypoint = chain.back();
    }
    path->m_hFirstWaypoint = chain[0];
    Car* car = Place(MAv3(0, 0.6f, -400));
    ASSERT_NE(car, nullptr);
    const HOBJECT hCar = m_cars.back();
    IInputStream* made = nullptr;
    _tagINPUTCREATE ic{hCar, &made, IST_AI_Path};
    ASSERT_EQ(SendMessage(hPath, MSG_INPUTCREATE, &ic), 1u);
    m_ai = static_cast<CCarAI*>(made);
    m_ai->SetOwner(hCar);
    car->pInput = m_ai;
    Reports().clear();
    CCarAI::s_pfnReport = [](const char* line) { Reports().push_back(line); };
    CBase::ResetGameFrame();
    m_ai->Start();
    for (int f = 0; f < 1100; ++f) {
        m_ai->Update();
        Step();
    }
    std::vector<std::string> states;
    for (const std::string& line : Reports())
        if (line.find(" -> ") != std::string::npos) states.push_back(line.substr(line.find(": ") + 2, line.find(" at game") - line.find(": ") - 2));
    const std::vector<std::string> expected{"drive -> hbrake", "hbrake -> drift", "drift -> counter", "counter -> drive", "drive -> wait"};
    EXPECT_EQ(states, expected);
    // Round the corner and along the new stretch, facing it.
    EXPECT_GT(At(*car).x(), 40.0f);
    EXPECT_NEAR(At(*car).z(), -90.0f, 2.0f);
    EXPECT_NEAR(car->Heading(), 1.5707963f, 0.3f);
    EXPECT_TRUE(car->state & CAR_PARKED);
}

} // namespace
} // namespace kvtest
