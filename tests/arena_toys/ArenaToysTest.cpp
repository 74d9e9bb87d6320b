// The sample disc's arena mission as its writer builds it (data/missions/Arena/Arena.txt with the
// toy models of data/layouts/ToyModels.txt) on the real object system and physics: the ramps a
// drive builds are surfaces a car climbs to a lip that lies inside the ramp's gate band, landings
// fall away from their high edge, a loop's ribbon carries a car round and out beside its way in,
// past both its trigger halves; every vehicle the toy table names is registered as one of the
// mission's cars; and the static toys cache hands out the single-primitive copies of a toy's
// collision model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Arena/ArenaInstance.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaStaticToysCache.h"
#include "Game/Arena/ArenaTriggerPlanes.h"
#include "Game/Arena/ArenaTriggerVolumes.h"
#include "MissionFixture.h"
#include "Mission/ObjectApi.h"
#include "Mission/PropSeams.h"
#include "Mission/StaticToys.h"
#include "NoLevelWorld.h"
#include "System/PhysicsSetup.h"
#include "arenatoys/ArenaMission.h"
#include "arenatoys/ArenaToyModels.h"
#include "mps/MpsText.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmModels.h"

namespace kvtest {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The disc's arena mission, built as the sample disc's contributor builds it.
mps::Mission DiscArenaMission() {
    const std::string folder = KV_SOURCE_DIR "/data/missions/Arena";
    mps::Mission m = mps::ParseText(ReadText(folder + "/Arena.txt"), folder);
    kvarenatoys::AddArenaToys(m, ReadText(KV_SOURCE_DIR "/data/layouts/ToyModels.txt"), 4);
    return m;
}

class ArenaToysTest : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        ForgetLevelWorld();
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(400, 1, false), 1);
        ASSERT_TRUE(Load(DiscArenaMission()));
        // The records of the toy table and of the toy cars take effect as the mission's actors
        // are made.
        mission()->CreateAllActors();
        g_pSystem->m_GameWorld.m_bWorldActive = 1;
        g_PropToysCache.Initialise();
        g_ToysCache.Initialise();
        ArenaCreate(SAEAM_enterArenaMode_New);
    }
    void TearDown() override {
        ArenaDestroy();
        g_ToysCache.Finalise();
        g_PropToysCache.Finalise();
        for (int i = 0; i < CMission::MAX_ARENA_TOYS; ++i) CMission::GetArenaToy(i) = {-1, -1, -1};
        for (SMissionVIDequiv& e : MissionVIDeqiv) e.missionTableId = -1;
        g_pSystem->m_GameWorld.m_bWorldActive = 0;
        g_pSystem->DestroyPhysicsEngine();
        MissionTest::TearDown();
    }
    // The height of the first surface a ray straight down from 30 up meets at (x, z), if any.
    static std::optional<float> SurfaceAt(float x, float z) {
        PHLineCollisionParameters q{};
        q.point = MAv3(x, 30.0f, z);
        q.direction = MAv3(0.0f, -1.0f, 0.0f);
        q.length = 40.0f;
        q.lineCheck = 1; // as a wheel asks
        PHLineCollisionResult hit{};
        if (phLineCollision(g_pPhysicsEngine, &q, &hit, 1) != PH_succeeded || hit.result != PH_succeeded)
            return std::nullopt;
        return 30.0f - hit.intercept;
    }
    // The ground point `ahead` along a heading's forward axis (-sin, cos of the turn) and `across`
    // it from a place.
    static std::pair<float, float> Along(const MAv3& at, float orientY, float ahead, float across = 0.0f) {
        const float a = 2.0f * 3.14159265f * orientY, s = std::sin(a), c = std::cos(a);
        return {at.x() - s * ahead + c * across, at.z() + c * ahead + s * across};
    }
};

// A car's reference point rides this far above the surface its wheels stand on (the drive logs
// 0.021 to 0.023 on the floor).
constexpr float kRideHeight = 0.022f;

