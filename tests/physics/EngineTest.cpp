// The engine: memory plan, groups, sub-steps, messages, progress hook, callbacks and line queries.
#include "PhysicsFixture.h"

#include <string>
#include <vector>

using namespace phtest;

namespace {

TEST(PhEngine, GroupTableStartsAtCollideAndStaysSymmetric)
{
    Engine e(4, 4);
    for (unsigned a = 0; a < 16; ++a)
        for (unsigned b = 0; b < 16; ++b)
            ASSERT_EQ(phCollisionGroupValue(e.engine, a, b), 2);
    phCollisionGroupsSet(e.engine, 3, 5, 0);
    EXPECT_EQ(phCollisionGroupValue(e.engine, 3, 5), 0);
    EXPECT_EQ(phCollisionGroupValue(e.engine, 5, 3), 0);

    // Groups of 16 and above do not exist: the table and the objects are left alone.
    testing::internal::CaptureStdout();
    phCollisionGroupsSet(e.engine, 16, 3, 0);
    phCollisionGroupsSet(e.engine, 3, 200, 1);
    OBobject* o = e.Body(e.Sphere(1.0f), MAv3(0.0f, 5.0f, 0.0f));
    phObjectCollisionGroupSet(&o->head, 7);
    phObjectCollisionGroupSet(&o->head, 16);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(phObjectCollisionGroupGet(&o->head), 7u);
    for (unsigned b = 0; b < 16; ++b)
        EXPECT_EQ(phCollisionGroupValue(e.engine, 3, b), b == 5 ? 0 : 2) << b;
}

TEST(PhEngine, SubStepsRoundToNearestAndTooShortDoesNothing)
{
    Engine e(2, 1);
    const struct {
        float dt;
        int steps;
    } cases[] = {{0.02f, 3}, {0.003f, 0}, {0.01f, 2}, {0.0033f, 0}, {0.0034f, 1}, {0.04f, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(phEngineSubSteps(e.engine, c.dt), c.steps) << c.dt;
    phEngineRun(e.engine, 0.003f);
    EXPECT_EQ(phEngineTime(e.engine), 0.0f);
    phEngineRun(e.engine, 0.02f);
    EXPECT_FLOAT_EQ(phEngineTime(e.engine), 0.02f);
}

TEST(PhEngine, CreationPrintsSizesAndFitsThePlannedBlockExactly)
{
    testing::internal::CaptureStdout();
    EXPECT_GT(phEngineSizeOfEx(5, 3, 0, 0, 0, 0), bpSizeOf(5, 3));
    std::string sizing = testing::internal::GetCapturedStdout();
    EXPECT_NE(sizing.find(",\t  "), std::string::npos);
    EXPECT_EQ(sizing.find(std::to_string(bpSizeOf(5, 3))), 0u);

    testing::internal::CaptureStdout();
    Engine e(5, 3);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "GeoObjList memory used = ";
    const size_t first = out.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find(line, first + 1), std::string::npos); // pool, then broad phase
    // Everything planned was used and nothing more.
    EXPECT_LE(utMemCurrent(e.engine->memory), e.engine->memory->end);
    EXPECT_EQ(phEngineSaveSizeOf(e.engine), 0u);
    EXPECT_EQ(phAddItemToLog(nullptr, 0), 0);

    // The terrain dummy is the ground: last in object order and immune.
    EXPECT_EQ(e.engine->terrainDummy.head.hash, 0xFFFFFFFFu);
    EXPECT_EQ(e.engine->terrainDummy.dynamics.motionType, DY_IMMUNE);
}

int g_progressCalls = 0;
void (*g_hookSeen)(void) = nullptr;
void Progress()
{
    ++g_progressCalls;
    g_hookSeen = phProgressHook();
}

TEST(PhEngine, ProgressHookIsSetOnlyDuringBroadPhaseInitialisation)
{
    Engine e(4, 4);
    e.Body(e.Sphere(1.0f), MAv3(0.0f, 5.0f, 0.0f));
    e.Geo(e.Box(MAv3(1.0f, 1.0f, 1.0f)), MAv3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(phProgressHook(), nullptr);
    phInitialiseBroadPhase(e.engine, Progress);
    EXPECT_GE(g_progressCalls, 6);
    EXPECT_EQ(g_hookSeen, &Progress);
    EXPECT_EQ(phProgressHook(), nullptr);
    const int calls = g_progressCalls;
    phEngineRun(e.engine, 0.02f);
    EXPECT_EQ(g_progressCalls, calls);
}

TEST(PhEngine, FullPoolsFailAndLeaveOutAlone)
{
    Engine e(1, 1);
    e.Body(e.Sphere(1.0f), MAv3(0.0f, 5.0f, 0.0f));
    OBobject* sentinel = reinterpret_cast<OBobject*>(0x10);
    MAv3 p(1.0f, 1.0f, 1.0f);
    MAq q;
    OBobject* out = sentinel;
    EXPECT_EQ(phObjectCreate(e.engine, e.Sphere(1.0f), &p, &q, &out), PH_failed);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(obCreateObject(e.engine, e.engine->objects, e.Sphere(1.0f), &p, &q, &e.engine->gravity, &sentinel), 1);
    EXPECT_EQ(sentinel, reinterpret_cast<OBobject*>(0x10));
    e.Geo(e.Box(MAv3(1.0f, 1.0f, 1.0f)), MAv3(0.0f, 0.0f, 0.0f));
    PHgeoObject* g = reinterpret_cast<PHgeoObject*>(0x20);
    EXPECT_EQ(phGeoObjectCreate(e.engine, e.Box(MAv3(1.0f, 1.0f, 1.0f)), &p, &q, &g), PH_failed);
    EXPECT_EQ(g, reinterpret_cast<PHgeoObject*>(0x20));
}

// Terrain that slopes down along +x: height = -x.
void SlopeTerrain(MAv3* p, PHterrainData* out)
{
    out->height = -(*p)[0];
    out->normal = MAv3(0.70710678f, 0.70710678f, 0.0f);
    out->materialIndex = (*p)[0] > 5.0f ? 9 : 4;
}

TEST(PhEngine, LineQueriesFollowTheirRules)
{
    Engine e(4, 4);
    phEngineTerrainCallBackSet(e.engine, FlatTerrain);
    g_groundHeight = 0.0f;
    // Geometry made after the first query is not in the line-query lists: make it first.
    e.Geo(e.Box(MAv3(1.0f, 0.5f, 1.0f), 7), MAv3(0.0f, 1.0f, 0.0f));
    MAv3 down(0.0f, -1.0f, 0.0f);
    float t = -1.0f;
    int material = -1;
    MAv3 n(0.0f, 0.0f, 0.0f);
    OBobject* hit = reinterpret_cast<OBobject*>(0x10);

    // Start under the ground: a hit at distance 0 with the ground's normal and material.
    MAv3 under(0.0f, -1.0f, 0.0f);
    EXPECT_EQ(phLineCollision(e.engine, nullptr, &under, &down, 5.0f, &t, &material, &n, 0xFF, &hit, 10), PH_succeeded);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(material, g_groundMaterial);
    EXPECT_EQ(hit, nullptr);

    // No walk with terrainSteps <= 0; nothing else hit: status 1 and intercept = length.
    MAv3 above(5.0f, 2.0f, 5.0f);
    EXPECT_EQ(phLineCollision(e.engine, nullptr, &above, &down, 5.0f, &t, &material, &n, 0xFF, &hit, 0), PH_failed);
    EXPECT_EQ(t, 5.0f);
    EXPECT_EQ(phLineCollision(e.engine, nullptr, &above, &down, 5.0f, &t, &material, &n, 0xFF, &hit, 10), PH_succeeded);
    EXPECT_FLOAT_EQ(t, 2.0f);

    // A geometry hit never reports an object.
    MAv3 high(0.0f, 3.0f, 0.0f);
    hit = reinterpret_cast<OBobject*>(0x10);
    EXPECT_EQ(phLineCollision(e.engine, nullptr, &high, &down, 5.0f, &t, &material, &n, 0xFF, &hit, 10), PH_succeeded);
    EXPECT_FLOAT_EQ(t, 1.5f);
    EXPECT_EQ(material, 7);
    EXPECT_EQ(hit, nullptr);

    // A dynamic object is reported; the heavy car's exclusion narrows the mask to 0x20.
    OBobject* crate = e.Body(e.Box(MAv3(0.5f, 0.5f, 0.5f), 8), MAv3(0.0f, 2.2f, 0.0f));
    phObjectMakeBallistic(crate); // clears the static bit 0x20 of the initial mask 47
    EXPECT_EQ(phLineCollision(e.engine, nullptr, &high, &down, 5.0f, &t, &material, &n, 0xFF, &hit, 10), PH_succeeded);
    EXPECT_EQ(hit, crate);
    EXPECT_FLOAT_EQ(t, 0.3f);
    OBobject* car = e.Body(e.Sphere(0.1f), MAv3(9.0f, 9.0f, 9.0f));
    phObjectMakeHackHeavyCar(car);
    EXPECT_EQ(phLineCollision(e.engine, car, &high, &down, 5.0f, &t, &material, &n, 0xFF, &hit, 10), PH_succeeded);
    EXPECT_EQ(hit, nullptr); // the crate (no 0x20 bit) is not seen; the geometry is
    EXPECT_FLOAT_EQ(t, 1.5f);

    // Second form: a miss fills the result record with its defaults.
    PHLineCollisionParameters params{nullptr, MAv3(50.0f, 5.0f, 50.0f), MAv3(1.0f, 0.0f, 0.0f), 2.0f, 0xFF};
    PHLineCollisionResult result;
    EXPECT_EQ(phLineCollision(e.engine, &params, &result, 4), PH_failed);
    EXPECT_EQ(result.material, -1);
    EXPECT_EQ(result.intercept, 2.0f);
    EXPECT_EQ(result.hitObj, nullptr);
}

TEST(PhEngine, LineCheckTwoTakesTheSampleBelowGround)
{
    Engine e(2, 1);
    phEngineTerrainCallBackSet(e.engine, SlopeTerrain);
    MAv3 start(0.0f, 0.5f, 0.0f);
    MAv3 dir(0.6f, -0.8f, 0.0f);
    float t = 0.0f;
    int material = -1;
    MAv3 n(0.0f, 0.0f, 0.0f);
    // One sample at the end (6, -7.5), 1.5 below ground; the interpolated hit lies at x = 1.5.
    // Mask 2: material from the first sample below ground (x = 6 -> 9).
    ASSERT_EQ(phLineCollision(e.engine, nullptr, &start, &dir, 10.0f, &t, &material, &n, 2, nullptr, 1),
              PH_succeeded);
    EXPECT_EQ(material, 9);
    // Other masks: from the interpolated point (x < 5 -> 4).
    ASSERT_EQ(phLineCollision(e.engine, nullptr, &start, &dir, 10.0f, &t, &material, &n, 1, nullptr, 1),
              PH_succeeded);
    EXPECT_EQ(material, 4);
}

} // namespace
