// Callbacks that kill or create bodies in the middle of a pass: every other body still gets its
// turn, exactly once.
#include "PhysicsFixture.h"

#include <cmath>
#include <map>
#include <set>

namespace {

using phtest::Engine;

// Bodies sit 10 m apart along x; a terrain query is attributed to the body by its x.
std::map<int, int> g_queries;
PHengine* g_engine = nullptr;
OBobject* g_victim = nullptr;
int g_created = 0;
PHcollisionModel* g_model = nullptr;

int BodyAt(const MAv3& p) { return static_cast<int>(std::lround(p[0] / 10.0f)); }

void Count(MAv3* p, PHterrainData* out)
{
    ++g_queries[BodyAt(*p)];
    phtest::FlatTerrain(p, out);
}

TEST(CallbackSafety, KillingABodyInTheTerrainPassSkipsNoOther)
{
    Engine e(8, 1);
    phEngineMaterialCallBackSet(e.engine, phtest::Materials);
    std::vector<OBobject*> bodies;
    for (int i = 0; i < 6; ++i)
        bodies.push_back(e.Body(e.Sphere(0.5f), MAv3(10.0f * i, 0.45f, 0)));
    g_queries.clear();
    g_victim = nullptr;
    const float step = 1.0f / 150.0f;
    // Kill the first-asked body from its own first query, through a second hook.
    static std::vector<OBobject*>* s_bodies;
    s_bodies = &bodies;
    phEngineTerrainCallBackSet(e.engine, [](MAv3* p, PHterrainData* out) {
        const int who = BodyAt(*p);
        if (g_victim == nullptr) {
            g_victim = (*s_bodies)[static_cast<size_t>(who)];
            phObjectKill(&g_victim->head);
        }
        Count(p, out);
    });
    phEngineRun(e.engine, step);
    ASSERT_NE(g_victim, nullptr);
    for (int i = 0; i < 6; ++i) {
        if (bodies[static_cast<size_t>(i)] == g_victim)
            continue;
        EXPECT_EQ(g_queries[i], 4) << "body " << i; // three plane samples and the deepest point
    }
}

TEST(CallbackSafety, CreatingABodyInTheTerrainPassRepeatsNone)
{
    Engine e(8, 1);
    phEngineMaterialCallBackSet(e.engine, phtest::Materials);
    g_model = e.Sphere(0.5f);
    for (int i = 0; i < 5; ++i)
        e.Body(g_model, MAv3(10.0f * i, 0.45f, 0));
    g_queries.clear();
    g_engine = e.engine;
    g_created = 0;
    phEngineTerrainCallBackSet(e.engine, [](MAv3* p, PHterrainData* out) {
        if (g_created < 2) {
            // New bodies sort anywhere in the list: before or after the one being tested.
            MAv3 at(100.0f + 10.0f * g_created, 0.45f, 3.0f * g_created - 50.0f);
            MAq q;
            OBobject* o = nullptr;
            ++g_created;
            phObjectCreate(g_engine, g_model, &at, &q, &o);
        }
        Count(p, out);
    });
    phEngineRun(e.engine, 1.0f / 150.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g_queries[i], 4) << "body " << i;
}

TEST(CallbackSafety, KillingABodyFromAnExplosionCallbackLeavesTheOthersTheirPush)
{
    Engine e(8, 1, MAv3(0, 0, 0));
    std::vector<OBobject*> bodies;
    for (int i = 0; i < 5; ++i)
        bodies.push_back(e.Body(e.Sphere(0.2f), MAv3(std::cos(1.2f * i), 0.1f * i, std::sin(1.2f * i))));
    g_victim = nullptr;
    phEnginePreCollisionCallBackSet(e.engine, [](PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo*) {
        if (b == nullptr && g_victim == nullptr) {
            g_victim = reinterpret_cast<OBobject*>(a);
            phObjectKill(a);
        }
        return 10;
    });
    MAv3 centre(0, 0, 0);
    phSetExplosion(e.engine, &centre, 30.0f, 100.0f);
    phEngineRun(e.engine, 1.0f / 150.0f);
    ASSERT_NE(g_victim, nullptr);
    for (OBobject* o : bodies) {
        if (o != g_victim) {
            EXPECT_GT(o->dynamics.velocity.dot(o->dynamics.position), 0.0f) << "a body missed the explosion";
        }
    }
}

std::set<std::pair<PHbaseObj*, PHbaseObj*>> g_resolved;

// n pairs of boxes 10 m apart along x, each pair's left box closing at 2 m/s on its right one,
// which stands 0.9 m further and rightHeight up; every box calls the post-collision callback.
std::vector<std::pair<OBobject*, OBobject*>> ClosingPairs(Engine& e, PHcollisionModel* box, int n, float rightHeight)
{
    std::vector<std::pair<OBobject*, OBobject*>> pairs;
    for (int i = 0; i < n; ++i) {
        OBobject* a = e.Body(box, MAv3(10.0f * i, 0, 0));
        OBobject* b = e.Body(box, MAv3(10.0f * i + 0.9f, rightHeight, 0));
        phObjectPostCollisionCallBackDataSet(&a->head, 1);
        phObjectPostCollisionCallBackDataSet(&b->head, 1);
        MAv3 closing(2, 0, 0);
        phObjectVelocitySet(a, &closing);
        pairs.push_back({a, b});
    }
    return pairs;
}

TEST(CallbackSafety, KillingTheNextPairsBodyInThePairPassEndsNoPass)
{
    Engine e(12, 1, MAv3(0, 0, 0));
    phEngineMaterialCallBackSet(e.engine, phtest::Materials);
    PHcollisionModel* box = e.Box(MAv3(0.5f, 0.5f, 0.5f));
    ClosingPairs(e, box, 4, 0);
    g_resolved.clear();
    g_engine = e.engine;
    g_victim = nullptr;
    phEnginePostCollisionCallBackSet(e.engine, [](PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo*, MAv3*) {
        g_resolved.insert({a, b});
        if (g_victim != nullptr)
            return;
        // Find this pair in the overlap list and kill a body of the pair listed after it.
        BPPairArray* pairs = g_engine->broadPhase->pairs;
        for (UTlistItem* it = pairs->overlapList->usedHead; it != nullptr; it = it->next) {
            BPPair* p = reinterpret_cast<BPPair*>(it->contents);
            PHbaseObj* pa = BP_OBJA(g_engine->broadPhase, p);
            PHbaseObj* pb = BP_OBJB(g_engine->broadPhase, p);
            if (!((pa == a && pb == b) || (pa == b && pb == a)) || it->next == nullptr)
                continue;
            g_victim = reinterpret_cast<OBobject*>(BP_OBJA(g_engine->broadPhase, reinterpret_cast<BPPair*>(it->next->contents)));
            phObjectKill(&g_victim->head);
            return;
        }
    });
    phEngineRun(e.engine, 1.0f / 150.0f);
    ASSERT_NE(g_victim, nullptr);
    EXPECT_EQ(g_resolved.size(), 3u) << "the pairs after the killed one were not resolved";
}

// The pair pass drops the pairs that lie apart in height before their narrow phase, on the bounds
// as they are when it reaches the pair: a body that a callback moves in the middle of the pass
// meets, later in the same pass, what its new height reaches, and no longer what its old one did.
TEST(CallbackSafety, ABodyMovedInThePairPassMeetsWhatItsNewHeightReaches)
{
    Engine e(12, 1, MAv3(0, 0, 0));
    phEngineMaterialCallBackSet(e.engine, phtest::Materials);
    PHcollisionModel* box = e.Box(MAv3(0.5f, 0.5f, 0.5f));
    // Three pairs side by side, 10 m apart, the left box of each closing on the right one, which
    // starts 5 m up.
    const std::vector<std::pair<OBobject*, OBobject*>> pairs = ClosingPairs(e, box, 3, 5);
    // Their order in the overlap list names their parts. The right boxes of the first and the
    // third are set down beside their partners before the step; the first pair is resolved
    // first, and its callback lowers the right box of the second onto its partner's height and
    // lifts that of the third 5 m off its partner's again.
    BPbroadPhase* bp = e.engine->broadPhase;
    bpUpdateAllCollisionDecisions(bp);
    std::vector<OBobject*> order; // the left box of each pair in list order
    for (UTlistItem* it = bp->pairs->overlapList->usedHead; it != nullptr; it = it->next)
        for (auto& p : pairs)
            if (BP_OBJA(bp, reinterpret_cast<BPPair*>(it->contents)) == &p.first->head ||
                BP_OBJA(bp, reinterpret_cast<BPPair*>(it->contents)) == &p.second->head)
                order.push_back(p.first);
    ASSERT_EQ(order.size(), 3u);
    static OBobject* s_lowered;
    static OBobject* s_lifted;
    auto partner = [&](OBobject* left) {
        for (auto& p : pairs)
            if (p.first == left)
                return p.second;
        return static_cast<OBobject*>(nullptr);
    };
    s_lowered = partner(order[1]);
    s_lifted = partner(order[2]);
    for (OBobject* o : {partner(order[0]), s_lifted}) {
        MAv3 down = o->dynamics.position - MAv3(0, 5, 0);
        phObjectPositionSet(&o->head, &down);
    }
    g_resolved.clear();
    phEnginePostCollisionCallBackSet(e.engine, [](PHbaseObj* a, PHbaseObj* b, PHcollisionFrameInfo*, MAv3*) {
        if (g_resolved.empty()) {
            MAv3 down = s_lowered->dynamics.position - MAv3(0, 5, 0);
            phObjectPositionSet(&s_lowered->head, &down);
            MAv3 up = s_lifted->dynamics.position + MAv3(0, 5, 0);
            phObjectPositionSet(&s_lifted->head, &up);
        }
        g_resolved.insert({a, b});
    });
    phEngineRun(e.engine, 1.0f / 150.0f);
    EXPECT_TRUE(bpValidate(bp));
    std::set<OBobject*> met;
    for (auto& r : g_resolved) {
        met.insert(reinterpret_cast<OBobject*>(r.first));
        met.insert(reinterpret_cast<OBobject*>(r.second));
    }
    EXPECT_EQ(met.size(), 4u);
    EXPECT_TRUE(met.count(order[0]) && met.count(partner(order[0])));
    EXPECT_TRUE(met.count(s_lowered)) << "the lowered box did not meet its partner";
    EXPECT_FALSE(met.count(s_lifted)) << "the lifted box met its partner";
}

TEST(CallbackSafety, ASleepBlockRestoredIntoAnotherBodyKeepsItsSupports)
{
    Engine e(6, 1);
    PHcollisionModel* box = e.Box(MAv3(0.5f, 0.5f, 0.5f));
    OBobject* support = e.Body(box, MAv3(0, 0, 0));
    OBobject* saved = e.Body(box, MAv3(0, 1, 0));
    OBobject* other = e.Body(box, MAv3(5, 1, 0));
    _dyAddSupport(&saved->dynamics, &support->dynamics);
    _dyAddSupport(&saved->dynamics, &e.engine->terrainDummy.dynamics);
    PHsleepStats block = *phObjectSleepStats(saved);
    phObjectSleepStatsSet(other, &block);
    EXPECT_EQ(_dySupport(&other->dynamics, 0), &support->dynamics);
    EXPECT_EQ(_dySupport(&other->dynamics, 1), &e.engine->terrainDummy.dynamics);
    EXPECT_EQ(_dySupport(&other->dynamics, 2), nullptr);
    // And back into itself unchanged.
    phObjectSleepStatsSet(saved, &block);
    EXPECT_EQ(_dySupport(&saved->dynamics, 0), &support->dynamics);
}

} // namespace
