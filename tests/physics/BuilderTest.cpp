// The collision-model builder: solids, bounding primitives, flushes, the mass frame, the matrix
// stack and the sticky first error.
#include "physics/model/mmBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Drives the builder through its single current context and inspects the models, pending solids
// and matrices it leaves there. Most tests open a model with mmBegin, place solids under the
// current matrix, close it with mmEnd and then read the stored primitives. The mass-frame tests
// instead look before mmEnd, while the solids are still pending. The fixture gives each of its
// tests a fresh context, and the allocation test goes without it because there mmInit has to fail.
struct Builder : ::testing::Test {
    void SetUp() override { ASSERT_EQ(mmInit(), MM_NO_ERROR); }
    void TearDown() override
    {
        mmDestroy();
        mmSetAllocator(nullptr, nullptr);
    }
    static MMbuildModel* Model(int i) { return &mmCurrentContext()->models[i]; }
};

TEST_F(Builder, OneBoxIsOnePrimitiveWithTheDefaults)
{
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(2, 4, 6);
    mmEnd();
    EXPECT_EQ(mmGetError(), MM_NO_ERROR);
    MMbuildModel* m = mmCurrentModel();
    ASSERT_EQ(m, Model(0));
    ASSERT_EQ(m->count, 1u);
    const PHprimitive& p = m->primitives[0];
    // The builder takes full edge lengths but stores half extents, so 2, 4, 6 becomes 1, 2, 3.
    EXPECT_EQ(p.dimensions[0], 1.0f);
    EXPECT_EQ(p.dimensions[1], 2.0f);
    EXPECT_EQ(p.dimensions[2], 3.0f);
    EXPECT_EQ(p.dimensions[3], 0.0f);
    EXPECT_EQ(p.flags, 0u);
    EXPECT_FLOAT_EQ(p.material1, 0.7f);
    EXPECT_FLOAT_EQ(p.material2, 0.6f);
    EXPECT_FLOAT_EQ(p.material6, 1.0f);
    // The radius reaches a corner of the box: sqrt(1 + 4 + 9).
    EXPECT_FLOAT_EQ(m->boundingRadius, std::sqrt(14.0f));
    // 32 bytes for the whole set, 16 for the model and 96 for its one primitive.
    EXPECT_EQ(mmSizeOfModels(), 144u);
}

TEST_F(Builder, TwoSolidsGetAnEnclosingBoxFirst)
{
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(2, 2, 2);
    mmTranslate(4, 0, 0);
    mmSolidSphere(1);
    mmEnd();
    MMbuildModel* m = Model(0);
    ASSERT_EQ(m->count, 3u);
    const PHprimitive& bound = m->primitives[0];
    EXPECT_EQ(mmPrimitiveType(&bound), MM_BOX);
    EXPECT_EQ(bound.flags, 0u);
    // The enclosing box carries no material, unlike a solid, which starts with the defaults.
    EXPECT_EQ(bound.material1, 0.0f);
    // The box covers -1 to 1 in x and the sphere 3 to 5, so the centre is 2 and the half extent 3.
    EXPECT_FLOAT_EQ(bound.transform[3][0], 2.0f); // from -1 to 5
    EXPECT_FLOAT_EQ(bound.dimensions[0], 3.0f);
    EXPECT_FLOAT_EQ(bound.dimensions[1], 1.0f);
    EXPECT_EQ(bound.transform[0][0], 1.0f);
    EXPECT_EQ(mmPrimitiveType(&m->primitives[1]), MM_BOX);
    EXPECT_EQ(mmPrimitiveType(&m->primitives[2]), MM_SPHERE);
    EXPECT_FLOAT_EQ(m->primitives[2].transform[3][0], 4.0f);
    EXPECT_FLOAT_EQ(m->boundingRadius, __mmCalcBound(&bound));
}

TEST_F(Builder, AnExplicitBoundingSolidComesFirstEvenForOneSolid)
{
    mmBoundingSphere(5);
    mmEnable(MM_CAP_BOUNDING);
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(1, 1, 1);
    mmEnd();
    ASSERT_EQ(Model(0)->count, 2u);
    EXPECT_EQ(mmPrimitiveType(&Model(0)->primitives[0]), MM_SPHERE);
    EXPECT_EQ(Model(0)->primitives[0].dimensions[0], 5.0f);
    // The radius follows the explicit sphere; the box alone would give about 0.87.
    EXPECT_FLOAT_EQ(Model(0)->boundingRadius, 5.0f);
}

TEST_F(Builder, WithSolidsDisabledNoModelIsFinished)
{
    mmDisable(MM_CAP_SOLIDS);
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(1, 1, 1);
    mmEnd();
    EXPECT_EQ(mmGetError(), MM_NO_ERROR);
    EXPECT_EQ(mmCurrentContext()->modelCount, 0);
    // With no finished model only the fixed 32 bytes remain.
    EXPECT_EQ(mmSizeOfModels(), 32u);
}

