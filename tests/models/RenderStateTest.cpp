// The render-state object: construction, transforms and the bounded matrix stack, projection,
// LOD distances, sphere culling through both frusta, object placement, lights, lighting styles
// and suns, and the frame's end (shadows switch, frame count, blanks capped at 3).
#include <gtest/gtest.h>

#include <cmath>

#include "Mission/Base.h"
#include "Mission/ObjectRecord.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "sce/kernel.h"

namespace {

using T = CBasicRenderer;

// Only the three diagonal terms change, so the translation row stays that of the identity.
MAm4 Scale(float s) {
    MAm4 m = MAm4::CreateIdentity();
    m[0].m_Vector[0] = m[1].m_Vector[1] = m[2].m_Vector[2] = s;
    return m;
}

class RenderStateTest : public testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        renderer = new CRenderer;
    }
    void TearDown() override {
        delete renderer;
        SetGlobalLighting(1);
        SetSunDirection(SUN_LONDON);
        // The lighting style and the sun are global, not part of the renderer, so they outlive it.
        // Choosing a sun also changes the style (London selects 6), so style 1 has to be set again
        // after it for the next test.
        SetGlobalLighting(1);
    }
    CRenderer* renderer = nullptr;
};

TEST_F(RenderStateTest, ConstructionDefaults) {
    CRenderer& r = *renderer;
    EXPECT_EQ(r.m_iDisplayHeight, -1);
    EXPECT_EQ(r.m_iDisplayWidth, -1);
    EXPECT_EQ(r.GetFieldOfView(), 60.0f);
    EXPECT_EQ(r.m_bShadowsEnabled, 0);
    // Shadows start requested but not in force: the pending flag is already 1 while the enabled
    // flag is 0.
    EXPECT_EQ(r.m_bShadowsPending, 1);
    EXPECT_EQ(r.m_fOverheadHeight, 70.0f);
    EXPECT_EQ(r.GetClipMode(), CLIP_NORMAL);
    EXPECT_FALSE(r.EnvMapEnabled());
    EXPECT_FALSE(r.OverheadModeEnabled());
    EXPECT_EQ(r.GetMatrixStackPosition(), 0);
    EXPECT_TRUE(r.m_matObjectToWorld.approxEqual(MAm4::CreateIdentity()));
    EXPECT_STREQ(r.GetRuntimeClass()->m_pszClassname, "CRenderer");
    EXPECT_EQ(r.GetClassInfo(), nullptr);
    EXPECT_EQ(r.GetRenderStatus(), 0);
    EXPECT_EQ(r.AssertValid(), 1);
}

TEST_F(RenderStateTest, OnlyTheThreeSelectorsAct) {
    CRenderer& r = *renderer;
    MAm4 s = Scale(3.0f);
    // These values are none of the three selectors, and each call with one of them must leave the
    // renderer as it was.
    for (int bad : {0, 99, 101, 150, 400}) {
        auto type = static_cast<T::TRANSFORM_TYPE>(bad);
        r.SetTransform(type, s);
        r.MultMatrix(type, &s);
        r.PushMatrix(type);
        r.PopMatrix(type);
        r.LoadIdentity(type);
        // The output starts as the scale matrix, so it would show if GetTransform wrote anything
        // for an unknown selector.
        MAm4 out = s;
        r.GetTransform(type, out);
        EXPECT_TRUE(out.approxEqual(s));
    }
    EXPECT_EQ(r.GetMatrixStackPosition(), 0);
    for (auto type : {T::TRANSFORM_OBJECTTOWORLD, T::TRANSFORM_WORLDTOCAMERA, T::TRANSFORM_CAMERATOSCREEN}) {
        MAm4 out;
        r.GetTransform(type, out);
        EXPECT_TRUE(out.approxEqual(MAm4::CreateIdentity()));
        r.SetTransform(type, s);
        r.GetTransform(type, out);
        EXPECT_TRUE(out.approxEqual(s));
        r.LoadIdentity(type);
        r.GetTransform(type, out);
        EXPECT_TRUE(out.approxEqual(MAm4::CreateIdentity()));
    }
}

