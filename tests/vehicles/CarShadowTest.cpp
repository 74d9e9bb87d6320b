// The shadows of cars and their parts: the shared projected-shadow routine's choice of volume,
// rebuild and queue; the car's rebuild counter at rest and on the move; which cars cast the
// projected shadow, which the blob shadow and which none; the blob quad's place and size on the
// ground; and the volumes of the body, wheels and panels made at set-up and freed with the car.
#include <array>

#include "CarFixture.h"
#include "VehicleFixture.h"

#include "Actors/CarShadow.h"
#include "Actors/Panel.h"
#include "Actors/Wheel.h"
#include "Frontend/FrontendGlobals.h"
#include "Level/LevelServices.h"
#include "Mission/Base.h"
#include "Mission/ObjectApi.h"
#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shadow.h"
#include "Sfx/SfxPedShadow.h"
#include "System/Heap/Heap.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

#include <cmath>
#include <vector>

namespace {

using kvtest::CarScene;

// One recorded call to either shadow hook. The matrix, scale and light are copied because the
// hooks get them by reference, while scale and translate stay as addresses so a test can tell
// which array element was passed. For a queue, model is null and instance, instanceScale and light
// are fillers, so read those when make is true.
struct ShadowCall {
    bool make; // a rebuild, else a queue
    ModifiableModel* volume;
    const ShadowModel* model;
    MAm4 instance;
    MAv4 instanceScale, light;
    const MAv4* scale;
    const MAv4* translate;
};

// The hooks are lambdas that capture nothing, so they reach the log through this function. The
// list outlives a single test, which is why SetUp empties it.
std::vector<ShadowCall>& Calls()
{
    static std::vector<ShadowCall> s;
    return s;
}

// Fixture that swaps the two shadow hooks for recorders and the blob pool for a fresh one, so a
// test draws cars with DrawFrames and then reads Calls() and the pool's slots. The render frame,
// the sun and the in-game shadow switch are globals the tests write to, and TearDown sets them
// again.
class CarShadows : public CarScene {
protected:
    void SetUp() override
    {
        CarScene::SetUp();
        // The cars' blob shadows go to a pool of the test's own.
        m_savedPool = gSfxCarShadow;
        // The pool has to be in place before a test makes its cars, because a car takes its slot
        // when it is made and hands it back to the same global later.
        gSfxCarShadow = new CSfxPedShadow(nullptr, 1, 50);
        Calls().clear();
        m_uFrame = CBase::m_uCurrentFrame;
        m_sun = GetSunID();
        // Nothing is built here and neither s nor t is written, so a test may pass volumes that
        // are mere addresses.
        CarRender().MakeShadow = [](ModifiableModel* v, const ShadowModel* m, const ShadowInstanceData& i, const MAv4& l,
                                    MAv4* s, MAv4* t) {
            Calls().push_back({true, v, m, i.instanceToWorld, i.scale, l, s, t});
        };
        CarRender().QueueShadow = [](ModifiableModel* v, const MAv4* s, const MAv4* t) {
            Calls().push_back({false, v, nullptr, MAm4::CreateIdentity(), MAv4(), MAv4(), s, t});
        };
    }
    void TearDown() override
    {
        CBase::m_uCurrentFrame = m_uFrame;
        SetSunDirection(m_sun);
        SetInGameShadowsEnabled(1);
        CarScene::TearDown(); // the cars give their slots back, then the game heap is made anew
        // The pool pointer goes back last: the cars released by the base TearDown look up
        // gSfxCarShadow, and with the old pointer restored earlier they would free slot numbers in
        // a pool that never gave them out.
        gSfxCarShadow = m_savedPool;
    }
    // The quad of a slot as the pool's model holds it: back left, back right, front left,
    // front right.
    static std::array<MAv3, 4> Corners(int slot)
    {
        return {gSfxCarShadow->GetCorner(slot, 0), gSfxCarShadow->GetCorner(slot, 1), gSfxCarShadow->GetCorner(slot, 2),
                gSfxCarShadow->GetCorner(slot, 3)};
    }
    static int TakenSlots()
    {
        int n = 0;
        for (int i = 0; i < gSfxCarShadow->maxNumberShadows; ++i)
            n += gSfxCarShadow->allocatedIndices[i] != 0;
        return n;
    }
    CSfxPedShadow* m_savedPool = nullptr;

