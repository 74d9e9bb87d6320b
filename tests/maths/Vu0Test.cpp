/*
 * Compares the VU0 routines with ordinary host arithmetic: std::sin and std::cos for the
 * trigonometry, MAm4's own product for the matrix routine. The comparisons are exact, so even a
 * last-bit rounding difference fails.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "hw/vu0.h"
#include "system/Maths.h"

namespace {

using hw::vu0::Quad;

TEST(Vu0, LoadingMakesTheRoutinesResidentOnce) {
    hw::vu0::Reset();
    // Starts from a non-zero value, so the 0 read after loading must come from the load itself.
    hw::vu0::WriteCmsar0(0x120);
    maLoadVu0MicroCode();
    EXPECT_TRUE(hw::vu0::MicroCodeResident());
    EXPECT_EQ(hw::vu0::ReadCmsar0(), 0u);
    EXPECT_EQ(hw::vu0::Vif0ChainsStarted(), 1u);
    maLoadVu0MicroCode();
    EXPECT_EQ(hw::vu0::Vif0ChainsStarted(), 1u);
}

TEST(Vu0, TrigonometricRoutinesWorkPerLane) {
    const float angles[] = {0.0f, 0.5f, -1.25f, 3.14159265f, 10.0f};
    for (float a : angles) {
        // Lane 0 carries the angle in. Its sine and cosine come back in lanes 0 and 1, while 7 and
        // 8 must pass through.
        const Quad sc = hw::vu0::VU0_SINCOS(Quad{{a, 0.0f, 7.0f, 8.0f}});
        EXPECT_EQ(sc.lane[0], std::sin(a));
        EXPECT_EQ(sc.lane[1], std::cos(a));
        EXPECT_EQ(sc.lane[2], 7.0f);
        EXPECT_EQ(sc.lane[3], 8.0f);
        const Quad in{{a, -a, 2.0f * a, a + 1.0f}};
        const Quad s = hw::vu0::VU0_SINE(in), c = hw::vu0::VU0_COSINE(in);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.lane[i], std::sin(in.lane[i]));
            EXPECT_EQ(c.lane[i], std::cos(in.lane[i]));
        }
    }
}

TEST(Vu0, MatrixRoutineMatchesTheMatrixProduct) {
    MAm4 a, b;
    a.setYRotation(0.7f);
    a.m_Matrix.col[3] = MAv4(1.0f, 2.0f, 3.0f, 1.0f);
    b.setXRotation(-1.1f);
    b.m_Matrix.col[0] *= 2.0f;
    b.m_Matrix.col[3] = MAv4(-5.0f, 0.5f, 4.0f, 1.0f);
    Quad qa[4], qb[4], out[4];
    // The copy needs an MAm4 to be exactly four quads in column order, as out[c] is later compared
    // with want[c].
    std::memcpy(qa, &a, sizeof(a));
    std::memcpy(qb, &b, sizeof(b));
    hw::vu0::VU0_MULTIPLY_MATRICES_4(out, qa, qb);
    const MAm4 want = a * b;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[c].lane[i], want[c][i]) << c << "," << i;
    // In place, as the routine writes back over its input.
    hw::vu0::VU0_MULTIPLY_MATRICES_4(qa, qa, qb);
    EXPECT_EQ(std::memcmp(qa, out, sizeof(out)), 0);
}

} // namespace
