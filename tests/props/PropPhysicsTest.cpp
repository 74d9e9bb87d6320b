// Prop bodies on the real physics engine: the flags' groups, masks and motion, mass and tensor,
// panel bodies at their transform, panel counts for the arena, and the matrix-to-quaternion rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Mission/PropPhysics.h"
#include "System/Heap/Heap.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/dynamics/dyDynamics.h"
#include "physics/objects/phObject.h"
#include "prop/PropWriter.h"

namespace {

// Each test gets its own engine and a freshly resolved table of three slots: 0 the crate, 1 the
// fence, 2 a crate without a collision model. Tests may therefore write into the records without
// disturbing one another.
class PropPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        MAv3 gravity(0.0f, -10.0f, 0.0f);
        // The capacities here must match those given to phEngineCreateEx below, since the block is
        // sized from them.
        const unsigned size = phEngineSizeOfEx(64, 1, 0, 0, 0, 0);
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to
        // 16: 100 would become 112.
        m_pEngineBlock = static_cast<char*>(std::aligned_alloc(16, (size + 15u) & ~15u));
        phEngineCreateEx(m_pEngineBlock, size, 64, 1, &gravity, 1.0f / 150.0f, &m_pEngine, 0, 0, 0, 0);
        kvprop::TableDesc desc;
        kvprop::PropDesc bare = kvprop::Crate();
        bare.collision.reset();
        desc.props = {kvprop::Crate(), kvprop::Fence(), bare};
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, m_bytes, error)) << error;
        m_pTable = static_cast<_tagPROPTABLE*>(HeapAllocate(static_cast<unsigned>(m_bytes.size()), 128));
        // The resolve pass rewrites offsets in place, so it works on a heap copy and m_bytes stays
        // as written.
        std::memcpy(m_pTable, m_bytes.data(), m_bytes.size());
        ASSERT_TRUE(PropTableResolve(m_pTable, static_cast<u32>(m_bytes.size()), 0)) << PropTableLastError();
    }
    void TearDown() override { std::free(m_pEngineBlock); }
    _tagPROP* Prop(int i) { return PropTableGetProp(m_pTable, i); }

    char* m_pEngineBlock = nullptr;
    PHengine* m_pEngine = nullptr;
    std::vector<uint8_t> m_bytes;
    _tagPROPTABLE* m_pTable = nullptr;
};

TEST_F(PropPhysicsTest, FlagsChooseGroupMaskAndMotion) {
    // Flag 1 alone makes a static body in group 2 with mask 15. Flag 2 makes it sleeping, and with
    // both flags sleeping wins: the group falls back to 0 while the mask stays 15. A nonzero
    // object id widens the mask from 1 to 15 for flags 0, but not for flags 2.
    struct Case {
        unsigned flags;
        int objectId;
        unsigned group, mask;
        int motion;
    } cases[] = {{0, 0, 0, 1, DY_DYNAMIC},  {1, 0, 2, 15, DY_STATIC},   {2, 0, 0, 1, DY_SLEEPING},
                 {3, 0, 0, 15, DY_SLEEPING}, {0, 10, 0, 15, DY_DYNAMIC}, {2, 10, 0, 1, DY_SLEEPING}};
    for (const Case& c : cases) {
        // The trace number packs both inputs: flags 2 with object 10 shows as 210.
        SCOPED_TRACE(c.flags * 100 + c.objectId);
        _tagPROP* p = Prop(0);
        // This writes into the shared record, so every case has to set it, zero included.
        p->objectId = c.objectId;
        MAv3 at(1.0f, 2.0f, 3.0f);
        MAq q;
        OBobject* o = CreatePropPhysicsObject(m_pEngine, p, &at, &q, c.flags);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(phObjectCollisionGroupGet(&o->head), c.group);
        // The library marks a static body in its line-check word of its own.
        EXPECT_EQ(phObjectGetLineCheck(&o->head) & ~OB_LINECHECK_STATIC, c.mask);
        EXPECT_EQ((phObjectGetLineCheck(&o->head) & OB_LINECHECK_STATIC) != 0, c.motion == DY_STATIC);
        EXPECT_EQ(phObjectMotionType(o), c.motion);
        EXPECT_FLOAT_EQ(o->dynamics.mass, 20.0f) << "mass and tensor in every case";
        EXPECT_FLOAT_EQ(o->dynamics.inertia.x(), p->MomentsOfInertia[0]);
        EXPECT_FLOAT_EQ(phObjectPosition(&o->head)->y(), 2.0f);
        phObjectKill(&o->head);
    }
    MAv3 at(0, 0, 0);
    MAq q;
    EXPECT_EQ(CreatePropPhysicsObject(m_pEngine, Prop(2), &at, &q, 0), nullptr) << "no collision model";
    EXPECT_EQ(CreatePropPhysicsObject(m_pEngine, nullptr, &at, &q, 0), nullptr);
}