struct RampCase {
    const char* name;
    SAETGtoyGroupTypeId type;
};

class Ramps : public ArenaToysTest, public ::testing::WithParamInterface<RampCase> {};

// Built for play at a heading, a take-off ramp is a climbable slope whose foot meets the floor and
// whose top edge lies on the group's place, where its gate stands, at a height inside the gate's
// band for a car riding it; beyond the lip there is nothing to stand on.
TEST_P(Ramps, RiseToALipInsideTheirGateBand) {
    const MAv3 at(20.0f, 0.0f, -10.0f);
    const float orientY = 0.3f;
    ASSERT_NE(g_pArenaObjects->createToyGroup(GetParam().type, at, orientY, 1), nullptr);
    ASSERT_EQ(g_pArenaTriggerPlanes->m_numPlanes, 1u);
    const CTriggerPlane& gate = g_pArenaTriggerPlanes->m_aTriggerPlanes[0];

    const auto lipAt = Along(at, orientY, -0.05f);
    const std::optional<float> lip = SurfaceAt(lipAt.first, lipAt.second);
    ASSERT_TRUE(lip.has_value());
    EXPECT_GE(*lip + kRideHeight, gate.m_yLow);
    EXPECT_LE(*lip + kRideHeight, gate.m_yHigh);
    // The slope, walked back from the lip: it falls steadily, never steeper than a car climbs, to
    // the floor; the same across its width.
    float previous = *lip, foot = 0.0f;
    for (float back = 0.5f; back < 20.0f; back += 0.5f) {
        const auto p = Along(at, orientY, -back, 1.5f);
        const std::optional<float> h = SurfaceAt(p.first, p.second);
        if (!h || *h < 0.02f) {
            foot = back;
            break;
        }
        EXPECT_LT(*h, previous + 1e-3f) << back;
        EXPECT_LE(previous - *h, 0.5f * std::tan(25.0f * 3.14159265f / 180.0f) + 1e-3f) << back;
        previous = *h;
    }
    EXPECT_GT(foot, 2.0f) << "the slope has a length";
    const auto past = Along(at, orientY, 0.5f);
    EXPECT_FALSE(SurfaceAt(past.first, past.second).has_value()) << "nothing beyond the lip";
}

INSTANTIATE_TEST_SUITE_P(ArenaToys, Ramps,
                         ::testing::Values(RampCase{"Low", SA_ETG_Ramp_Low}, RampCase{"Medium", SA_ETG_Ramp_Medium},
                                           RampCase{"High", SA_ETG_Ramp_High}),
                         [](const ::testing::TestParamInfo<RampCase>& info) { return std::string(info.param.name); });

// A landing stands with its high edge on its place and falls away ahead of it to the floor, so a
// car that clears the edge lands on a slope going its way.
TEST_F(ArenaToysTest, LandingsFallAwayAheadOfTheirHighEdge) {
    for (SAETGtoyGroupTypeId type : {SA_ETG_Ramp_Low_Landing, SA_ETG_Ramp_Medium_Landing}) {
        g_pArenaObjects->deleteAllToyGroups();
        const MAv3 at(-40.0f, 0.0f, 30.0f);
        ASSERT_NE(g_pArenaObjects->createToyGroup(type, at, 0.75f, 1), nullptr);
        const auto near = Along(at, 0.75f, 0.2f), far = Along(at, 0.75f, 3.0f);
        const std::optional<float> a = SurfaceAt(near.first, near.second), b = SurfaceAt(far.first, far.second);
        ASSERT_TRUE(a && b) << type;
        EXPECT_GT(*a, *b + 0.1f) << type;
        const auto behind = Along(at, 0.75f, -0.5f);
        EXPECT_FALSE(SurfaceAt(behind.first, behind.second).has_value()) << type;
    }
}

struct LoopCase {
    const char* name;
    SAETGtoyGroupTypeId type;
    float radius, width; // data/layouts/ToyModels.txt
};