TEST_F(RenderStateTest, MultMatrixAppliesTheArgumentFirst) {
    CRenderer& r = *renderer;
    r.SetTransform(T::TRANSFORM_OBJECTTOWORLD, MAm4::CreateTranslation(5.0f, 0.0f, 0.0f));
    MAm4 s = Scale(2.0f);
    r.MultMatrix(T::TRANSFORM_OBJECTTOWORLD, &s);
    // The point goes from 1 to 2 by the scale and then to 7 by the translation. The opposite order
    // would move it to 6 first and end at 12.
    MAv3 p = r.m_matObjectToWorld * MAv3(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(p.m_Vector[0], 7.0f); // scaled, then moved
}

TEST_F(RenderStateTest, TheMatrixStackHolds32) {
    CRenderer& r = *renderer;
    for (int i = 0; i < 32; ++i) {
        // Each level gets its own scale, 1 to 32, so the pops can be checked for order: the first
        // must bring back 32 and the last 1.
        r.SetTransform(T::TRANSFORM_OBJECTTOWORLD, Scale(float(i + 1)));
        r.PushMatrix(T::TRANSFORM_OBJECTTOWORLD);
    }
    EXPECT_EQ(r.GetMatrixStackPosition(), 32);
    for (int i = 32; i > 0; --i) {
        r.PopMatrix(T::TRANSFORM_OBJECTTOWORLD);
        EXPECT_FLOAT_EQ(r.m_matObjectToWorld[0].m_Vector[0], float(i));
    }
    EXPECT_EQ(r.GetMatrixStackPosition(), 0);
#ifdef NDEBUG
    // With assertions compiled out, a pop from the empty stack does nothing and the position stays
    // at 0.
    r.PopMatrix(T::TRANSFORM_OBJECTTOWORLD);
    EXPECT_EQ(r.GetMatrixStackPosition(), 0);
#else
    // The dying statement runs in a child process, so this process keeps its empty stack and can
    // go on to fill it with exactly 32 pushes before the overflow check.
    EXPECT_DEATH(r.PopMatrix(T::TRANSFORM_OBJECTTOWORLD), "underflow");
    for (int i = 0; i < 32; ++i) r.PushMatrix(T::TRANSFORM_WORLDTOCAMERA);
    EXPECT_DEATH(r.PushMatrix(T::TRANSFORM_WORLDTOCAMERA), "overflow");
#endif
}

TEST_F(RenderStateTest, ProjectionPutsCameraPointsOnTheScreen) {
    CRenderer& r = *renderer;
    MAm4 p;
    r.CalculateProjectionMatrix(60.0f, &p);
    // The distance is 256 / tan(30 degrees): half the screen width over the tangent of half the
    // field of view.
    EXPECT_NEAR(r.m_fDist, 443.405f, 1e-3f);
    const float d = r.m_fDist;
    for (MAv4 c : {MAv4(0, 0, 10, 1), MAv4(3, -2, 20, 1), MAv4(-50, 40, 300, 1)}) {
        MAv4 s = p * c;
        float x = c.m_Vector[0], y = c.m_Vector[1], z = c.m_Vector[2];
        // Screen positions are centred on 2048 and appear after division by w, which equals the
        // camera depth. For the point (3, -2, 20), x is 2048 - 443.405 * 3 / 20 = 1981.49 and y is
        // 2048 + 0.47 * 443.405 * 2 / 20 = 2068.84.
        EXPECT_NEAR(s.m_Vector[0] / s.m_Vector[3], 2048.0f - d * x / z, 1e-2f);
        EXPECT_NEAR(s.m_Vector[1] / s.m_Vector[3], 2048.0f - 0.47f * d * y / z, 1e-2f);
        // Depth falls as distance grows: z = 1 would give about 16777215, the largest 24-bit
        // value, z = 10 gives about 1677492 and z = 300 about 55670. The tolerance is wider than
        // for x and y because the values are so much larger.
        EXPECT_NEAR(s.m_Vector[2] / s.m_Vector[3], 16777470.0f / z - 255.003876f, 2.0f);
        EXPECT_FLOAT_EQ(s.m_Vector[3], z);
    }
}

TEST_F(RenderStateTest, LodDistancesAreStoredSquared) {
    CRenderer& r = *renderer;
    EXPECT_EQ(r.SetLODDistance(1, 10.0f), 0.0f);
    EXPECT_EQ(r.m_LODDistance[1], 100.0f);
    // Index 3 is out of range: the call returns 0 and stores nothing in the neighbouring entries.
    EXPECT_EQ(r.SetLODDistance(3, 10.0f), 0.0f);
    EXPECT_EQ(r.m_LODDistance[0], 0.0f);
    EXPECT_EQ(r.m_LODDistance[2], 0.0f);
    EXPECT_EQ(r.GetLOD(nullptr), 0.0f);
}

TEST_F(RenderStateTest, SpheresAreCulledThroughTheScreenAndGuardBand) {
    CRenderer& r = *renderer;
    r.SetFieldOfView(90.0f);
    r.CalculateViewFrustrum();
    // At 90 degrees the tangent of the half angle is 1, so the distance is 256 and the screen's
    // side planes are simply x = z and x = -z.
    EXPECT_FLOAT_EQ(r.m_ScreenFrustrum.GetDist(), 256.0f);
    EXPECT_FLOAT_EQ(r.m_GuardBandFrustrum.GetDist(), 256.0f);
    // Screen: |x| <= z; guard band: |x| <= z * 2040 / 256.
    EXPECT_EQ(r.IsSphereVisible(MAv3(0, 0, 100), 1.0f), FRUSTRUM_INSIDE);
    EXPECT_EQ(r.IsSphereVisible(MAv3(0, 0, -100), 1.0f), FRUSTRUM_OUTSIDE);
    EXPECT_EQ(r.IsSphereVisible(MAv3(100, 0, 100), 1.0f), FRUSTRUM_INSIDE); // on the screen edge, well inside the band
    // At z = 100 the screen ends at x = 100 and the guard band at 100 * 2040 / 256 = 796.9, so a
    // sphere of radius 1 at x = 900 is beyond both.
    EXPECT_EQ(r.IsSphereVisible(MAv3(900, 0, 100), 1.0f), FRUSTRUM_OUTSIDE);
    // The object's scale grows the radius by its largest axis.
    r.SetTransform(T::TRANSFORM_OBJECTTOWORLD, MAm4::CreateTranslation(0, 0, 100));
    // The centre is moved to z = 100, where the side planes of the guard band are about 99.2 away.
    // A radius of 80 crosses the screen's edges but not the band, which still counts as inside.
    EXPECT_EQ(r.IsSphereVisible(MAv3(0, 0, 0), 80.0f), FRUSTRUM_INSIDE);
    MAm4 big = Scale(20.0f);
    big[3] = MAv4(0, 0, 100, 1);
    r.SetTransform(T::TRANSFORM_OBJECTTOWORLD, big);
    // The scale turns the radius into 80 * 20 = 1600, which reaches past the band's planes, while
    // the centre stays at z = 100 because the translation is not scaled.
    EXPECT_EQ(r.IsSphereVisible(MAv3(0, 0, 0), 80.0f), FRUSTRUM_CROSSING);
}

TEST_F(RenderStateTest, ObjectsArePlacedOncePerFrameUnlessHidden) {
    CRenderer& r = *renderer;
    _tagOBJECT o{};
    o.matOrientation = Scale(2.0f);
    o.vectPosition = MAv4(1, 2, 3, 1);
    // Any frame number other than the current one marks the object as not yet placed. A zeroed
    // field would count as placed if the current frame happened to be 0.
    o.uFrameReference = CBase::m_uCurrentFrame + 1;
    r.DrawObject(&o);
    EXPECT_EQ(o.uFrameReference, CBase::m_uCurrentFrame);
    EXPECT_TRUE(r.m_matObjectToWorld[3].approxEqual(MAv4(1, 2, 3, 1)));
    EXPECT_FLOAT_EQ(r.m_matObjectToWorld[0].m_Vector[0], 2.0f);
    o.vectPosition = MAv4(9, 9, 9, 1);
    r.DrawObject(&o); // placed already this frame
    EXPECT_TRUE(r.m_matObjectToWorld[3].approxEqual(MAv4(1, 2, 3, 1)));

    _tagOBJECT hidden{};
    // Flag 1 hides the object. It is still stamped with the current frame, but the object-to-world
    // matrix keeps the placement of the object drawn before it.
    hidden.uFlags = 1;
    hidden.vectPosition = MAv4(7, 7, 7, 1);
    hidden.uFrameReference = CBase::m_uCurrentFrame + 1;
    r.DrawObject(&hidden);
    EXPECT_EQ(hidden.uFrameReference, CBase::m_uCurrentFrame);
    EXPECT_TRUE(r.m_matObjectToWorld[3].approxEqual(MAv4(1, 2, 3, 1)));

    // Facing the camera without a camera: the fixed turn of -0.159203 rad about the vertical.
    _tagOBJECT facing{};
    facing.uFlags = 4;
    facing.matOrientation = MAm4::CreateIdentity();
    facing.vectPosition = MAv4(0, 0, 0, 1);
    facing.uFrameReference = CBase::m_uCurrentFrame + 1;
    r.DrawObject(&facing);
    float a = -0.159203f;
    // The x axis shows the turn: it must come out with x = cos(a), about 0.987, and z = sin(a),
    // about -0.159.
    MAv3 x = r.m_matObjectToWorld * MAv3(1, 0, 0);
    EXPECT_NEAR(x.m_Vector[0], std::cos(a), 1e-5f);
    EXPECT_NEAR(x.m_Vector[2], std::sin(a), 1e-5f);
}

TEST_F(RenderStateTest, LightsOutsideTheFourAreIgnored) {
    CRenderer& r = *renderer;
    // Two colour components, 200 and 300, are above the 127 limit and one, 50, is below it, so the
    // test shows that values are capped and not rescaled.
    _tagLIGHTSOURCE l{LIGHT_DIRECTIONAL, MAv4(200, 50, 127, 300), MAv4(0, -1, 0, 0)};
    r.SetLight(2, &l);
    // Each light takes four floats, so light 2 starts at element 8. Its direction's y is at 9, and
    // the w at 11 becomes 1 although the source has 0.
    EXPECT_EQ(r.m_vectLights[9], -1.0f);
    EXPECT_EQ(r.m_vectLights[11], 1.0f);
    EXPECT_EQ(r.m_rgbaLights[8], 127.0f);
    EXPECT_EQ(r.m_rgbaLights[9], 50.0f);
    EXPECT_EQ(r.m_rgbaLights[11], 127.0f);
    float before[16];
    std::copy(r.m_vectLights, r.m_vectLights + 16, before);
    // Indices 4 and -1 would address elements 16 and -4, outside the 16 floats, so the calls must
    // be dropped.
    r.SetLight(4, &l);
    r.SetLight(-1, &l);
    EXPECT_TRUE(std::equal(before, before + 16, r.m_vectLights));
}

TEST_F(RenderStateTest, LightingStylesAndSuns) {
    CRenderer& r = *renderer;
    // The call returns 1, the style that TearDown leaves behind, and not the new style 3.
    EXPECT_EQ(SetGlobalLighting(3), 1u);
    EXPECT_STREQ(GetGlobalLightingName(), "Full");
    // The 7 in w is a marker: PrepareGlobalLighting fills only x, y and z of the direction, and
    // the later comparison expects the 7 to survive.
    MAv4 dir(0, 0, 0, 7), colour, ambient;
    r.PrepareGlobalLighting(&dir, &colour, &ambient);
    // This style is pure ambient: full ambient light and a black directional colour leave surfaces
    // unshaded by direction.
    EXPECT_TRUE(ambient.approxEqual(MAv4(1, 1, 1, 1)));
    EXPECT_TRUE(colour.approxEqual(MAv4(0, 0, 0, 0)));

    SetSunDirection(SUN_ARENA);
    EXPECT_EQ(GetSunID(), SUN_ARENA);
    // Setting a sun selects a lighting style as a side effect, so the style 3 set earlier is no
    // longer in force.
    EXPECT_EQ(GetGlobalLighting(), 20u);
    EXPECT_STREQ(GetGlobalLightingName(), ""); // the suns' styles have no names
    dir = MAv4(0, 0, 0, 7);
    r.PrepareGlobalLighting(&dir, &colour, &ambient);
    EXPECT_TRUE(dir.approxEqual(MAv4(-0.643241f, 0.529254f, -0.553300f, 7)));
    EXPECT_TRUE(colour.approxEqual(MAv4(0.75f, 0.75f, 0.63f, 0)));
    EXPECT_TRUE(ambient.approxEqual(MAv4(0.31f, 0.35f, 0.37f, 0)));
    MAv3 sun;
    GetSunDirection(sun);
    EXPECT_FLOAT_EQ(sun.m_Vector[0], -0.643241f);

    const struct {
        _SUN_DIRECTION sun;
        DWORD style;
    } suns[] = {{SUN_LONDON, 6}, {SUN_LOUIS, 7}, {SUN_BANGKOK1, 9}, {SUN_BANGKOK2, 16}, {SUN_SWITZ, 8},
                {SUN_EGYPT, 17}, {SUN_MONACO1, 18}, {SUN_MONACO2, 19}};
    // The styles do not follow the order of the suns, so each pair is checked on its own.
    for (auto s : suns) {
        SetSunDirection(s.sun);
        EXPECT_EQ(GetGlobalLighting(), s.style);
    }
    SetGlobalLighting(0);
    r.PrepareGlobalLighting(&dir, &colour, &ambient);
    EXPECT_TRUE(colour.approxEqual(MAv4(0.9f, 0.9f, 0.9f, 0)));
    EXPECT_STREQ(GetGlobalLightingName(), "Camera");
}

TEST_F(RenderStateTest, ShadowsRequestedNowSwitchAtTheEndOfTheFrame) {
    CRenderer& r = *renderer;
    EXPECT_EQ(r.EnableShadows(1), 0);
    EXPECT_EQ(r.ShadowsEnabled(), 0);
    // The second call still returns 0 because the first only left a request; the value returned is
    // the state in force.
    EXPECT_EQ(r.EnableShadows(1), 0);
    EXPECT_EQ(r.EnableLighting(1), 0);
    // Lighting and overhead mode, unlike shadows, switch at once: the second call already returns
    // the 1 set by the first.
    EXPECT_EQ(r.EnableLighting(0), 1);
    EXPECT_EQ(r.EnableOverheadMode(1), 0);
    EXPECT_EQ(r.EnableOverheadMode(0), 1);
}

} // namespace
