#include <cmath>

#include <gtest/gtest.h>

#include "system/Maths.h"

namespace {

constexpr float kPiF = 3.14159265f;

struct AxisAngle {
    float ax, ay, az, angle;
};
// Unit axes and angles that reach every branch of the matrix-to-quaternion conversion
// (positive trace, and each diagonal element largest near a half turn).
const AxisAngle kRotations[] = {
    {0, 1, 0, 0.0f},        {0, 1, 0, 0.7f},          {1, 0, 0, 3.0f},    {0, 1, 0, -3.1f},
    {0, 0, 1, 3.14159f},    {0.6f, 0.0f, 0.8f, 2.0f}, {0.48f, 0.6f, 0.64f, -1.3f},
    {-0.36f, 0.48f, 0.8f, 2.9f},
};

MAq FromAxisAngle(const AxisAngle& r) { return MAq(MAv3(r.ax, r.ay, r.az), r.angle); }

// Rodrigues' formula, in double, as an independent reference for the rotation of v.
MAv3 Rotated(const AxisAngle& r, const MAv3& v) {
    const double c = std::cos(double(r.angle)), s = std::sin(double(r.angle));
    const double k[3] = {r.ax, r.ay, r.az}, p[3] = {v[0], v[1], v[2]};
    const double kxp[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
    const double kp = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    double o[3];
    for (int i = 0; i < 3; ++i) o[i] = p[i] * c + kxp[i] * s + k[i] * kp * (1.0 - c);
    return MAv3(float(o[0]), float(o[1]), float(o[2]));
}

TEST(Quaternion, DefaultIsTheIdentityRotation) {
    const MAq q;
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[1], 0.0f);
    EXPECT_EQ(q[2], 0.0f);
    EXPECT_EQ(q[3], 1.0f);
    MAm4 m;
    m = q;
    EXPECT_TRUE(m.approxEqual(MAm4::CreateIdentity(), 0.0f));
}

TEST(Quaternion, MatrixFollowsTheStandardFormula) {
    for (const AxisAngle& r : kRotations) {
        const MAq q = FromAxisAngle(r);
        const float x = q[0], y = q[1], z = q[2], w = q[3];
        const MAm3 want(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y),
                        2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                        2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y));
        const MAm3 m3(q);
        const MAm4 m4(q, MAv3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(m3.approxEqual(want)) << r.angle;
        EXPECT_TRUE(MAm3(m4).approxEqual(want)) << r.angle;
        EXPECT_TRUE(MAv4(m4[3]).approxEqual(MAv4(1.0f, 2.0f, 3.0f, 1.0f)));
        EXPECT_TRUE(m3.isOrthonormal());

        // The formula is a right-handed rotation about the axis, and agrees with rotate().
        const MAv3 v(0.3f, -1.2f, 2.0f);
        MAv3 byQ = v;
        byQ.rotate(q);
        EXPECT_TRUE((m3 * v).approxEqual(Rotated(r, v), 1e-5f)) << r.angle;
        EXPECT_TRUE(byQ.approxEqual(Rotated(r, v), 1e-5f)) << r.angle;

        // Back to a quaternion: the same rotation (q and -q are the same rotation).
        const MAq back(m3);
        EXPECT_TRUE(back.approxEqual(q, 1e-4f) || back.approxEqual(q * -1.0f, 1e-4f)) << r.angle;
        EXPECT_TRUE(MAq(m4).approxEqual(back, 0.0f));
    }
}

TEST(Quaternion, ProductComposesLikeMatrices) {
    for (const AxisAngle& ra : kRotations)
        for (const AxisAngle& rb : kRotations) {
            const MAq a = FromAxisAngle(ra), b = FromAxisAngle(rb);
            EXPECT_TRUE(MAm3(a * b).approxEqual(MAm3(a) * MAm3(b), 2e-5f));
        }
    // Non-unit quaternions stand for the rotation of their direction.
    const MAq q = FromAxisAngle(kRotations[6]);
    MAm4 scaled;
    scaled.initFromNonUnitQuaternionAndV4(q * 3.5f, MAv4(4.0f, 5.0f, 6.0f, 1.0f));
    EXPECT_TRUE(scaled.approxEqual(MAm4(q, MAv3(4.0f, 5.0f, 6.0f))));
}

