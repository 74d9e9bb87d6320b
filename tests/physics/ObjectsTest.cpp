// Physics and geometry objects: hash order, motion-type switches, impulses, explosions, geometry.
#include "PhysicsFixture.h"

#include <cstring>
#include <vector>

using namespace phtest;

namespace {

// Checks physics objects through the engine's own functions: the order they are processed in, what
// a change of motion type does to them, how impulses and explosions reach their velocity, and how
// geometry is placed and reused. Each test builds its own Engine, so pools and lists begin empty
// and no state passes between tests. ListOrder copies the object list in the order obForEach
// visits it, which lets a test compare positions in that order.
std::vector<OBobject*> ListOrder(PHengine* e)
{
    std::vector<OBobject*> out;
    obForEach(e->objects, [&](OBobject* o) { out.push_back(o); });
    return out;
}

TEST(ObObject, HashMatchesTheStoredOrdersForm)
{
    EXPECT_EQ(obHash("abc", 3), 0xED131F5Bu);
    // Twelve zero bytes are as long as three floats of 0, which is why the body at the origin
    // hashes to 0 in the next test.
    const char zeros[12] = {};
    EXPECT_EQ(obHash(zeros, 12), 0u);
    // Bytes of 0x80 and above count as negative.
    const char high[1] = {static_cast<char>(0x80)};
    const char low[1] = {0x7F};
    EXPECT_NE(obHash(high, 1), obHash(low, 1));
}

TEST(ObObject, ProcessingFollowsCreationPositionNotPoolSlots)
{
    Engine e(8, 1);
    const MAv3 places[] = {MAv3(3.0f, 1.0f, 2.0f), MAv3(-4.0f, 2.0f, 0.5f), MAv3(0.0f, 0.0f, 0.0f),
                           MAv3(7.0f, 7.0f, 7.0f), MAv3(3.0f, 1.0f, 2.0f)};
    std::vector<OBobject*> made;
    for (const MAv3& p : places)
        made.push_back(e.Body(e.Sphere(0.5f), p));
    std::vector<OBobject*> order = ListOrder(e.engine);
    ASSERT_EQ(order.size(), made.size());
    EXPECT_EQ(order.front(), made[2]); // the origin hashes to 0
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LE(order[i - 1]->head.hash, order[i]->head.hash);
    // Equal positions, equal hashes: creation order is kept.
    auto at = [&](OBobject* o) { return std::find(order.begin(), order.end(), o) - order.begin(); };
    EXPECT_LT(at(made[0]), at(made[4]));

    // Freeing and re-creating in another slot gives the same order.
    phObjectKill(&made[1]->head);
    OBobject* again = e.Body(e.Sphere(0.5f), places[1]);
    std::vector<OBobject*> after = ListOrder(e.engine);
    // The lambda still searches the first list, where the killed body's address remains; the
    // pointer is compared there but not followed.
    EXPECT_EQ(at(made[1]), std::find(after.begin(), after.end(), again) - after.begin());

    // Dynamic objects come before geometry whatever the hashes.
    PHgeoObject* g = e.Geo(e.Box(MAv3(1.0f, 1.0f, 1.0f)), MAv3(0.0f, 0.0f, 0.0f));
    // The geometry stands at the origin, so its hash is 0 and it would come first if the hash
    // alone decided.
    EXPECT_TRUE(obObjectIsSmallerThan(&made[3]->head, &g->head));
    EXPECT_FALSE(obObjectIsSmallerThan(&g->head, &made[2]->head));
}

TEST(ObObject, MotionSwitchesAndLineCheckBit)
{
    Engine e(2, 1);
    OBobject* o = e.Body(e.Sphere(0.5f), MAv3(0.0f, 5.0f, 0.0f));
    // 47 is 0x2F, so bit 0x20 is already set on a new body, before any switch to static.
    EXPECT_EQ(phObjectGetLineCheck(&o->head), 47u);
    // Non-zero motion, so that the checks for rest at the end have something to clear.
    MAv3 v(1.0f, 2.0f, 3.0f);
    phObjectVelocitySet(o, &v);
    phObjectAngularMomentumSet(o, &v);
    // Static comes before each of the other types, so each switch away from it has the bit to
    // clear.
    const struct {
        void (*change)(OBobject*);
        int type;
        bool staticBit;
    } steps[] = {{phObjectMakeStatic, DY_STATIC, true},
                 {phObjectMakeBallistic, DY_DYNAMIC, false},
                 {phObjectMakeStatic, DY_STATIC, true},
                 {phObjectMakeSleeping, DY_SLEEPING, false},
                 {phObjectMakeStatic, DY_STATIC, true},
                 {phObjectMakeHackHeavyCar, DY_HEAVY_CAR, false}};
    for (const auto& s : steps) {
        s.change(o);
        EXPECT_EQ(phObjectMotionType(o), s.type);
        EXPECT_EQ((phObjectGetLineCheck(&o->head) & 0x20u) != 0, s.staticBit) << s.type;
    }
    // Making a static object ballistic leaves it at rest.
    phObjectMakeStatic(o);
    phObjectMakeBallistic(o);
    EXPECT_TRUE(phObjectVelocity(o)->isZero());
    EXPECT_TRUE(phObjectAngularMomentum(o)->isZero());
}

TEST(ObObject, ImpulseOnAHeavyCarOnlyThroughTheCentreForm)
{
    Engine e(2, 1);
    OBobject* car = e.Body(e.Sphere(0.5f), MAv3(0.0f, 5.0f, 0.0f));
    phObjectMakeHackHeavyCar(car);
    // The point lies off the impulse's line through the centre, so a body that took this impulse
    // would gain spin as well as speed.
    MAv3 j(2.0f, 0.0f, 0.0f), at(0.0f, 1.0f, 0.0f);
    phObjectApplyImpulse(car, &j, &at);
    EXPECT_TRUE(phObjectVelocity(car)->isZero());
    EXPECT_TRUE(phObjectAngularMomentum(car)->isZero());
    phObjectApplyImpulseAtCOG(car, &j, nullptr);
    // An impulse of 2 gives a speed of 2, so the mass at work is 1.
    EXPECT_EQ((*phObjectVelocity(car))[0], 2.0f);
}

TEST(ObObject, ExplosionActsOnTheFirstSubStepOnly)
{
    // Without gravity the explosion is the one thing that can change the velocity.
    Engine e(2, 1, MAv3(0.0f, 0.0f, 0.0f));
    OBobject* o = e.Body(e.Sphere(0.5f), MAv3(5.0f, 0.0f, 0.0f));
    phObjectMassSet(o, 1000.0f);
    MAv3 centre(0.0f, 0.0f, 0.0f);
    phSetExplosion(e.engine, &centre, 30.0f, 1700.0f);
    std::vector<float> speeds;
    // Step one sub-step at a time to see each.
    for (int i = 0; i < 3; ++i) {
        // The time equals the fixture's default step, which makes each run a single sub-step.
        phEngineRun(e.engine, 1.0f / 150.0f);
        speeds.push_back((*phObjectVelocity(o))[0]);
    }
    // d = 5 * 30/30 = 5, k = 1/25: J = 5 * 1700/25 = 340 along +x; dv = 0.34.
    EXPECT_FLOAT_EQ(speeds[0], 0.34f);
    EXPECT_EQ(speeds[1], speeds[0]);
    EXPECT_EQ(speeds[2], speeds[0]);
    // The radius of 30 has been replaced by -1, so later sub-steps find no explosion to apply.
    EXPECT_EQ(e.engine->objects->explosionRadius, -1.0f);
}

TEST(PhGeoObject, OrientationIsNormalisedAndGroupsOutliveTheirObject)
{
    Engine e(1, 2);
    PHcollisionModel* box = e.Box(MAv3(1.0f, 2.0f, 3.0f));
    // Both quaternions stand for a turn of 45 degrees about y; the second has length 3, which
    // would scale the matrix if it were used as given.
    const MAq unit(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    const MAq scaled(0.0f, 0.38268343f * 3.0f, 0.0f, 0.92387953f * 3.0f);
    PHgeoObject* a = e.Geo(box, MAv3(1.0f, 0.0f, 0.0f), unit);
    PHgeoObject* b = e.Geo(box, MAv3(2.0f, 0.0f, 0.0f), scaled);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(a->head.toWorld[c][r], b->head.toWorld[c][r], 1e-6f);

    phObjectCollisionGroupSet(&b->head, 9);
    phObjectKill(&b->head);
    PHgeoObject* reused = e.Geo(box, MAv3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(reused, b);
    // Creation leaves the slot's old group in place, so a caller that needs a certain group must
    // set it after creating the object.
    EXPECT_EQ(phObjectCollisionGroupGet(&reused->head), 9u);
}

TEST(PhGeoObject, MovingOneRePlacesMainListItemsButNotTheLineQueryLists)
{
    Engine e(2, 2);
    PHgeoObject* g = e.Geo(e.Box(MAv3(1.0f, 1.0f, 1.0f)), MAv3(0.0f, 0.0f, 0.0f));
    e.Body(e.Sphere(0.5f), MAv3(10.0f, 0.0f, 0.0f));
    phEngineRun(e.engine, 0.02f); // builds every list
    BPbroadPhase* bp = phEngineGetBroadPhase(e.engine);
    const float geoBefore = bp->geoXList.first[0].value;
    MAv3 to(20.0f, 0.0f, 0.0f);
    phObjectPositionSet(&g->head, &to);
    // The box reaches 1 to each side of its centre, so its lower x bound is 20 - 1 = 19, with no
    // engine run in between.
    EXPECT_EQ(g->head.boundsMin[0], 19.0f);
    EXPECT_EQ(g->head.bpObject->items[0]->value, 19.0f);
    EXPECT_TRUE(bpValidate(bp));
    EXPECT_EQ(bp->geoXList.first[0].value, geoBefore);
}

} // namespace