TEST_F(PropPhysicsTest, PanelBodiesAndPanelCounts) {
    _tagPART* posts = Prop(1)->pParts.get();
    _tagPART* board = posts->pChild.get();
    OBobject* o = nullptr;
    // A refusal returns 0 and leaves the out pointer null; the board below has a model and returns
    // 1.
    EXPECT_EQ(CreatePartPhysicsObject(m_pEngine, posts, &o, *GetPartTransform(posts)), 0) << "no collision model";
    EXPECT_EQ(o, nullptr);
    MAm4 m = MAm4::CreateIdentity();
    // Row 3 holds the translation, so the body must appear at x = 5.
    m[3][0] = 5.0f;
    m[3][1] = 1.0f;
    ASSERT_EQ(CreatePartPhysicsObject(m_pEngine, board, &o, m), 1);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(phObjectPosition(&o->head)->x(), 5.0f);
    EXPECT_EQ(phObjectCollisionGroupGet(&o->head), 0u);
    struct Case {
        int prop;
        int asStatic, dynamic;
    } cases[] = {{0, 1, 1}, {1, 2, 2}, {2, 0, 0}};
    // The fence counts 2 although its posts have no collision model of their own, while slot 2
    // counts 0 although only the prop's collision was dropped.
    for (const Case& c : cases) {
        EXPECT_EQ(PropQueryPanelCount(Prop(c.prop), 1), c.asStatic) << c.prop;
        EXPECT_EQ(PropQueryPanelCount(Prop(c.prop), 0), c.dynamic) << c.prop;
    }
    EXPECT_EQ(PropQueryPanelCount(nullptr, 0), 0);
}

// The rows of the rotation a quaternion stands for (p' = p x M).
MAm4 RowsOf(const MAq& q) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    MAm4 m = MAm4::CreateIdentity();
    // c is the column-vector form and assumes a unit quaternion; the loop below transposes it into
    // rows. For a quarter turn about z, c[1][0] is 1, so m[0][1] is 1 and +x goes to +y.
    float c[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                     {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                     {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = c[j][i];
    return m;
}

MAm4 Rotation(float ax, float ay, float az, float angle) {
    // The axis need not be unit length, but a zero axis would divide by zero.
    float n = std::sqrt(ax * ax + ay * ay + az * az);
    return RowsOf(MAq(ax / n * std::sin(angle / 2), ay / n * std::sin(angle / 2), az / n * std::sin(angle / 2),
                      std::cos(angle / 2)));
}

TEST_F(PropPhysicsTest, MatricesBecomeQuaternionsByTheirLargestTerm) {
    const float pi = 3.14159265f;
    // Trace branch, then the three diagonal branches (half turns about x, y and z), then mixed;
    // (1, 1, 0) ties the first two diagonal terms.
    const MAm4 cases[] = {MAm4::CreateIdentity(),  Rotation(1, 0, 0, 0.5f * pi), Rotation(1, 0, 0, pi),
                          Rotation(0, 1, 0, pi),    Rotation(0, 0, 1, pi),        Rotation(1, 1, 0, 0.95f * pi),
                          Rotation(0, 1, 1, 0.9f * pi), Rotation(1, -2, 3, 2.5f)};
    int n = 0;
    for (const MAm4& m : cases) {
        SCOPED_TRACE(n++);
        MAq q = PropOrientationFromMatrix(m);
        EXPECT_NEAR(q.normSquared(), 1.0f, 1e-5f);
        // Matrices are compared rather than quaternions, because q and -q stand for the same
        // rotation.
        MAm4 back = RowsOf(q);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(back[i][j], m[i][j], 1e-5f) << i << j;
    }
    // Rejected rotations give the identity: a scaled one, a sheared one, a reflection.
    MAm4 scaled = Rotation(0, 1, 0, 1.0f);
    // Row 0 now has length 1.01, though the rows are still perpendicular.
    for (int j = 0; j < 3; ++j) scaled[0][j] *= 1.01f;
    MAm4 sheared = MAm4::CreateIdentity();
    // Rows 0 and 1 now have a dot product of 0.001, so the tolerance must be tighter than that.
    sheared[1][0] = 0.001f;
    MAm4 mirrored = MAm4::CreateIdentity();
    // The rows stay perpendicular and of unit length; only the determinant of -1 gives the
    // reflection away.
    mirrored[2][2] = -1.0f;
    for (const MAm4& m : {scaled, sheared, mirrored}) {
        MAq q = PropOrientationFromMatrix(m);
        EXPECT_EQ(q[3], 1.0f);
        EXPECT_EQ(q[0], 0.0f);
    }
}

} // namespace