    // The calls about one set of volumes.
    static std::vector<ShadowCall> For(ModifiableModel* const* volumes)
    {
        // Keeps the calls in the order they were made, which lets a caller check that a build
        // comes before a queue. The test for a null volume stops a null entry in the pair from
        // matching a call that carried no volume.
        std::vector<ShadowCall> out;
        for (const ShadowCall& c : Calls())
            if (c.volume && (c.volume == volumes[0] || c.volume == volumes[1]))
                out.push_back(c);
        return out;
    }

    // A car drawn once at each of the render frames from..to-1.
    static void DrawFrames(HOBJECT h, u32 from, u32 to)
    {
        // Drives the global frame number directly, and its lowest bit picks which of the two
        // volumes is used. The counter is left at to - 1, so a caller that wants an unbroken run
        // passes the last `to` as the next `from`.
        for (u32 f = from; f < to; ++f) {
            CBase::m_uCurrentFrame = f;
            SendMessage(h, 21);
        }
    }

    // Turns the shadow on for the wheels directly under the root; parts nested deeper are not
    // visited. The description is returned by value, so a test can add panels or detail levels
    // before writing it out.
    static van::Vehicle ShadowCar()
    {
        van::Vehicle v = van::Variant("shadow");
        for (van::Part& p : v.root.children)
            if (p.type == 2)
                p.wheel.shadow = true;
        return v;
    }

    u32 m_uFrame = 0;
    _SUN_DIRECTION m_sun{};
};

// Calls RenderShadow without a car. The cases fix three rules: the volume index is the frame
// number's lowest bit, a counter of 0 or more rebuilds it, and a queue needs a frame other than 0.
// A missing model, a missing volume or a matrix that is not finite gives no call at all.
TEST_F(CarShadows, TheRoutineUsesTheFramesVolumeRebuildsWhileTheCounterAllowsAndQueuesAfterFrameZero)
{
    // Raw bytes serve as the model and the volumes because the recorders keep and compare their
    // addresses without reading through them.
    alignas(16) static char s_model[32], s_volumes[2][16];
    const auto* model = reinterpret_cast<const ShadowModel*>(s_model);
    ModifiableModel* const both[2] = {reinterpret_cast<ModifiableModel*>(s_volumes[0]),
                                      reinterpret_cast<ModifiableModel*>(s_volumes[1])};
    ModifiableModel* const evenOnly[2] = {both[0], nullptr};
    MAv4 scales[2], translates[2];
    const MAm4 P(MAq(MAm4::CreateIdentity()), MAv3(3, 1, -2));
    SetSunDirection(static_cast<_SUN_DIRECTION>(1));
    MAv4 sun;
    GetSunDirection(&sun);
    const float nan = std::nanf("");
    MAm4 broken = P;
    // One bad element, the height in the translation row, is enough for the whole matrix to be
    // refused.
    broken[3][1] = nan;

    struct Case {
        const char* what;
        u32 frame;
        int counter;
        bool withModel;
        ModifiableModel* const* volumes;
        const MAm4* at;
        // Example: frame 5 picks index 1, which evenOnly leaves null, so neither call comes and
        // index 0 is not used in its place. Frame 6 picks index 0 and both calls come, even though
        // the other volume is missing.
        int rebuilt; // the volume index rebuilt, -1 none
        int queued;  // the volume index queued, -1 none
    } cases[] = {
        {"first frame: built, not queued", 0, 2, true, both, &P, 0, -1},
        {"odd frame, counter 2", 1, 2, true, both, &P, 1, 1},
        {"even frame, counter 0", 2, 0, true, both, &P, 0, 0},
        {"counter below 0: drawn as built", 3, -1, true, both, &P, -1, 1},
        {"counter far below 0", 8, -60, true, both, &P, -1, 0},
        {"the frame's volume missing", 5, 2, true, evenOnly, &P, -1, -1},
        {"the other volume missing", 6, 2, true, evenOnly, &P, 0, 0},
        {"no shadow model", 7, 2, false, both, &P, -1, -1},
        {"a matrix that is not finite", 9, 2, true, both, &broken, -1, -1},
    };
    for (const Case& c : cases) {
        Calls().clear();
        CBase::m_uCurrentFrame = c.frame;
        RenderShadow(*c.at, c.withModel ? model : nullptr, c.volumes, scales, translates, c.counter);
        const ShadowCall* made = nullptr;
        const ShadowCall* queued = nullptr;
        // Picks the pointer to set by the kind of call. Both point into the log, so they hold
        // until the next case clears it.
        for (const ShadowCall& k : Calls())
            (k.make ? made : queued) = &k;
        ASSERT_LE(Calls().size(), 2u) << c.what;
        EXPECT_EQ(made ? made->volume : nullptr, c.rebuilt < 0 ? nullptr : c.volumes[c.rebuilt]) << c.what;
        EXPECT_EQ(queued ? queued->volume : nullptr, c.queued < 0 ? nullptr : c.volumes[c.queued]) << c.what;
        if (made) {
            // Built for the caster where it is, lit from the sun: the light points away from it.
            EXPECT_EQ(made->model, model) << c.what;
            // Each volume has its own scale and translate element, chosen by the same index.
            // Mixing them up would draw one volume with the vectors of the other frame's build.
            EXPECT_EQ(made->scale, &scales[c.rebuilt]) << c.what;
            EXPECT_EQ(made->translate, &translates[c.rebuilt]) << c.what;
            EXPECT_EQ(made->instance[3][0], 3.0f);
            EXPECT_EQ(made->instance[3][2], -2.0f);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(made->instanceScale[k], 1.0f) << c.what;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(made->light[k], -sun[k]) << c.what;
            EXPECT_LT(made->light[1], 0.0f) << "the sun shines down";
        }
        if (queued) {
            // Drawn with the vectors its own build wrote.
            EXPECT_EQ(queued->scale, &scales[c.queued]) << c.what;
            EXPECT_EQ(queued->translate, &translates[c.queued]) << c.what;
        }
    }
}

// Checks the counter's step as a plain function first, then its effect over whole cycles of drawn
// frames. At rest it takes the 63 values from 2 down to -60, and the three that are not negative
// (2, 1 and 0) rebuild.
TEST_F(CarShadows, TheCounterRebuildsEveryFrameOnTheMoveAndThreeInSixtyThreeAtRest)
{
    struct Case {
        int counter;
        bool moving;
        int next;
    } cases[] = {{2, true, 2}, {-40, true, 2}, {2, false, 1}, {0, false, -1}, {-60, false, 2}, {-59, false, -60}};
    // Movement returns 2 from whatever value the counter had, so a car that starts to move
    // rebuilds at once instead of waiting out the rest cycle. At rest, -59 still steps down to
    // -60, and -60 wraps to 2.
    for (const Case& c : cases)
        EXPECT_EQ(NextCarShadowCounter(c.counter, c.moving), c.next) << c.counter << " " << c.moving;

    Ground();
    Disc(van::Write(ShadowCar()));
    HOBJECT h = nullptr;
    Car* car = Make(0, MAv3(0, 1, 0), 0, &h);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->shadowVolumes[0], nullptr);
    ASSERT_NE(car->shadowVolumes[1], nullptr);
    Wheel* wheel = car->GetWheel(0);
    ASSERT_NE(wheel->shadowVolumes[0], nullptr);

