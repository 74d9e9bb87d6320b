// The broad phase: overlap bits and listing, pair order, removal, full list, geometry windows.
#include "PhysicsFixture.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

using namespace phtest;

namespace {

std::vector<std::pair<PHbaseObj*, PHbaseObj*>> Listed(BPbroadPhase* bp)
{
    std::vector<std::pair<PHbaseObj*, PHbaseObj*>> out;
    _BPobjectPair* p = nullptr;
    for (bpGetFirstPair(bp, &p); p != nullptr; bpGetNextPair(bp, p, &p))
        out.emplace_back(BP_OBJA(bp, p), BP_OBJB(bp, p));
    return out;
}

void MoveTo(OBobject* o, MAv3 p) { phObjectPositionSet(&o->head, &p); }

TEST(BpBroadPhase, PairIsListedOnlyWhenXAndZOverlap)
{
    Engine e(4, 1, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* a = e.Body(e.Sphere(1.0f), MAv3(0.0f, 0.0f, 0.0f));
    OBobject* b = e.Body(e.Sphere(1.0f), MAv3(1.0f, 0.0f, 5.0f));
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    bpUpdateAllCollisionDecisions(bp);
    BPPair* slot = BPPairArraySlot(bp->pairs, a->head.bpObject->index, b->head.bpObject->index);
    EXPECT_TRUE(BPPairTestOverlapX(slot));
    EXPECT_FALSE(BPPairTestOverlapZ(slot));
    EXPECT_TRUE(Listed(bp).empty());
    EXPECT_EQ(bpObjectsAreSeparate(bp, &a->head, &b->head), 1);
    MoveTo(b, MAv3(1.0f, 0.0f, 1.5f));
    ASSERT_EQ(Listed(bp).size(), 1u);
    EXPECT_EQ(bpObjectsAreSeparate(bp, &a->head, &b->head), 0);
    MoveTo(b, MAv3(1.0f, 0.0f, 5.0f));
    EXPECT_TRUE(Listed(bp).empty());
}

TEST(BpBroadPhase, NeverCollidingGroupsKeepBitsButAreNotListed)
{
    Engine e(4, 1, MAv3(0.0f, 0.0f, 0.0f));
    phCollisionGroupsSet(e.engine, 1, 2, 0);
    OBobject* a = e.Body(e.Sphere(1.0f), MAv3(0.0f, 0.0f, 0.0f));
    OBobject* b = e.Body(e.Sphere(1.0f), MAv3(5.0f, 0.0f, 0.0f));
    phObjectCollisionGroupSet(&a->head, 1);
    phObjectCollisionGroupSet(&b->head, 2);
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    bpUpdateAllCollisionDecisions(bp);
    MoveTo(b, MAv3(0.5f, 0.0f, 0.5f));
    BPPair* slot = BPPairArraySlot(bp->pairs, a->head.bpObject->index, b->head.bpObject->index);
    EXPECT_TRUE(BPPairTestOverlapX(slot) && BPPairTestOverlapZ(slot));
    EXPECT_TRUE(Listed(bp).empty());
}

TEST(BpBroadPhase, PairSlotFormulaAndTags)
{
    Engine e(5, 3);
    BPPairArray* pa = phEngineGetBroadPhase(e.engine)->pairs;
    const struct {
        unsigned p, q;
        BPPair* slot;
    } cases[] = {{1, 0, &pa->dynamicPairs[0]},  {3, 2, &pa->dynamicPairs[2]},
                 {4, 2, &pa->dynamicPairs[4 + 2]}, {2, 4, &pa->dynamicPairs[6]},
                 {4, 0, &pa->dynamicPairs[9]},  {5, 0, &pa->geometryPairs[0]},
                 {1, 7, &pa->geometryPairs[2 + 1 * 3]}, {6, 7, nullptr}, {3, 3, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(BPPairArraySlot(pa, c.p, c.q), c.slot) << c.p << "," << c.q;
    BPPair pair{};
    BP_SET_OBJA(&pair, 3);
    BP_SET_OBJB_GEO(&pair, 2);
    EXPECT_EQ(pair.tag, 3u | (2u << 16) | 0x80000000u);
}

// Dynamic pairs lie by the difference of their record numbers, so that the pairs of records made
// one after another (a pile's neighbours) share a few runs of the table instead of one row each
// spread over the whole of it: every pair has a slot of its own inside the table, and a pair's
// slot and that of the pair one record further on are next to each other.
TEST(BpBroadPhase, EveryDynamicPairHasItsOwnSlotAlongItsDiagonal)
{
    for (const unsigned n : {2u, 3u, 9u, 40u}) {
        Engine e(static_cast<int>(n), 1);
        BPPairArray* pa = phEngineGetBroadPhase(e.engine)->pairs;
        std::vector<int> owners(n * (n - 1) / 2, 0);
        for (unsigned h = 1; h < n; ++h)
            for (unsigned l = 0; l < h; ++l) {
                const BPPair* slot = BPPairArraySlot(pa, h, l);
                ASSERT_EQ(slot, BPPairArraySlot(pa, l, h));
                const std::ptrdiff_t at = slot - pa->dynamicPairs;
                ASSERT_GE(at, 0) << n << ": " << h << "," << l;
                ASSERT_LT(at, static_cast<std::ptrdiff_t>(owners.size())) << n << ": " << h << "," << l;
                ++owners[static_cast<size_t>(at)];
                if (h + 1 < n)
                    EXPECT_EQ(BPPairArraySlot(pa, h + 1, l + 1), slot + 1) << n << ": " << h << "," << l;
            }
        EXPECT_EQ(std::count(owners.begin(), owners.end(), 1), static_cast<std::ptrdiff_t>(owners.size())) << n;
    }
}

TEST(BpBroadPhase, EqualCoordinatesOrderByObjectOrder)
{
    // Boxes touching exactly at x = 1: the lower bound of one meets the upper bound of the other.
    Engine e(4, 1, MAv3(0.0f, 0.0f, 0.0f));
    PHcollisionModel* box = e.Box(MAv3(1.0f, 1.0f, 1.0f));
    OBobject* a = e.Body(box, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* b = e.Body(box, MAv3(2.0f, 0.0f, 0.0f));
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    bpUpdateAllCollisionDecisions(bp);
    // a hashes to 0 and is smaller: its upper end comes before b's lower end: no overlap.
    ASSERT_TRUE(obObjectIsSmallerThan(&a->head, &b->head));
    EXPECT_TRUE(Listed(bp).empty());
    // Make b the smaller one: now b's lower end sorts before a's upper end and they overlap.
    phObjectHashSet(b, 0);
    phObjectHashSet(a, 5);
    MoveTo(a, MAv3(0.0f, 0.0f, 0.0f));
    MoveTo(b, MAv3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(Listed(bp).size(), 1u);
    EXPECT_TRUE(bpValidate(bp));
}

// An update lists the pairs it finds in one go; the order must be the one listing them one at a
// time gives (each before its equals, so the latest first among equals). Two engines alike: one
// updates all bodies at once, the other body by body in the same order. Hashes of three values
// make many pairs equal; a geometry object arriving late leaves the list out of order for a while.
TEST(BpBroadPhase, OneUpdateListsPairsInTheOrderListingThemOneByOneGives)
{
    struct Side {
        Engine e{48, 4, MAv3(0.0f, 0.0f, 0.0f)};
        std::vector<OBobject*> bodies;
        BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    } whole, single;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-6.0f, 6.0f);
    for (int i = 0; i < 40; ++i) {
        const MAv3 at(pos(rng), 0.0f, pos(rng));
        const float r = 0.5f + 0.05f * static_cast<float>(i % 7);
        for (Side* s : {&whole, &single}) {
            s->bodies.push_back(s->e.Body(s->e.Sphere(r), at));
            phObjectHashSet(s->bodies.back(), i % 3);
        }
    }
    for (Side* s : {&whole, &single}) {
        s->e.Geo(s->e.Box(MAv3(1.0f, 1.0f, 1.0f)), MAv3(2.0f, 0.0f, -2.0f));
        bpUpdateAllCollisionDecisions(s->bp);
    }
    auto records = [](BPbroadPhase* bp) {
        std::vector<std::pair<unsigned, unsigned>> out;
        for (UTlistItem* it = bp->pairs->overlapList->usedHead; it != nullptr; it = it->next) {
            const uint32_t tag = reinterpret_cast<BPPair*>(it->contents)->tag;
            out.emplace_back(tag & BP_PAIR_A_MASK, tag >> BP_PAIR_B_SHIFT);
        }
        return out;
    };
    std::uniform_real_distribution<float> step(-0.6f, 0.6f);
    for (int round = 0; round < 40; ++round) {
        if (round == 10)
            for (Side* s : {&whole, &single})
                s->e.Geo(s->e.Box(MAv3(1.5f, 1.0f, 0.5f)), MAv3(-1.0f, 0.0f, 1.0f));
        std::vector<MAv3> moves;
        for (size_t i = 0; i < whole.bodies.size(); ++i)
            moves.emplace_back(step(rng), 0.0f, step(rng));
        for (Side* s : {&whole, &single})
            for (size_t i = 0; i < s->bodies.size(); ++i) {
                s->bodies[i]->dynamics.position = s->bodies[i]->dynamics.position + moves[i];
                obUpdateTransMatrix(s->bodies[i]);
            }
        for (OBobject* o : whole.bodies)
            obBoundsUpdate(o);
        bpUpdateAllCollisionDecisions(whole.bp);
        UTallocationStack* dyn = single.bp->dynamicStack;
        for (char** slot = dyn->slots; slot < dyn->used.position; ++slot)
            bpUpdateBPObject(reinterpret_cast<_BPobject*>(*slot)->object);
        ASSERT_EQ(records(whole.bp), records(single.bp)) << round;
    }
}

TEST(BpBroadPhase, CoherentUpdatesMatchABruteForceCheckAndStayOrdered)
{
    Engine e(40, 30, MAv3(0.0f, 0.0f, 0.0f));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
    std::vector<OBobject*> bodies;
    for (int i = 0; i < 40; ++i)
        bodies.push_back(e.Body(e.Sphere(0.8f), MAv3(pos(rng), 0.0f, pos(rng))));
    for (int i = 0; i < 30; ++i)
        e.Geo(e.Box(MAv3(0.7f, 0.7f, 0.7f)), MAv3(pos(rng), 0.0f, pos(rng)));
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    std::uniform_real_distribution<float> step(-0.4f, 0.4f);
    for (int round = 0; round < 30; ++round) {
        bpUpdateAllCollisionDecisions(bp);
        ASSERT_TRUE(bpValidate(bp)) << round;
        std::set<std::pair<PHbaseObj*, PHbaseObj*>> expected;
        auto consider = [&](PHbaseObj* a, PHbaseObj* b) {
            if (a->boundsMax[0] >= b->boundsMin[0] && b->boundsMax[0] >= a->boundsMin[0] &&
                a->boundsMax[2] >= b->boundsMin[2] && b->boundsMax[2] >= a->boundsMin[2])
                expected.insert(std::minmax(a, b));
        };
        for (size_t i = 0; i < bodies.size(); ++i) {
            for (size_t j = i + 1; j < bodies.size(); ++j)
                consider(&bodies[i]->head, &bodies[j]->head);
            for (int g = 0; g < e.engine->geometry.stack->used.count; ++g)
                consider(&bodies[i]->head, reinterpret_cast<PHbaseObj*>(e.engine->geometry.stack->slots[g]));
        }
        std::set<std::pair<PHbaseObj*, PHbaseObj*>> listed;
        for (auto [a, b] : Listed(bp))
            listed.insert(std::minmax(a, b));
        ASSERT_EQ(listed, expected) << round;
        for (OBobject* o : bodies) {
            DYdynamics* d = &o->dynamics;
            d->position = d->position + MAv3(step(rng), 0.0f, step(rng));
            obUpdateTransMatrix(o);
            obBoundsUpdate(o);
        }
    }
}

// A pile that keeps moving lists and unlists pairs all the time, and the overlap list is laid out
// again and again: after every update each listed pair still finds its own item (bpValidate),
// the list is in order and holds what a brute-force check finds, and at some updates the list's
// items lie one after another in memory, in list order.
TEST(BpBroadPhase, LaidOutOverlapListKeepsItsPairsFindableAndInOrder)
{
    Engine e(60, 1, MAv3(0.0f, 0.0f, 0.0f));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-5.0f, 5.0f), step(-0.5f, 0.5f);
    std::vector<OBobject*> bodies;
    for (int i = 0; i < 60; ++i)
        bodies.push_back(e.Body(e.Sphere(0.9f), MAv3(pos(rng), 0.0f, pos(rng))));
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    int laidOut = 0;
    for (int round = 0; round < 40; ++round) {
        bpUpdateAllCollisionDecisions(bp);
        ASSERT_TRUE(bpValidate(bp)) << round;
        std::set<std::pair<PHbaseObj*, PHbaseObj*>> expected, listed;
        for (size_t i = 0; i < bodies.size(); ++i)
            for (size_t j = i + 1; j < bodies.size(); ++j) {
                PHbaseObj *a = &bodies[i]->head, *b = &bodies[j]->head;
                if (a->boundsMax[0] >= b->boundsMin[0] && b->boundsMax[0] >= a->boundsMin[0] &&
                    a->boundsMax[2] >= b->boundsMin[2] && b->boundsMax[2] >= a->boundsMin[2])
                    expected.insert(std::minmax(a, b));
            }
        for (auto [a, b] : Listed(bp))
            listed.insert(std::minmax(a, b));
        ASSERT_EQ(listed, expected) << round;
        bool consecutive = listed.size() > 10;
        for (UTlistItem* it = bp->pairs->overlapList->usedHead; it != nullptr && it->next != nullptr; it = it->next)
            consecutive = consecutive && it->next == it + 1;
        laidOut += consecutive;
        for (OBobject* o : bodies) {
            o->dynamics.position = o->dynamics.position + MAv3(step(rng), 0.0f, step(rng));
            obUpdateTransMatrix(o);
            obBoundsUpdate(o);
        }
    }
    EXPECT_GT(laidOut, 0);
}

TEST(BpBroadPhase, RemovalUnlistsAndTheRecordIsReused)
{
    Engine e(3, 1, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* a = e.Body(e.Sphere(1.0f), MAv3(0.0f, 0.0f, 0.0f));
    OBobject* b = e.Body(e.Sphere(1.0f), MAv3(0.5f, 0.0f, 0.0f));
    OBobject* c = e.Body(e.Sphere(1.0f), MAv3(1.0f, 0.0f, 0.0f));
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    bpUpdateAllCollisionDecisions(bp);
    EXPECT_EQ(Listed(bp).size(), 3u);
    _BPobject* record = b->head.bpObject;
    phObjectKill(&b->head);
    EXPECT_EQ(Listed(bp).size(), 1u);
    EXPECT_TRUE(bpValidate(bp));
    OBobject* d = e.Body(e.Sphere(1.0f), MAv3(0.2f, 0.0f, 0.0f));
    EXPECT_EQ(d->head.bpObject, record);
    EXPECT_EQ(Listed(bp).size(), 3u);
    EXPECT_TRUE(bpValidate(bp));
    (void)a;
    (void)c;
}

TEST(BpBroadPhase, AFullOverlapListDropsThePairButKeepsItsBits)
{
    // 64 bodies piled in one place make 2016 pairs: 16 find the list full.
    Engine e(64, 1, MAv3(0.0f, 0.0f, 0.0f));
    std::vector<OBobject*> bodies;
    for (int i = 0; i < 64; ++i)
        bodies.push_back(e.Body(e.Sphere(5.0f), MAv3(0.01f * i, 0.0f, 0.0f)));
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    testing::internal::CaptureStdout();
    bpUpdateAllCollisionDecisions(bp);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Physics engine: Need to increase size of BroadPhase\nNumber of objects allocated is 2000\n"),
              std::string::npos);
    EXPECT_EQ(Listed(bp).size(), 2000u);
    EXPECT_EQ(bp->pairs->droppedPairs, 16u);
    EXPECT_TRUE(bpValidate(bp));
    // A dropped pair is listed by the next passing of its end points once there is room.
    BPPair* dropped = nullptr;
    OBobject* pa = nullptr;
    for (size_t i = 0; i < bodies.size() && dropped == nullptr; ++i)
        for (size_t j = i + 1; j < bodies.size() && dropped == nullptr; ++j) {
            BPPair* s = BPPairArraySlot(bp->pairs, bodies[i]->head.bpObject->index, bodies[j]->head.bpObject->index);
            if (s->listItem == nullptr && BPPairTestOverlapX(s) && BPPairTestOverlapZ(s)) {
                dropped = s;
                pa = bodies[i];
            }
        }
    ASSERT_NE(dropped, nullptr);
    OBobject* bystander = bodies[0] == pa ? bodies[63] : bodies[0];
    testing::internal::CaptureStdout();
    phObjectKill(&bystander->head);
    const MAv3 home = pa->dynamics.position;
    MoveTo(pa, MAv3(100.0f, 0.0f, 0.0f));
    MoveTo(pa, home);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(dropped->listItem, nullptr);
    EXPECT_TRUE(bpValidate(bp));
    // Two geometry objects have no slot and are always separate.
    PHgeoObject* g = e.Geo(e.Box(MAv3(1.0f, 1.0f, 1.0f)), MAv3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bpObjectsAreSeparate(bp, &g->head, &g->head), 1);
}

TEST(BpBroadPhase, GeometryListsSplitIntoWindowsAndLineQueriesPickTheNarrowestRange)
{
    const struct {
        int count;
        bool split;
    } cases[] = {{3, false}, {400, true}};
    for (const auto& c : cases) {
        Engine e(2, static_cast<unsigned>(c.count));
        for (int i = 0; i < c.count; ++i)
            e.Geo(e.Box(MAv3(0.6f, 0.5f, 0.6f)), MAv3(static_cast<float>(i), 0.0f, static_cast<float>(i % 7)));
        BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
        _bpBruteForceGeoListUpdate(bp);
        const long items = bp->geoXList.end - bp->geoXList.first;
        if (!c.split) {
            EXPECT_EQ(items, 2L * c.count);
            continue;
        }
        EXPECT_GT(items, 2L * c.count);
        // Every full window holds 150 lower bounds and their 150 upper bounds.
        for (long w = 0; w + 300 <= bp->geoXSplitEnd; w += 300) {
            int lowers = 0;
            for (long i = w; i < w + 300; ++i)
                lowers += (bp->geoXList.first[i].tag >> 28) == 0;
            EXPECT_EQ(lowers, 150) << w;
        }
        // A box below every item: range (b) covers the first item only.
        MAv3 lo(-50.0f, -1.0f, 3.0f), hi(-49.0f, 1.0f, 3.5f);
        _BPcoordItem *from, *to;
        unsigned kind;
        _bpLineCandidateRange(bp, &lo, &hi, &from, &to, &kind);
        EXPECT_EQ(from, bp->geoXList.first);
        EXPECT_EQ(to, bp->geoXList.first);
        EXPECT_EQ(kind, 0u);
        // A line query finds a box in a late window.
        MAv3 start(350.0f, 5.0f, 0.0f), down(0.0f, -1.0f, 0.0f);
        float t = 0.0f;
        int material = 0;
        MAv3 n(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(phLineCollision(e.engine, nullptr, &start, &down, 10.0f, &t, &material, &n, 0xFF, nullptr, 0),
                  PH_succeeded);
        EXPECT_FLOAT_EQ(t, 4.5f);
    }
}

} // namespace