class Loops : public ArenaToysTest, public ::testing::WithParamInterface<LoopCase> {
protected:
    static constexpr float kHeading = 0.75f; // as the ride lanes place them
    const MAv3 m_at{20.0f, 0.0f, -10.0f};

    // A point of the loop's own frame in the world.
    MAv3 World(float x, float y, float z) const {
        const auto p = Along(m_at, kHeading, z, x);
        return MAv3(p.first, y, p.second);
    }
    // How far a ray from `from` along `direction` (a unit vector) goes before it meets a surface.
    static std::optional<float> Hit(const MAv3& from, const MAv3& direction, float length) {
        PHLineCollisionParameters q{};
        q.point = from;
        q.direction = direction;
        q.length = length;
        q.lineCheck = 1;
        PHLineCollisionResult hit{};
        if (phLineCollision(g_pPhysicsEngine, &q, &hit, 1) != PH_succeeded || hit.result != PH_succeeded)
            return std::nullopt;
        return hit.intercept;
    }
};

// A car drives into a loop along its heading, round the ribbon on the inside of the ring and out
// beside where it came in: the ribbon is there all the way round and across its width, from the
// floor back to the floor; the ways in and out run along the heading, apart by more than the
// ribbon's width; and the way in meets nothing of the way out (nor the way out of the way in)
// within a car's height.
TEST_P(Loops, CarryACarRoundAndOutBesideItsWayIn) {
    const LoopCase& loop = GetParam();
    ASSERT_NE(g_pArenaObjects->createToyGroup(loop.type, m_at, kHeading, 1), nullptr);
    const float r = loop.radius, w = loop.width;
    const float a = 2.0f * 3.14159265f * kHeading, s = std::sin(a), c = std::cos(a);
    // One turn of a helix moves it along its cylinder's axis: the way out's foot lies from the way
    // in's along the axis, which runs through the ring's middle, r over the loop's place.
    const std::array<float, 3> in = kvarenatoys::LoopTrackPoint(r, w, 0.0f),
                               out = kvarenatoys::LoopTrackPoint(r, w, 1.0f);
    const float shift = std::hypot(out[0] - in[0], out[2] - in[2]);
    const std::array<float, 3> axis{(out[0] - in[0]) / shift, 0.0f, (out[2] - in[2]) / shift};
    auto local = [&](const std::array<float, 3>& p, float across, float lift) {
        return std::array<float, 3>{p[0] + axis[0] * across, p[1] + lift, p[2] + axis[2] * across};
    };
    for (int k = 0; k <= 96; ++k) {
        const float turn = (static_cast<float>(k) + 0.3f) / 97.0f;
        const std::array<float, 3> p = kvarenatoys::LoopTrackPoint(r, w, turn);
        // Towards the axis, square to it: the surface's normal.
        const float along = p[0] * axis[0] + p[2] * axis[2];
        const float dx = axis[0] * along - p[0], dy = r - p[1], dz = axis[2] * along - p[2];
        const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_NEAR(n, r, 0.01f) << turn << " on the cylinder";
        const MAv3 inward(c * dx / n - s * dz / n, dy / n, s * dx / n + c * dz / n);
        for (float across : {0.0f, w / 2 - 0.3f, 0.3f - w / 2}) {
            const std::array<float, 3> q = local(p, across, 0.0f);
            const std::optional<float> hit = Hit(World(q[0], q[1], q[2]) + inward * 1.5f, inward * -1.0f, 3.0f);
            ASSERT_TRUE(hit.has_value()) << turn << " across " << across;
            // The slabs are chords of the ring: their middles stand up to 6 cm inside the big one.
            EXPECT_NEAR(*hit, 1.5f, 0.08f) << turn << " across " << across;
        }
        for (float across : {w / 2 + 0.4f, -w / 2 - 0.4f}) {
            const std::array<float, 3> q = local(p, across, 0.0f);
            EXPECT_FALSE(Hit(World(q[0], q[1], q[2]) + inward * 1.5f, inward * -1.0f, 3.0f).has_value())
                << turn << " beyond the edge " << across;
        }
    }
    EXPECT_NEAR(in[1], 0.0f, 1e-4f);
    EXPECT_NEAR(out[1], 0.0f, 1e-4f);
    EXPECT_GE(std::abs(in[0] - out[0]), w + 0.9f) << "the ways in and out side by side";
    for (float turn : {0.0f, 1.0f - 0.002f}) {
        const std::array<float, 3> p = kvarenatoys::LoopTrackPoint(r, w, turn),
                                   q = kvarenatoys::LoopTrackPoint(r, w, turn + 0.002f);
        EXPECT_LT(std::abs(q[0] - p[0]), 0.01f * std::abs(q[2] - p[2])) << "along the heading at " << turn;
    }
    // Down from above a car's roof over the lanes in and out, from the apron to where the ribbon
    // is a car's height up: only their own ribbon, and the aprons flush with the floor.
    for (const bool wayIn : {true, false}) {
        const std::array<float, 3>& lane = wayIn ? in : out;
        for (float along = 0.2f - kvarenatoys::kLoopApron; along <= 5.0f; along += 0.25f) {
            const float own = along > 0.0f ? r - std::sqrt(r * r - along * along) : 0.0f;
            for (float across : {-1.0f, 1.0f}) {
                const float z = lane[2] + (wayIn ? along : -along);
                const std::optional<float> hit = Hit(World(lane[0] + across, 3.0f, z), MAv3(0.0f, -1.0f, 0.0f), 4.0f);
                ASSERT_TRUE(hit.has_value()) << wayIn << " " << along << " across " << across;
                EXPECT_NEAR(3.0f - *hit, own, 0.15f) << wayIn << " " << along << " across " << across;
            }
        }
    }
}