    // At rest (the body is frozen): the counter runs 2, 1, 0, -1 ... -60 and round again, from
    // the car's first frame on.
    bool built[2][2] = {};
    // Two full cycles, frames 1 to 63 and 64 to 126. Starting at 1 matters because frame 0 is
    // built but not queued, which would give 62 queues. The rebuilds fall on frames 1, 2, 3
    // (volumes 1, 0, 1) and then 64, 65, 66 (volumes 0, 1, 0), so three in a row refresh both
    // volumes.
    for (u32 from : {1u, 64u}) {
        Calls().clear();
        DrawFrames(h, from, from + 63);
        int k = 0;
        for (ModifiableModel* const* volumes : {static_cast<ModifiableModel* const*>(car->shadowVolumes),
                                                static_cast<ModifiableModel* const*>(wheel->shadowVolumes)}) {
            int rebuilt = 0, queued = 0;
            for (const ShadowCall& c : For(volumes)) {
                const int i = c.volume == volumes[1];
                if (c.make) {
                    ++rebuilt;
                    built[k][i] = true;
                } else {
                    ++queued;
                    // The flags are kept across both cycles and set in call order, so this fails
                    // if a queue comes before the first build of that same volume.
                    EXPECT_TRUE(built[k][i]) << "a volume is drawn only once it has been built";
                }
            }
            EXPECT_EQ(rebuilt, 3) << "frames " << from << " on, " << (k ? "wheel" : "body");
            EXPECT_EQ(queued, 63);
            ++k;
        }
    }