TEST(Rotation, AxisRotationsAreRightHanded) {
    struct Case {
        char axis;
        MAv3 from, to; // a quarter turn takes from to to
    } cases[] = {
        {'x', MAv3(0, 1, 0), MAv3(0, 0, 1)},
        {'y', MAv3(0, 0, 1), MAv3(1, 0, 0)},
        {'z', MAv3(1, 0, 0), MAv3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        MAm4 m;
        if (c.axis == 'x') m.setXRotation(kPiF / 2);
        else if (c.axis == 'y') m.setYRotation(kPiF / 2);
        else m.setZRotation(kPiF / 2);
        EXPECT_TRUE((m * c.from).approxEqual(c.to, 1e-6f)) << c.axis;
        EXPECT_TRUE(m.rotationIsOrthonormal());
        // A matrix from the quaternion about the same axis is the same rotation.
        const MAv3 axis(float(c.axis == 'x'), float(c.axis == 'y'), float(c.axis == 'z'));
        EXPECT_TRUE(MAm4(MAq(axis, kPiF / 2), MAv3(0, 0, 0)).approxEqual(m, 1e-6f)) << c.axis;
    }
    for (float a : {0.0f, 0.5f, -2.0f, 3.0f}) {
        MAm4 m4;
        MAm3 m3;
        m4.setYRotation(a);
        m3.setYRotation(a);
        EXPECT_TRUE(MAv4(m4[0]).approxEqual(MAv4(std::cos(a), 0.0f, -std::sin(a), 0.0f), 0.0f));
        EXPECT_TRUE(MAv4(m4[2]).approxEqual(MAv4(std::sin(a), 0.0f, std::cos(a), 0.0f), 0.0f));
        EXPECT_TRUE(MAm3(m4).approxEqual(m3, 0.0f));
    }
}

MAm4 Rigid(const AxisAngle& r, const MAv3& t) { return MAm4(FromAxisAngle(r), t); }

TEST(Matrix, ProductAppliesTheRightFactorFirst) {
    MAm4 rot;
    rot.setYRotation(kPiF / 2);
    const MAm4 move = MAm4::CreateTranslation(10.0f, 0.0f, 0.0f);
    const MAv3 p(0.0f, 0.0f, 1.0f);
    // Rotate (0,0,1) to (1,0,0), then move by 10 in x.
    EXPECT_TRUE(((move * rot) * p).approxEqual(MAv3(11.0f, 0.0f, 0.0f), 1e-6f));
    // Move first to (10,0,1), then rotate to (1,0,-10).
    EXPECT_TRUE(((rot * move) * p).approxEqual(MAv3(1.0f, 0.0f, -10.0f), 1e-5f));
    MAm4 acc = move;
    acc *= rot;
    EXPECT_TRUE(acc.approxEqual(move * rot, 0.0f));
    MAv3 q = p;
    q *= move * rot;
    EXPECT_TRUE(q.approxEqual(MAv3(11.0f, 0.0f, 0.0f), 1e-6f));

    // A general pair: the product agrees with applying the factors one after the other, and
    // points (w = 1) pick up the translation while directions (w = 0) do not.
    const MAm4 a = Rigid(kRotations[5], MAv3(1, -2, 3)), b = Rigid(kRotations[7], MAv3(-4, 5, 0.5f));
    const MAv4 pt(0.5f, 1.5f, -2.5f, 1.0f), dir(0.5f, 1.5f, -2.5f, 0.0f);
    EXPECT_TRUE(((a * b) * pt).approxEqual(a * (b * pt), 1e-5f));
    EXPECT_TRUE(((a * b) * dir).approxEqual(a * (b * dir), 1e-5f));
    EXPECT_TRUE((a * MAv3(pt)).approxEqual(MAv3(a * pt), 0.0f));
    EXPECT_TRUE(a.multiplyRotateTranslateM4V3(MAv3(pt)).approxEqual(MAv3(a * pt), 0.0f));
    EXPECT_TRUE(MAv3(a * dir).approxEqual(MAm3(a) * MAv3(dir), 1e-6f));
}

TEST(Matrix, InvertRotateTranslateUndoesARigidTransform) {
    const MAv3 moves[] = {MAv3(0, 0, 0), MAv3(1, 2, 3), MAv3(-250.0f, 12.5f, 4000.0f)};
    for (const AxisAngle& r : kRotations)
        for (const MAv3& t : moves) {
            const MAm4 m = Rigid(r, t);
            const MAm4 inv = m.invertRotateTranslate();
            const MAm4 id = MAm4::CreateIdentity();
            EXPECT_TRUE((inv * m).approxEqual(id, 1e-5f)) << r.angle;
            // R(-R^T t) + t cancels large terms: the residue grows with |t| in single precision.
            EXPECT_TRUE((m * inv).approxEqual(id, 1e-6f * (10.0f + t.length()))) << r.angle;
            EXPECT_TRUE(MAm3(inv).approxEqual(MAm3(m).getTranspose(), 0.0f));
            EXPECT_TRUE(MAm3(m.getTransposeRotation()).approxEqual(MAm3(inv), 0.0f));
            EXPECT_TRUE(MAv4(m.getTransposeRotation()[3]).approxEqual(MAv4(m[3]), 0.0f));
        }
}

TEST(Matrix, ThreeByThreeAlgebra) {
    const MAm3 m(2.0f, 0.5f, -1.0f, 0.0f, 3.0f, 1.0f, 1.0f, -2.0f, 4.0f);
    const MAv3 v(0.7f, -1.1f, 2.3f), u(-3.0f, 0.25f, 1.5f);
    MAm3 id;
    id.setId();
    EXPECT_NEAR(m.determinant(), 31.5f, 1e-5f);
    EXPECT_TRUE((m * m.getInverse()).approxEqual(id, 1e-6f));
    EXPECT_TRUE((m.getInverse() * m).approxEqual(id, 1e-6f));
    EXPECT_TRUE(m.multiplyRowV3(v).approxEqual(m.getTranspose() * v, 0.0f));
    MAm3 scale(v[0], 0, 0, 0, v[1], 0, 0, 0, v[2]);
    EXPECT_TRUE(m.multiplyColumns(v).approxEqual(m * scale, 1e-6f));
    MAm3 skew;
    skew.cross(v);
    EXPECT_TRUE((skew * u).approxEqual(v.cross(u), 1e-6f));
    EXPECT_TRUE((m + m - m).approxEqual(m, 0.0f));
    EXPECT_TRUE((m * 2.0f).approxEqual(m + m, 0.0f));

    // A singular matrix has no inverse: zero, not infinities.
    const MAm3 flat(1, 2, 3, 2, 4, 6, 0, 1, 0);
    MAm3 zero;
    zero.setZero();
    EXPECT_EQ(flat.determinant(), 0.0f);
    EXPECT_TRUE(flat.getInverse().approxEqual(zero, 0.0f));
}

// Rotations about one axis make the interpolated angle easy to predict.
MAq AboutY(float angle) { return MAq(MAv3(0.0f, 1.0f, 0.0f), angle); }

TEST(Slerp, SphericalBelowTheThresholdNormalisedLerpAbove) {
    // Far pairs, some more than half a turn apart so that only the flipped target gives the
    // short way round.
    struct Case {
        float a0, a1, t;
    } spherical[] = {
        {0.0f, 1.0f, 0.5f}, {0.0f, 2.5f, 0.25f}, {-1.0f, 1.5f, 0.9f}, {0.3f, 1.0f, 0.0f}, {0.3f, 1.0f, 1.0f},
        {0.0f, 5.5f, 0.5f}, {0.2f, -4.0f, 0.3f},
    };
    for (const Case& c : spherical) {
        const MAq q0 = AboutY(c.a0), q1 = AboutY(c.a1);
        ASSERT_LT(std::fabs(q0.dot(q1)), 0.95f);
        float d = c.a1 - c.a0;
        if (d > kPiF) d -= 2.0f * kPiF;
        if (d < -kPiF) d += 2.0f * kPiF;
        const MAq want = AboutY(c.a0 + c.t * d);
        EXPECT_TRUE(q0.slerp(q1, c.t).approxEqual(want, 1e-5f)) << c.a1 << " " << c.t;
        // q1 and -q1 are the same rotation: the result lies on q0's side either way.
        EXPECT_TRUE(q0.slerp(q1 * -1.0f, c.t).approxEqual(want, 1e-5f)) << c.a1 << " " << c.t;
    }

    // Close pairs: exactly the normalised lerp, also after the hemisphere flip.
    struct Near {
        float a0, a1, t;
        bool flip;
    } nearCases[] = {{0.0f, 0.5f, 0.3f, false}, {1.0f, 1.2f, 0.7f, true}, {-0.2f, 0.4f, 0.5f, true}};
    for (const Near& c : nearCases) {
        const MAq q0 = AboutY(c.a0), q1 = AboutY(c.a1);
        ASSERT_GE(q0.dot(q1), 0.95f);
        const MAq lerped = q0 + (q1 + q0 * -1.0f) * c.t;
        const MAq want = lerped * (1.0f / std::sqrt(lerped.normSquared()));
        const MAq given = c.flip ? q1 * -1.0f : q1;
        EXPECT_TRUE(q0.slerp(given, c.t).approxEqual(want, 1e-6f)) << c.a1;
        EXPECT_TRUE(q0.slerp(given, c.t).isUnit(1e-6f));
    }
}

} // namespace