// A car on the ribbon passes both of the loop's trigger halves: the ring's front and back at centre
// height, a quarter and three quarters of the way round, lie within a car's reach of the halves'
// boxes (4 across the heading, half a metre deep), whose plane the arena turns a little from the
// heading.
TEST_P(Loops, PassBothTriggerHalvesOnTheWayRound) {
    const LoopCase& loop = GetParam();
    ASSERT_NE(g_pArenaObjects->createToyGroup(loop.type, m_at, kHeading, 1), nullptr);
    ASSERT_EQ(g_pArenaTriggerVolumes->m_nArenaTriggerVols, 2u);
    constexpr float kCarHalfWidth = 0.9f, kCarHeight = 1.2f;
    const float a = 2.0f * 3.14159265f * kHeading, s = std::sin(a), c = std::cos(a);
    for (unsigned i = 0; i < 2; ++i) {
        const MAv3 box = GetObjectPosition(g_pArenaTriggerVolumes->m_apArenaTriggerVols[i]->getHObject());
        // The first half ahead, met first.
        const std::array<float, 3> p = kvarenatoys::LoopTrackPoint(loop.radius, loop.width, i == 0 ? 0.25f : 0.75f);
        const MAv3 track = World(p[0], p[1], p[2]);
        const MAv3 d = track - box;
        const float ahead = -s * d[0] + c * d[2], across = c * d[0] + s * d[2];
        EXPECT_NEAR(d[1], 0.0f, 0.25f) << i;
        EXPECT_LE(std::abs(across), 2.0f + kCarHalfWidth - 0.3f) << i;
        // The car stands on the track inside the ring: towards the ring's middle from it.
        const float out = i == 0 ? ahead : -ahead;
        EXPECT_GE(out, -0.25f) << i;
        EXPECT_LE(out, 0.25f + kCarHeight) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(ArenaToys, Loops,
                         ::testing::Values(LoopCase{"Small", SA_ETG_Loop_Small, 9.549f, 4.0f},
                                           LoopCase{"Big", SA_ETG_Loop_Big, 19.249f, 5.0f}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// Every vehicle of the toy table is one of the mission's cars: car 1 and the launcher's car share
// the first entry, and each id the table asks for is the car the mission holds there.
TEST_F(ArenaToysTest, EveryToyVehicleIsRegisteredAsAMissionCar) {
    for (int v = ESAMV_car1; v < ESAMV__invalid; ++v) {
        const short table = saGetExportVehicleForExportModelId(static_cast<ESAMissionVehicle>(v));
        ASSERT_GE(table, 0) << v;
        const int id = mission()->GetNPCVehicleID(table);
        EXPECT_EQ(id & 0x7F, MissionVIDeqiv[v].vehicleId) << v;
        EXPECT_TRUE(id & 0x80) << v;
        EXPECT_NE(mission()->GetNonPlayerCar(id), nullptr) << v;
    }
    EXPECT_EQ(saGetExportVehicleForExportModelId(ESAMV_car1), saGetExportVehicleForExportModelId(ESAMV_carLauncher));
}

// The static toys cache copies a toy's model once, into one single-primitive model for a model of
// one primitive and one per primitive from 1 on for a model of several (primitive 0 is the
// outline the writer adds); an ordinary type's entry is kept until Finalise, beyond them none.
TEST_F(ArenaToysTest, TheStaticToysCacheCopiesEachToyModelOnce) {
    PHcollisionModel* ramp = g_ToysCache.GetCollisionModel(SA_ETG_Ramp_Low, 0);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(phCMGetCount(ramp), 1);
    EXPECT_EQ(g_ToysCache.GetStaticToy(SA_ETG_Ramp_Low)->colModelCount, 1);
    EXPECT_EQ(g_ToysCache.GetCollisionModel(SA_ETG_Ramp_Low, 1), nullptr);
    EXPECT_EQ(g_ToysCache.GetCollisionModel(SA_ETG_Ramp_Low, 0), ramp) << "made once";

    // The loop: its outline and one primitive per slab of its ribbon and aprons.
    const _tagARENA_TOY& toy = CMission::GetArenaToy(aToyModels[SA_ETM_Loop_Small].exportModelId);
    PHcollisionModel* whole = mission()->GetPropRecord(toy.iProp)->pCollision.get();
    const int n = phCMGetCount(whole);
    ASSERT_GT(n, 2);
    for (int i = 0; i < n - 1; ++i) {
        PHcollisionModel* copy = g_ToysCache.GetCollisionModel(SA_ETG_Loop_Small, i);
        ASSERT_NE(copy, nullptr) << i;
        EXPECT_EQ(phCMGetCount(copy), 1);
        MAm4 a, b;
        phCMPrimitiveGetTransform(phCMGetPrimitive(copy, 0), &a);
        phCMPrimitiveGetTransform(phCMGetPrimitive(whole, i + 1), &b);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(a[r][c], b[r][c]) << i;
    }
    EXPECT_EQ(g_ToysCache.GetCollisionModel(SA_ETG_Loop_Small, n - 1), nullptr);
    EXPECT_TRUE(g_ToysCache.IsToyStatic(SA_ETG_Loop_Small));
    EXPECT_FALSE(g_ToysCache.IsToyStatic(SA_ETG_Crate));
    // The podium is drawn only: no model, nothing to copy.
    EXPECT_EQ(g_ToysCache.GetCollisionModel(SA_ETG_Podium, 0), nullptr);
    EXPECT_EQ(g_ToysCache.GetStaticToy(SA_ETG_Car_Horizontal_1), nullptr);
    EXPECT_EQ(g_ToysCache.GetCollisionModel(SA_ETG_Car_Horizontal_1, 0), nullptr);
    g_ToysCache.Finalise();
    EXPECT_EQ(g_ToysCache.GetStaticToy(SA_ETG_Loop_Small)->collisionModel, nullptr);
    EXPECT_EQ(g_ToysCache.GetStaticToy(SA_ETG_Loop_Small)->colModelCount, 0);
}

std::vector<PropRenderInstance>& Drawn() {
    static std::vector<PropRenderInstance> s_drawn;
    return s_drawn;
}

// Every toy the editor offers, placed in the editor and marked with each of the editor's tints,
// draws every piece of itself in that tint's colour (a piece on a damageable panel would be drawn
// morphing, without the tint), and plain again once back to normal.
TEST_F(ArenaToysTest, EveryToyDrawsInTheEditorsTints) {
    const PropSeams saved = PropSeam();
    PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return false; };
    PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float* z) {
        *z = 10.0f;
        return false;
    };
    PropSeam().Queue = [](const PropRenderInstance& i) { Drawn().push_back(i); };
    PropSeam().RenderShadow = [](const MAm4&, const ShadowModel*, ModifiableModel* const*, MAv4*, MAv4*, int) {};
    struct Tint {
        SA_ETCS_toyColourState state;
        MAv4 colour;
    };
    const Tint tints[] = {{SA_ETCS_toyColourState_selectable, MAv4(0.5f, 0.5f, 1.5f, 0.0f)},
                          {SA_ETCS_toyColourState_selected, MAv4(1.5f, 1.5f, 0.5f, 0.0f)},
                          {SA_ETCS_toyColourState_clash, MAv4(1.5f, 0.5f, 0.5f, 0.0f)}};
    for (int t = 0; t < SA_ETG__Final_Group_Type; ++t) {
        const SAETGtoyGroupTypeId type = t == SA_ETG_Car_Horizontal ? SA_ETG_Car_Horizontal_1
                                         : t == SA_ETG_Car_Vertical ? SA_ETG_Car_Vertical_1
                                                                    : static_cast<SAETGtoyGroupTypeId>(t);
        g_pArenaObjects->deleteAllToyGroups();
        CArenaActorGroup* g = g_pArenaObjects->createToyGroup(type, MAv3(0.0f, 0.0f, 0.0f), 0.0f, 0);
        ASSERT_NE(g, nullptr) << t;
        for (const Tint& tint : tints) {
            g->setToyColourState(tint.state);
            Drawn().clear();
            for (unsigned i = 0; i < g->GetInstanceCount(); ++i) SendMessage(g->GetInstance(i), 21);
            EXPECT_FALSE(Drawn().empty()) << "toy group " << t << " draws"; // the podium too
            for (const PropRenderInstance& d : Drawn()) {
                EXPECT_TRUE(d.tinted) << "toy group " << t << " tint " << tint.state;
                for (int c = 0; c < 3; ++c) EXPECT_EQ(d.tint[c], tint.colour[c]) << "toy group " << t;
            }
        }
        g->setToyColourState(SA_ETCS_toyColourState_normal);
        Drawn().clear();
        for (unsigned i = 0; i < g->GetInstanceCount(); ++i) SendMessage(g->GetInstance(i), 21);
        for (const PropRenderInstance& d : Drawn()) EXPECT_FALSE(d.tinted) << "toy group " << t;
    }
    PropSeam() = saved;
}

// The toy description's refusals name the line.
TEST(ArenaToyDescription, ALineNotUnderstoodIsNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"ramp 5 0.9\n", "line 1: not understood: ramp 5 0.9"},
        {"# toys\nramp 5 0.9 6\nramp 5 -1 6\n", "line 3: not understood: ramp 5 -1 6"},
        {"crate 1 2\n", "line 1: not understood: crate 1 2"},
        {"\nwedge 1 2 3\n", "line 2: not understood: wedge 1 2 3"},
        {"gate now\n", "line 1: not understood: gate now"},
    };
    for (const Case& c : cases) {
        kvprop::TableDesc desc;
        std::string error;
        EXPECT_FALSE(kvarenatoys::ParseDescription(c.text, desc, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    kvprop::TableDesc desc;
    std::string error;
    ASSERT_TRUE(kvarenatoys::ParseDescription("ramp 5 0.9 6 # the low ramp\nempty\npodium 3\n", desc, error)) << error;
    ASSERT_EQ(desc.props.size(), 3u);
    EXPECT_FALSE(desc.props[1].has_value());
    EXPECT_FALSE(desc.props[2]->collision.has_value()) << "the podium is drawn only";
}

} // namespace
} // namespace kvtest