    // On the move every frame rebuilds.
    ASSERT_NE(car->GetBody(), nullptr);
    MAv3 v(0.0f, 0.0f, 0.2f);
    phObjectVelocitySet(car->GetBody(), &v);
    Calls().clear();
    // Ten frames carrying on from the rest cycles. At rest they would hold three rebuilds, so ten
    // shows that the velocity holds the counter at 2.
    DrawFrames(h, 127, 137);
    int rebuilt = 0;
    for (const ShadowCall& c : For(car->shadowVolumes))
        rebuilt += c.make;
    EXPECT_EQ(rebuilt, 10);
}

// Draws a mission car and a player car at chosen depths and reads which shadow each one got. The
// mission car changes from shape to blob at 30 and from blob to nothing at 100; the player's car
// still casts its shape at 150. Switching shadows off removes both kinds.
TEST_F(CarShadows, NearCarsCastTheirShapeFarOnesABlobAndTheFarthestNone)
{
    Ground();
    const van::Vehicle v = ShadowCar();
    ASSERT_NE(EmbedMissionCar(v), nullptr);
    Disc(van::Write(v));
    HOBJECT hNpc = nullptr, hPlayer = nullptr;
    Car* npc = Make(kMissionCar1, MAv3(0, 1, 0), 0, &hNpc);
    Car* player = Make(0, MAv3(12, 1, 0), 0, &hPlayer);
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(npc->IsNonPlayer());
    ASSERT_GE(npc->shadowIndex, 0);
    ASSERT_NE(npc->shadowIndex, player->shadowIndex);
    // Static so that the lambda can read it without a capture. The hook ignores the sphere it is
    // given, so the depth of a case does not depend on where the car stands.
    static float s_z = 0;
    CarRender().IsSphereVisible = [](const MAv3&, float, float* z, bool* clip) {
        *z = s_z;
        *clip = false;
        return s_z >= 0.0f; // below 0: out of the view
    };
    struct Case {
        bool isNpc;
        // The values sit on both sides of each limit: 29.9 and 30, 99.9 and 100. The order counts
        // as well, since the slot keeps its state between cases: 60 follows 100 and again -1, so a
        // blob that was hidden must come back.
        float closestZ;
        bool shadowsOn;
        bool projected; // the body's and the wheels' volumes queued
        bool blob;
    } cases[] = {
        {true, 50, true, false, true},     {true, 10, true, true, false},   {true, 29.9f, true, true, false},
        {true, 30, true, false, true},     {true, 99.9f, true, false, true}, {true, 100, true, false, false},
        {true, 60, true, false, true},     {true, -1, true, false, false},   {true, 60, true, false, true},
        {true, 60, false, false, false},   {true, 10, false, false, false},
        {false, 150, true, true, false},   {false, 10, false, false, false},
    };
    // Starts at 1 because frame 0 builds without queuing, and a shape counts as cast here when it
    // is queued.
    u32 frame = 1;
    for (const Case& c : cases) {
        s_z = c.closestZ;
        SetInGameShadowsEnabled(c.shadowsOn);
        Car* car = c.isNpc ? npc : player;
        Calls().clear();
        DrawFrames(c.isNpc ? hNpc : hPlayer, frame, frame + 1);
        ++frame;
        bool body = false, wheels = false;
        for (const ShadowCall& k : Calls())
            if (!k.make) {
                body = body || k.volume == car->shadowVolumes[0] || k.volume == car->shadowVolumes[1];
                wheels = wheels || k.volume == car->GetWheel(0)->shadowVolumes[0] || k.volume == car->GetWheel(0)->shadowVolumes[1];
            }
        EXPECT_EQ(body, c.projected) << c.isNpc << " at " << c.closestZ;
        EXPECT_EQ(wheels, c.projected) << "the wheels cast theirs with the car's: " << c.isNpc << " at " << c.closestZ;
        if (!c.projected) {
            // Stricter than the two checks above: it also rejects a rebuild with no queue, and
            // calls for parts other than the body and the first wheel.
            EXPECT_TRUE(Calls().empty()) << "no part casts a shadow the car does not: " << c.closestZ;
        }
        EXPECT_EQ(gSfxCarShadow->IsDrawn(car->shadowIndex), c.blob) << c.isNpc << " at " << c.closestZ;
    }

    // The blob lies 0.06 above the ground under the car, the body's collision box half as big
    // again, along the car's own axes (here the world's).
    s_z = 50;
    // The last case left shadows switched off. With them on again, a depth of 50 lies between 30
    // and 100, so this draw lays a blob.
    SetInGameShadowsEnabled(1);
    DrawFrames(hNpc, frame, frame + 1);
    const MAv3 at = GetObjectPosition(hNpc);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const MAv3& c : Corners(npc->shadowIndex)) {
        EXPECT_NEAR(c[1], 0.06f, 1e-4f);
        minX = std::min(minX, c[0] - at[0]);
        maxX = std::max(maxX, c[0] - at[0]);
        minZ = std::min(minZ, c[2] - at[2]);
        maxZ = std::max(maxZ, c[2] - at[2]);
    }
    // v.body holds half sizes, so a half width of 0.8, for example, would put the blob's edges 1.2
    // either side of the car's origin.
    EXPECT_NEAR(minX, -v.body[0] * 1.5f, 1e-3f);
    EXPECT_NEAR(maxX, v.body[0] * 1.5f, 1e-3f);
    EXPECT_NEAR(minZ, -v.body[2] * 1.5f, 1e-3f);
    EXPECT_NEAR(maxZ, v.body[2] * 1.5f, 1e-3f);

    // Destroying a car gives its slot back.
    const int slots = TakenSlots();
    g_pSystem->DeleteObject(hNpc);
    g_pSystem->DeleteObject(hPlayer);
    m_cars.clear();
    EXPECT_EQ(TakenSlots(), slots - 2);
    CMission::GetInstance()->Unload();
}

