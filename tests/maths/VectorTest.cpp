/*
 * Checks the memory layout, construction, arithmetic and tolerant comparison of the vector types.
 * Layout sizes are checked while compiling, and the addresses of heap objects at run time.
 * Arithmetic inputs are mostly chosen so that the results are exact in a float, which lets those
 * comparisons pass a tolerance of 0.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "system/Maths.h"

namespace {

template <class T>
bool Aligned16(const T* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// Sizes are fixed by the stored formats and quadword moves; heap arrays and containers must
// keep the 16-byte alignment too.
TEST(MathsLayout, SizesAndAlignment) {
    static_assert(sizeof(MAv3) == 16 && alignof(MAv3) == 16);
    static_assert(sizeof(MAv4) == 16 && alignof(MAv4) == 16);
    static_assert(sizeof(MAq) == 16 && alignof(MAq) == 16);
    static_assert(sizeof(MAm3) == 48 && alignof(MAm3) == 16);
    static_assert(sizeof(MAm4) == 64 && alignof(MAm4) == 16);
    static_assert(sizeof(MAv3packed) == 12 && sizeof(Vector3_32) == 12 && sizeof(CPlane) == 16);
    static_assert(sizeof(MAreal) == 4 && sizeof(MAuint) == 4);
    // Trivial default construction means that a MAv3 declared without arguments holds
    // indeterminate values until something writes to it.
    static_assert(std::is_trivially_default_constructible_v<MAv3> && std::is_trivially_copyable_v<MAm4>);

    auto m = std::make_unique<MAm4[]>(3);
    std::vector<MAv3> v(5);
    // The leading char would put q at offset 1, so only padding up to offset 16 keeps the members
    // aligned.
    struct Holder {
        char c;
        MAq q;
        MAm3 r;
    };
    auto h = std::make_unique<Holder>();
    EXPECT_TRUE(Aligned16(&m[1]));
    EXPECT_TRUE(Aligned16(&v[3]));
    EXPECT_TRUE(Aligned16(&h->q));
    EXPECT_TRUE(Aligned16(&h->r.m_Matrix.col[2]));
}

TEST(Vector, ConstructionKeepsTheFourthLaneClear) {
    const MAv3 fromFloats(1.5f, -2.0f, 3.0f);
    const MAv3 fromShorts(s16(-300), s16(7), s16(32767));
    const MAv3 fromV4(MAv4(1.0f, 2.0f, 3.0f, 9.0f));
    const MAv3 fromPacked(MAv3packed(4.0f, 5.0f, 6.0f));
    struct Case {
        const MAv3& v;
        float x, y, z;
    } cases[] = {{fromFloats, 1.5f, -2.0f, 3.0f}, {fromShorts, -300.0f, 7.0f, 32767.0f}, {fromV4, 1, 2, 3}, {fromPacked, 4, 5, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.v[0], c.x);
        EXPECT_EQ(c.v[1], c.y);
        EXPECT_EQ(c.v[2], c.z);
        // The fourth lane must be 0 even when the source had one, as with the 9 in fromV4; a
        // leftover would turn up as w in the next check.
        EXPECT_EQ(c.v.m_Vector[3], 0.0f);
        EXPECT_EQ(MAv4(c.v).w(), 0.0f); // a direction
    }
    const MAv3 ints(1, 2, 3); // int literals pick the float constructor
    EXPECT_EQ(ints[2], 3.0f);
}

TEST(Vector, Arithmetic) {
    const MAv3 a(1.0f, 2.0f, 3.0f), b(-4.0f, 0.5f, 2.0f);
    EXPECT_TRUE((a + b).approxEqual(MAv3(-3.0f, 2.5f, 5.0f), 0.0f));
    EXPECT_TRUE((a - b).approxEqual(MAv3(5.0f, 1.5f, 1.0f), 0.0f));
    EXPECT_TRUE((a * b).approxEqual(MAv3(-4.0f, 1.0f, 6.0f), 0.0f));
    EXPECT_TRUE((-a / 2.0f).approxEqual(MAv3(-0.5f, -1.0f, -1.5f), 0.0f));
    EXPECT_EQ(a.dot(b), 3.0f);
    // Only the plane's normal takes part: 2 * 1 + 0 * 2 - 1 * 3 = -1, and the 100 is left out.
    EXPECT_EQ(a.DotProduct(CPlane{2.0f, 0.0f, -1.0f, 100.0f}), -1.0f);
    // Right-handed: x cross y is z.
    EXPECT_TRUE(MAv3(1, 0, 0).cross(MAv3(0, 1, 0)).approxEqual(MAv3(0, 0, 1), 0.0f));
    EXPECT_TRUE(a.cross(b).approxEqual(MAv3(2.5f, -14.0f, 8.5f), 0.0f));
    EXPECT_EQ(MAv3(3, 4, 12).length(), 13.0f);
    // Each lane is a + 0.25 * (b - a), so x is 1 + 0.25 * -5 = -0.25.
    EXPECT_TRUE(a.lerp(b, 0.25f).approxEqual(MAv3(-0.25f, 1.625f, 2.75f), 0.0f));

    MAv3 n(3, 0, 4);
    n.Normalize();
    EXPECT_TRUE(n.approxEqual(MAv3(0.6f, 0.0f, 0.8f)));
    MAv3 copy;
    // The result is the argument scaled to length 1, written over a copy that was never
    // initialised.
    copy.getNormal(MAv3(0, -5, 0));
    EXPECT_TRUE(copy.approxEqual(MAv3(0, -1, 0), 0.0f));
    // Zero stays zero rather than turning into NaN.
    MAv3 zero(0, 0, 0);
    zero.Normalize();
    EXPECT_TRUE(zero.isZero());
    EXPECT_TRUE(zero.isValid());
    EXPECT_FALSE(MAv3(0.0f, std::nanf(""), 0.0f).isValid());

    const MAv4 p(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(p.dot(p), 30.0f);
    // The lanes rotate instead of dropping out, and the count works modulo 4: 6 acts as 2, and -1
    // acts as 3.
    struct Shift {
        int n;
        MAv4 want;
    } shifts[] = {{0, MAv4(1, 2, 3, 4)}, {1, MAv4(2, 3, 4, 1)}, {3, MAv4(4, 1, 2, 3)}, {-1, MAv4(4, 1, 2, 3)}, {6, MAv4(3, 4, 1, 2)}};
    for (const Shift& s : shifts) EXPECT_TRUE(p.shiftLeft(s.n).approxEqual(s.want, 0.0f)) << s.n;

    MAv3packed pk(1.0f, 2.0f, 3.0f);
    pk += MAv3packed(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(pk * 0.5f, MAv3packed(1.0f, 1.5f, 2.0f));
    EXPECT_NE(pk, MAv3packed(a));
    Vector3_32 vert(1.0f, 2.0f, 3.0f);
    vert += a;
    // The w of 100 has nowhere to go in three floats and is ignored; z becomes 3 + 3 + 1 = 7.
    vert += MAv4(0.0f, 0.0f, 1.0f, 100.0f);
    EXPECT_EQ(vert.element[0], 2.0f);
    EXPECT_EQ(vert.y, 4.0f);
    EXPECT_EQ(vert.z, 7.0f);
}

// The default tolerance grows with the values: at 1000 a difference of 0.005 passes and 0.1 fails.
// Near zero it stays absolute, so 5e-6 still equals 0 but 5e-5 does not.
TEST(Vector, ApproxEqualScalesWithMagnitude) {
    EXPECT_TRUE(MAv3(1000.0f, 0, 0).approxEqual(MAv3(1000.005f, 0, 0)));
    EXPECT_FALSE(MAv3(1000.0f, 0, 0).approxEqual(MAv3(1000.1f, 0, 0)));
    EXPECT_TRUE(MAv3(0, 0, 0).approxEqual(MAv3(0, 0, 5e-6f)));
    EXPECT_FALSE(MAv3(0, 0, 0).approxEqual(MAv3(0, 0, 5e-5f)));
}

} // namespace