TEST_F(Builder, TheThirtyThirdSolidFlushesTheFirstBatch)
{
    mmBegin(MM_MODE_SOLIDS);
    for (int i = 0; i < 33; ++i) {
        // The matrix carries over from solid to solid; without the reset the translations would
        // add up to 0, 1, 3, 6 and so on.
        mmLoadIdentity();
        mmTranslate(static_cast<float>(i), 0, 0);
        mmSolidBox(1, 1, 1);
        if (i == 31) {
            EXPECT_EQ(mmCurrentContext()->pendingCount, 32);
        }
    }
    EXPECT_EQ(mmCurrentContext()->pendingCount, 1);
    // The flushed solids are counted at once, but the enclosing box is not counted until mmEnd.
    EXPECT_EQ(Model(0)->count, 32u);
    mmEnd();
    // 33 solids plus the enclosing box in slot 0, which is why solid i is read from slot 1 + i.
    ASSERT_EQ(Model(0)->count, 34u);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(Model(0)->primitives[1 + i].transform[3][0], static_cast<float>(i));
}

TEST_F(Builder, ErrorsAreStickyUntilRead)
{
    mmMaterial(3, 1.0f);
    mmEnable(6);
    // Two bad calls leave one error to read, and reading it clears it.
    EXPECT_EQ(mmGetError(), MM_INVALID_ENUM);
    EXPECT_EQ(mmGetError(), MM_NO_ERROR);

    mmBegin(MM_MODE_SOLIDS);
    mmEnable(MM_CAP_CONVEXITY);
    mmBoundingBox(1, 1, 1);
    mmBegin(MM_MODE_SOLIDS);
    // This closes the model opened first, since the nested mmBegin was refused and opened nothing.
    // The next mmEnd therefore has no model to close.
    mmEnd();
    EXPECT_EQ(mmGetError(), MM_INVALID_OPERATION);
    EXPECT_EQ(mmCurrentContext()->flags & MM_FLAG_CONVEXITY, 0u);

    mmEnd();
    EXPECT_EQ(mmGetError(), MM_INVALID_OPERATION);
    mmBegin(256);
    EXPECT_EQ(mmGetError(), MM_INVALID_ENUM);
    mmPrimitiveProperty(9, 1);
    EXPECT_EQ(mmGetError(), MM_INVALID_ENUM);
    EXPECT_EQ(mmInit(), MM_INVALID_OPERATION);
}

TEST_F(Builder, CopyWithAnUnknownLayoutWritesNothing)
{
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(1, 1, 1);
    mmEnd();
    // The fill pattern makes a stray write show up in the comparison below.
    std::vector<char> buffer(mmSizeOfModels(), 0x55);
    mmCopyModels(buffer.data(), 35);
    EXPECT_EQ(mmGetError(), MM_INVALID_ENUM);
    EXPECT_EQ(std::vector<char>(buffer.size(), 0x55), buffer);
}

TEST_F(Builder, MatrixStackOverflowAndUnderflow)
{
    mmPopMatrix();
    EXPECT_EQ(mmGetError(), MM_STACK_UNDERFLOW);
    mmTranslate(1, 2, 3);
    for (int i = 0; i < MM_STACK_DEPTH; ++i)
        mmPushMatrix();
    // Makes the current matrix differ from the saved ones. If the refused push overwrote the top
    // entry, the pop below would bring back 0 in y instead of 2.
    mmLoadIdentity();
    mmPushMatrix();
    EXPECT_EQ(mmGetError(), MM_STACK_OVERFLOW);
    EXPECT_EQ(mmCurrentContext()->depth, MM_STACK_DEPTH);
    mmPopMatrix();
    EXPECT_EQ(mmCurrentContext()->current[3][1], 2.0f);
}

TEST_F(Builder, ASolidOutsideAModelAddsNothing)
{
    mmSolidBox(1, 1, 1);
    EXPECT_EQ(mmGetError(), MM_INVALID_OPERATION);
    EXPECT_EQ(mmCurrentContext()->pendingCount, 0);
    for (int i = 0; i < 130; ++i) { // past the first block of model entries
        mmBegin(MM_MODE_SOLIDS);
        mmSolidSphere(1);
        mmEnd();
    }
    // A finished model does not stay open for more solids, even after many models.
    mmSolidSphere(1);
    EXPECT_EQ(mmGetError(), MM_INVALID_OPERATION);
    EXPECT_EQ(mmCurrentContext()->modelCount, 130);
    EXPECT_EQ(mmSizeOfModels(), 32u + 130u * (16u + 96u));
}