// The renderer's frusta for a 60-degree camera at `eye` looking along +z, kept for the test's
// length (the renderer's state outlives every test).
class CameraFrame {
public:
    // The frame data is copied in the initialiser, before the body overwrites the frusta. The
    // camera does not turn, so its matrix is just the eye's position negated: with the eye at z =
    // 5, a point at z = 15 comes out at depth 10.
    explicit CameraFrame(MAv3 eye) : m_saved(renderer_m().frameData)
    {
        MAm4 worldToCamera = MAm4::CreateIdentity();
        worldToCamera[3] = MAv4(-eye.x(), -eye.y(), -eye.z(), 1.0f);
        FrameData& f = renderer_m().frameData;
        calculateFrustra(f.frustra[0], f.frustra[1], &worldToCamera, kSixty, 4.0f / 3.0f);
    }
    ~CameraFrame() { renderer_m().frameData = m_saved; }
    // A copy would write the saved frame data back a second time from its own destructor, perhaps
    // over a later camera's frusta.
    CameraFrame(const CameraFrame&) = delete;
    CameraFrame& operator=(const CameraFrame&) = delete;

    // The full angle from the left to the right edge, in radians (pi / 3); each edge lies 30
    // degrees off the view axis.
    static constexpr float kSixty = 1.04719758f;

private:
    FrameData m_saved;
};

// Uses the default seam without the car fixture, so no recorder or stubbed sphere test is in the
// way. The depth reported is that of the sphere's nearest point, measured from the near plane:
// centre depth less near distance less radius. It goes below 0 for a sphere across that plane,
// which still counts as visible.
TEST(CarVisibility, TheRenderersSphereTestGivesTheDepthAndTheClip)
{
    const CameraFrame camera(MAv3(0, 0, 0));
    const float zNear = getZNear();
    // The screen's right edge at depth 50 is at x = 50 tan 30 = 28.87; the clipping frustum is
    // eight times as wide, so a sphere across the screen's edge is drawn without clipping.
    struct Case {
        const char* what;
        // Measured square to the right edge's plane, the centre at x = 29 lies 29 cos 30 - 50 sin
        // 30 = 0.1 outside, less than the radius of 2, so the sphere still shows. At x = 40 it
        // lies 9.6 outside and is culled.
        MAv3 centre;
        float radius;
        bool visible, clip;
        float closestZ; // the nearest depth past the near plane, when visible
    } cases[] = {
        {"ahead", MAv3(0, 0, 50), 2, true, false, 50 - zNear - 2},
        {"across the screen's edge", MAv3(29, 0, 50), 2, true, false, 50 - zNear - 2},
        {"beyond the screen's edge", MAv3(40, 0, 50), 2, false, false, 0},
        {"behind", MAv3(0, 0, -50), 2, false, false, 0},
        {"across the near plane", MAv3(0, 0, 1), 2, true, true, 1 - zNear - 2},
        {"far and big", MAv3(0, 0, 300), 10, true, false, 300 - zNear - 10},
    };
    const CarRenderSeam seam = CarRenderDefault();
    for (const Case& c : cases) {
        float z = -1234.0f;
        // Both outputs start out wrong, the clip flag as the opposite of what is expected, so a
        // result that was never written fails the checks.
        bool clip = !c.clip;
        EXPECT_EQ(seam.IsSphereVisible(c.centre, c.radius, &z, &clip), c.visible) << c.what;
        if (!c.visible)
            continue;
        EXPECT_EQ(clip, c.clip) << c.what;
        EXPECT_NEAR(z, c.closestZ, 1e-3f) << c.what;
    }
}

// Through the renderer's own sphere test (the default drawing seam), a mission car far from the
// camera draws coarser and lays a blob where a near one casts its shape.
TEST_F(CarShadows, AMissionCarsDepthComesFromTheCamera)
{
    Ground();
    van::Vehicle v = ShadowCar();
    v.root.panel.lods = 3;
    const VEHICLE* s_npc = EmbedMissionCar(v);
    ASSERT_NE(s_npc, nullptr);
    Disc(van::Write(v));
    HOBJECT h = nullptr;
    Car* npc = Make(kMissionCar1, MAv3(0, 1, 0), 0, &h);
    ASSERT_NE(npc, nullptr);
    ASSERT_EQ(npc->numCarLods, 3);
    // Only the sphere test goes back to the renderer's own; the shadow hooks still record.
    CarRender().IsSphereVisible = CarRenderDefault().IsSphereVisible;
    const float radius = s_npc->boundingSphere[3];
    const auto* g = hw::ToHost<VEHICLE_PANEL>(s_npc->parts->data)->model.get();
    struct Case {
        // The nearest depth is back less the radius less the near distance, so the three cases
        // come out a little under 10, 24 and 60. The first two stay below the limit of 30 and cast
        // the shape, and the third gets the blob.
        float back; // the camera's distance behind the car's sphere
        int bodyLod;
        bool projected, blob;
    } cases[] = {
        {radius + 10, 0, true, false},
        {radius + 24, 1, true, false},
        {radius + 60, 2, false, true},
    };
    u32 frame = 1;
    for (const Case& c : cases) {
        // The sphere's offset is added unrotated, which holds because the car is made with heading
        // 0 and stands along the world's axes.
        const MAv3 centre = GetObjectPosition(h) + MAv3(s_npc->boundingSphere[0], s_npc->boundingSphere[1], s_npc->boundingSphere[2]);
        const CameraFrame camera(centre - MAv3(0, 0, c.back));
        Calls().clear();
        kvtest::Queued().clear();
        DrawFrames(h, frame, frame + 1);
        ++frame;
        EXPECT_NEAR(npc->instance.closestZ, c.back - getZNear() - radius, 1e-3f) << c.back;
        EXPECT_FALSE(npc->instance.clip) << c.back;
        // Turns the queued models back into a detail level by finding them among the root panel's
        // own models. It stays -1, and fails, if no level of the body was drawn.
        int lod = -1;
        for (const CarRenderInstance& q : kvtest::Queued())
            for (u32 l = 0; l < g->numRendererModels; ++l)
                if (q.model == g->model[l].get())
                    lod = static_cast<int>(l);
        EXPECT_EQ(lod, c.bodyLod) << c.back;
        bool body = false;
        for (const ShadowCall& k : Calls())
            body = body || (!k.make && (k.volume == npc->shadowVolumes[0] || k.volume == npc->shadowVolumes[1]));
        EXPECT_EQ(body, c.projected) << c.back;
        EXPECT_EQ(gSfxCarShadow->IsDrawn(npc->shadowIndex), c.blob) << c.back;
    }
    g_pSystem->DeleteObject(h);
    m_cars.clear();
    CMission::GetInstance()->Unload();
}