TEST_F(Builder, MassFrameOfAUnitBox)
{
    struct Case {
        float density, mass, moment;
    };
    // A unit cube has moment mass / 6. At density 1 its mass would be 1, but the result is held at
    // a minimum of 5 and the moments scale with it, giving 5 / 6.
    for (const Case c : {Case{1000, 1000, 1000.0f / 6}, Case{1, 5, 5.0f / 6}}) {
        mmBegin(MM_MODE_SOLIDS);
        mmSolidBox(1, 1, 1);
        MAm4 frame;
        MAv3 moments;
        float mass = 0;
        mmFixCoordFrame(&frame, &moments, &mass, c.density);
        mmEnd();
        EXPECT_FLOAT_EQ(mass, c.mass);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(moments[i], c.moment, c.moment * 1e-5f);
        // Only the rotation part is compared here; the conversion to MAm3 drops the translation.
        EXPECT_TRUE(MAm3(frame).approxEqual(MAm3(MAm4::CreateIdentity()), 1e-6f));
    }
    EXPECT_EQ(mmGetError(), MM_NO_ERROR);
}

TEST_F(Builder, MassFrameMovesTheSolidsToTheCentreOfMass)
{
    mmBegin(MM_MODE_SOLIDS);
    mmTranslate(1, 2, 0);
    mmSolidBox(2, 2, 2);
    // Without this the second box would land at (4, 4, 0) instead of (3, 2, 0).
    mmLoadIdentity();
    mmTranslate(3, 2, 0);
    mmSolidBox(2, 2, 2);
    MAm4 frame;
    MAv3 moments;
    float mass = 0;
    // Must come before mmEnd, because it rewrites the transforms of the pending solids. Their
    // common centre of mass, (2, 2, 0), becomes the origin.
    mmFixCoordFrame(&frame, &moments, &mass, 1000);
    EXPECT_FLOAT_EQ(mass, 16000);
    const PHprimitive* p = mmCurrentContext()->pending;
    // The boxes sit symmetrically about the new origin on one principal axis.
    EXPECT_NEAR(MAv3(p[0].transform[3]).length(), 1.0f, 1e-5f);
    EXPECT_NEAR((MAv3(p[0].transform[3]) + MAv3(p[1].transform[3])).length(), 0.0f, 1e-5f);
    // Moments: about the line of centres 2 * 8000 * (1+1)/3; across it each adds m * 1^2.
    std::vector<float> m = {moments[0], moments[1], moments[2]};
    // Sorted because the order of the principal axes is not part of what is tested. The smallest
    // moment is about 10667, the largest about 26667.
    std::sort(m.begin(), m.end());
    EXPECT_NEAR(m[0], 16000.0f * 2 / 3, 1.0f);
    EXPECT_NEAR(m[2], 16000.0f * 2 / 3 + 16000.0f, 1.0f);
    mmEnd();
}

TEST_F(Builder, MassFrameWithNothingPendingIsRefused)
{
    mmBegin(MM_MODE_SOLIDS);
    MAm4 frame;
    // The outputs start with values that differ from the expected ones, so the checks prove that
    // the refused call still writes them.
    frame.setZero();
    MAv3 moments(9, 9, 9);
    float mass = 0;
    mmFixCoordFrame(&frame, &moments, &mass, 1000);
    EXPECT_EQ(mmGetError(), MM_INVALID_OPERATION);
    // Refusal still yields usable defaults: the minimum mass, zero moments and an identity frame.
    EXPECT_EQ(mass, 5.0f);
    EXPECT_EQ(moments[0], 0.0f);
    EXPECT_TRUE(MAm3(frame).approxEqual(MAm3(MAm4::CreateIdentity()), 0.0f));
    EXPECT_TRUE(std::isfinite(frame[3][0]) && frame[3][0] == 0.0f);
    mmEnd();
}

TEST_F(Builder, SeriesSineAndCosine)
{
    // Covers about three full turns on either side of zero, so angles far outside one period are
    // tested too.
    for (float x = -20.0f; x <= 20.0f; x += 0.37f) {
        float s, c;
        mmSinCos(x, &s, &c);
        EXPECT_NEAR(s, std::sin(x), 2e-5f) << x;
        EXPECT_NEAR(c, std::cos(x), 2e-5f) << x;
    }
}

TEST_F(Builder, RotationTurnsAxesAndAFullTurnIsIdentity)
{
    mmRotate(90, 0, 0, 2); // the axis is normalised
    const MAm4& m = mmCurrentContext()->current;
    // The absolute value leaves the sense of the rotation open.
    EXPECT_NEAR(std::fabs(m[0][1]), 1.0f, 1e-5f); // x now along +-y
    EXPECT_NEAR(m[0][0], 0.0f, 1e-5f);
    EXPECT_TRUE(MAm3(m).isOrthonormal(1e-5f));
    mmLoadIdentity();
    mmRotate(360, 1, 1, 0);
    EXPECT_TRUE(MAm3(mmCurrentContext()->current).approxEqual(MAm3(MAm4::CreateIdentity()), 1e-5f));
}

TEST(BuilderAllocation, AFailedAllocationIsReported)
{
    mmSetAllocator([](unsigned) -> void* { return nullptr; }, nullptr);
    EXPECT_EQ(mmInit(), MM_OUT_OF_MEMORY);
    EXPECT_EQ(mmCurrentContext(), nullptr);
    // The allocator outlives the context and no fixture cleans up here, so later tests would
    // otherwise fail to allocate.
    mmSetAllocator(nullptr, nullptr);
}

} // namespace