// A detached panel has a body of its own, and its shadow follows that body's motion rather than
// the car's. The panel also stops casting at 30, although this is the player's car, whose own
// shape has no such limit.
TEST_F(CarShadows, ALoosePanelCastsItsOwnShadowNearByRebuiltWhileItFlies)
{
    Ground();
    van::Vehicle v = ShadowCar();
    van::Panel door;
    door.halfExtents = {0.05f, 0.35f, 0.5f};
    door.offset = {0.9f, 0.5f, 0.1f};
    door.flags = 0x2;
    door.collision = true;
    door.shadow = true;
    v.root.children.push_back(van::PanelPart(door, 1));
    Disc(van::Write(v));
    HOBJECT h = nullptr;
    Car* car = Make(0, MAv3(0, 1, 0), 0, &h);
    ASSERT_NE(car, nullptr);
    Panel* panel = car->m_pDoor;
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->shadowVolumes[0], nullptr);
    MAm4 identity = MAm4::CreateIdentity();
    // The detach has to come first: the velocity below is set on the panel's own body, which is
    // checked for here.
    panel->Detach(*car, identity, 0);
    ASSERT_NE(panel->body, nullptr);
    MAv3 falling(0.0f, -1.0f, 0.5f);
    phObjectVelocitySet(panel->body, &falling);

    static float s_z = 10.0f;
    CarRender().IsSphereVisible = [](const MAv3&, float, float* z, bool* clip) {
        *z = s_z;
        *clip = false;
        return true;
    };
    struct Case {
        float closestZ;
        int frames;
        // The car's counter runs on from case to case. The first 20 frames use up its three
        // rebuilds, and all 28 frames together stay within one cycle of 63, so the later cases
        // expect none.
        int panelRebuilds, panelQueues, carRebuilds;
    } cases[] = {
        // The car at rest rebuilds on its counter's first three frames; the tumbling door on
        // every one.
        {10.0f, 20, 20, 20, 3},
        {29.9f, 4, 4, 4, 0},
        {30.0f, 4, 0, 0, 0},
    };
    u32 frame = 1;
    for (const Case& c : cases) {
        s_z = c.closestZ;
        Calls().clear();
        DrawFrames(h, frame, frame + static_cast<u32>(c.frames));
        frame += static_cast<u32>(c.frames);
        int rebuilds = 0, queues = 0, carRebuilds = 0;
        for (const ShadowCall& k : For(panel->shadowVolumes))
            (k.make ? rebuilds : queues) += 1;
        for (const ShadowCall& k : For(car->shadowVolumes))
            carRebuilds += k.make;
        EXPECT_EQ(rebuilds, c.panelRebuilds) << c.closestZ;
        EXPECT_EQ(queues, c.panelQueues) << c.closestZ;
        EXPECT_EQ(carRebuilds, c.carRebuilds) << c.closestZ;
    }
}

// Calls RenderFakeShadow directly with a made-up matrix, so neither the car's real place nor its
// distance from the camera plays a part. The hidden cases come after shown ones, so the routine
// has to switch off a slot that was being drawn.
TEST_F(CarShadows, TheBlobStaysAFiniteQuadOnTheGroundHoweverTheCarLies)
{
    Ground();
    const van::Vehicle v = ShadowCar();
    Disc(van::Write(v));
    Car* car = Make(0, MAv3(0, 1, 0));
    ASSERT_NE(car, nullptr);
    const float nan = std::nanf("");
    // The same area is expected for each pose: the blob is the box's own length and width laid
    // flat, not the outline the tilted car would throw. The half sizes give the 4, and the growth
    // by 1.5 counts once for each side.
    const float area = 4.0f * v.body[0] * v.body[2] * 1.5f * 1.5f;
    struct Case {
        const char* what;
        // A quaternion takes half the angle, so 0.785398 (45 degrees) makes a quarter turn.
        MAq turn;
        float height; // of the car's origin
        bool shown;
    } cases[] = {
        {"upright", MAq(0, 0, 0, 1), 1.0f, true},
        {"turned a quarter", MAq(0, std::sin(0.785398f), 0, std::cos(0.785398f)), 1.0f, true},
        {"nose down", MAq(std::sin(0.785398f), 0, 0, std::cos(0.785398f)), 1.0f, true},
        {"on its side", MAq(0, 0, std::sin(0.785398f), std::cos(0.785398f)), 1.0f, true},
        {"more than the search above the ground", MAq(0, 0, 0, 1), 10.5f, false},
        {"at a place that is not a number", MAq(0, 0, 0, 1), nan, false},
    };
    for (const Case& c : cases) {
        car->RenderFakeShadow(MAm4(c.turn, MAv3(2.0f, c.height, -1.0f)));
        const std::array<MAv3, 4> q = Corners(car->shadowIndex);
        EXPECT_EQ(gSfxCarShadow->IsDrawn(car->shadowIndex), c.shown) << c.what;
        if (!c.shown)
            continue;
        for (const MAv3& k : q) {
            EXPECT_TRUE(std::isfinite(k[0]) && std::isfinite(k[2])) << c.what;
            EXPECT_NEAR(k[1], 0.06f, 1e-4f) << c.what;
        }
        // The corners run back left, back right, front left, front right, so 0 to 3 and 1 to 2 are
        // the diagonals. Half the length of their cross product is the area whichever way the quad
        // is turned: for a 2 by 4 rectangle, |2 * 4 - 4 * (-2)| / 2 = 8.
        const MAv3 d1 = q[3] - q[0], d2 = q[2] - q[1];
        EXPECT_NEAR(d1.cross(d2).length() * 0.5f, area, 1e-2f) << c.what;
        const MAv3 mid = (q[0] + q[3]) * 0.5f;
        EXPECT_NEAR(mid[0], 2.0f, 1e-3f) << c.what << ": the model keeps millimetres";
        EXPECT_NEAR(mid[2], -1.0f, 1e-3f) << c.what << ": the model keeps millimetres";
    }
}

TEST_F(CarShadows, TheSampleCarCarriesBodyAndWheelShadowModels)
{
    // Loads the vehicle data alone, with no car made from it, so the test has to free it itself at
    // the end.
    VEHICLE* v = kvtest::LoadVan(van::Write(van::SampleCar()));
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->shadow.get(), nullptr);
    const std::vector<VEHICLE_WHEEL*> wheels = kvtest::Wheels(v);
    ASSERT_EQ(wheels.size(), 4u);
    for (VEHICLE_WHEEL* w : wheels)
        EXPECT_NE(w->shadow.get(), nullptr);
    vehicleFree(v);
}

// Compares the heap's byte and block totals before a car is made and after it is deleted, so a
// volume left behind by the body, a wheel or a panel shows up as a difference.
TEST_F(CarShadows, BodyWheelAndPanelVolumesAreMadeAtSetUpAndFreedWithTheCar)
{
    van::Vehicle v = ShadowCar();
    van::Panel trim;
    trim.halfExtents = {0.3f, 0.1f, 0.3f};
    trim.offset = {0, 0.9f, -0.5f};
    trim.shadow = true;
    v.root.children.push_back(van::PanelPart(trim));
    Disc(van::Write(v));

    // A first car fills whatever the game keeps once made (the vehicle's cache, pools).
    HOBJECT h = nullptr;
    ASSERT_NE(Make(0, MAv3(0, 5, 0), 0, &h), nullptr);
    g_pSystem->DeleteObject(h);
    m_cars.clear();

    // Taken once the first car is gone; taken any earlier, whatever that car left cached would
    // look like a leak of the second.
    const unsigned used = totalUsed;
    const int blocks = numUsedBlocks;
    Car* car = Make(0, MAv3(0, 5, 0), 0, &h);
    ASSERT_NE(car, nullptr);
    // Pairs of distinct volumes: [0] panels, [1] wheels.
    int pairs[2] = {0, 0};
    // The callback captures nothing, so the two counts travel through the char pointer argument
    // and are cast back inside.
    car->GetParts()->Traverse(
        [](Part* p, char* d) {
            const bool wheel = p->Type() == VPART_WHEEL, panel = p->Type() == VPART_PANEL || p->Type() == VPART_PANEL24;
            ModifiableModel* const* volumes = wheel   ? static_cast<Wheel*>(p)->shadowVolumes
                                              : panel ? static_cast<Panel*>(p)->shadowVolumes
                                                      : nullptr;
            // Equal pointers do not count as a pair, because the odd and even frames each need a
            // volume of their own. The bool then serves as the index: false adds to the panels,
            // true to the wheels.
            if (volumes && volumes[0] && volumes[1] && volumes[0] != volumes[1])
                ++reinterpret_cast<int*>(d)[wheel];
        },
        reinterpret_cast<char*>(pairs));
    EXPECT_EQ(pairs[0], 2) << "the root panel and the trim";
    EXPECT_EQ(pairs[1], 4);
    EXPECT_NE(car->shadowVolumes[0], nullptr);
    EXPECT_NE(car->shadowVolumes[1], nullptr);
    // Shows that these totals do include what a car allocates; without it, the equality at the end
    // could hold for heap counters that never move.
    EXPECT_GT(totalUsed, used);

    // A wheel knocked off keeps its volumes until the car goes.
    MAm4 identity = MAm4::CreateIdentity();
    // The detached wheel goes through the same delete as the rest of the car, and the totals below
    // must still match exactly.
    car->GetWheel(0)->Detach(*car, identity, 0);
    g_pSystem->DeleteObject(h);
    m_cars.clear();
    EXPECT_EQ(totalUsed, used);
    EXPECT_EQ(numUsedBlocks, blocks);
}

} // namespace
