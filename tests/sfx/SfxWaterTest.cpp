// The water of a level written by the level writer: the generated wave grid in place of the
// high-detail top model (its coordinate, texture and strip tables), the waves at a known phase
// with row 20 and column 10 repeating row 0 and column 0, the texture scroll and its wrap, the
// middle-detail shimmer and its counters (only as far as the counters reach in longer batches),
// a level without the high-detail top model, the release giving the level model its own header
// and the middle-detail models their colours back (also after a second initialise and when the
// level goes), and the waves drawn on the GS. The light a normal's vertical byte n gives is
// (n - 128) / 127 of the water's own colour, which this renderer keeps where the normal was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Level/Level.h"
#include "Level/LodTree.h"
#include "Renderer/ModifiableModel.h"
#include "Renderer/Renderer.h"
#include "SfxDiscFixture.h"
#include "Sfx/SfxDriver.h"
#include "SfxPixels.h"
#include "SfxTestSet.h"
#include "Sfx/SfxExplosion.h"
#include "Sfx/SfxFires.h"
#include "Sfx/SfxRand.h"
#include "Sfx/SfxSmokeTrails.h"
#include "Sfx/SfxSun.h"
#include "Sfx/SfxWater.h"
#include "backend/Png.h"
#include "tsc/SfxSet.h"
#include "hw/clock.h"
#include "level/LevelWriter.h"

namespace {

using kvtest::FlatRenderer;
using kvtest::Rgb;
using kvtest::RgbOf;
using W = CSfxWater;

constexpr u8 kTopColour[3] = {40, 80, 200}, kBottomColour[3] = {30, 60, 150};

// A colour as lit by a normal of vertical byte n.
std::array<int, 3> LitBy(const u8* colour, int n) {
    std::array<int, 3> c{};
    for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(static_cast<float>(colour[k]) * static_cast<float>(n - 128) / 127.0f);
    return c;
}
bool Is(const Vector3_8& v, const std::array<int, 3>& c) { return v.x == c[0] && v.y == c[1] && v.z == c[2]; }

// A 40 x 40 square on y = y0 split into n x n quads, as level description faces.
std::string Square(int colour, float y0, int n) {
    std::ostringstream o;
    const float step = 40.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const float x0 = -20 + step * i, x1 = x0 + step, z0 = -20 + step * k, z1 = z0 + step;
            o << "face " << colour << ' ' << x0 << ' ' << y0 << ' ' << z0 << ' ' << x0 << ' ' << y0 << ' ' << z1 << ' '
              << x1 << ' ' << y0 << ' ' << z1 << ' ' << x1 << ' ' << y0 << ' ' << z0 << '\n';
        }
    return o.str();
}

// Models 0 and 1: the high-detail top and bottom (one quad each); 2 and 3 the middle-detail top
// and bottom, 4 x 4 quads each: 96 vertices in batches of 42, 42 and 12.
std::string WaterLevel(int topHi) {
    std::ostringstream o;
    o << "colour 0 40 80 200\ncolour 1 30 60 150\n";
    o << "model 0 0 0 30 1\n" << Square(0, 0, 1);
    o << "model 0 0 0 30 1\n" << Square(1, -1, 1);
    o << "model 0 0 0 30 1\n" << Square(0, 0, 4);
    o << "model 0 0 0 30 1\n" << Square(1, -1, 4);
    o << "node - 0 0 0 1 0\n";
    o << "water " << topHi << " 2 1 3\n"; // top A, top B, bottom A, bottom B
    return o.str();
}

// The stored grid of the generated surface: x of column c and z of row r.
constexpr std::array<u16, 11> kGridX = {65535, 58981, 52428, 45874, 39321, 32767, 26214, 19660, 13107, 6553, 0};
constexpr std::array<u16, 21> kGridZ = {0,     3276,  6553,  9830,  13107, 16383, 19660, 22937, 26214, 29490, 32767,
                                        36044, 39321, 42597, 45874, 49151, 52428, 55704, 58981, 62258, 65535};

class SfxWaterTest : public kvtest::SfxDiscTest {
protected:
    void SetUp() override {
        SfxDiscTest::SetUp();
        InitSfx();
        ASSERT_NE(gSfxWater, nullptr);
    }
    void TearDown() override {
        level.DestroyLevel();
        SfxDiscTest::TearDown();
    }

    void Load(int topHi = 0) {
        WriteArchive({{"levels\\Water.lvl", kvlevel::Write(kvlevel::Parse(WaterLevel(topHi)))}});
        ASSERT_TRUE(level.OpenLevel("Water.lvl"));
        for (int polls = 0; !level.OnUpdateRead() && polls < 100000; ++polls) hw::Idle();
        ASSERT_TRUE(level.AssertValid());
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(Model(i), nullptr);
            std::memcpy(original[i], Model(i), sizeof original[i]);
        }
    }
    RendererModel* Model(int i) const { return level.GetModel(i)->rendererModel(); }
    bool HeaderIsOriginal(int i) const { return std::memcmp(Model(i), original[i], sizeof original[i]) == 0; }

    // The grid point (column, row) vertex i of the generated surface stands for.
    static std::pair<u32, u32> PointOf(u32 i) {
        const u32 r = i / W::kBatchEntries, e = i % W::kBatchEntries, c = e / 4, k = e % 4;
        return {c + k / 2, r + k % 2};
    }

    CLevel level;
    unsigned char original[4][W::kSavedHeaderBytes];
};

TEST_F(SfxWaterTest, TheLevelModelDrawsTheGeneratedGridWithItsOwnScaleAndMaterial) {
    Load();
    W& water = *gSfxWater;
    EXPECT_EQ(water.m_iWaterTopHiLodModelNumber, 0);
    EXPECT_EQ(water.m_iWaterBottomHiLodModelNumber, 1);
    EXPECT_EQ(water.m_iWaterTopMidLodModelNumber, 2);
    EXPECT_EQ(water.m_iWaterBottomMidLodModelNumber, 3);
    const RendererModel before = *Model(0);
    water.Initialise(&level);
    ASSERT_NE(water.m_pModifiableModel, nullptr);
    ASSERT_NE(water.m_pWaterBottomMidLodModifiableModel, nullptr);

    const RendererModel* top = Model(0);
    EXPECT_EQ(top->buffer[0].geometry.get(), water.m_pRendererModel->buffer[0].geometry.get());
    EXPECT_EQ(top->buffer[0].material.get(), before.buffer[0].material.get());
    EXPECT_EQ(top->numBuffers, 1);
    for (float s : {top->scale.x, top->scale.y, top->scale.z}) EXPECT_EQ(s, before.scale.x);
    EXPECT_EQ(top->scale.w, 0.0f);
    EXPECT_TRUE(HeaderIsOriginal(1) && HeaderIsOriginal(2) && HeaderIsOriginal(3));

    const ModifiableGeometry* g = water.m_pModifiableModel->buffer_m[0]->geometry_m;
    ASSERT_EQ(g->numBatches_m, W::kRows);
    for (u32 r = 0; r < W::kRows; ++r) EXPECT_EQ(g->batch_m[r]->numEntries(), 40u) << r;
    // Each quad is its own strip: two corners start it, two close its triangles.
    for (u32 i = 0; i < W::kVertices; ++i) {
        if (i % W::kBatchEntries >= W::kUsedEntries) continue;
        const auto [c, r] = PointOf(i);
        const Vector3_16 p = W::GetPosition(water.m_pModifiableModel, i);
        const Vector3_8 n = W::GetNormal(water.m_pModifiableModel, i);
        const Vector2_16 st = W::GetSt(water.m_pModifiableModel, i);
        const u32 k = i % W::kBatchEntries % 4;
        ASSERT_TRUE(p.x == kGridX[c] && p.y == 32768 && p.z == kGridZ[r]) << i;
        ASSERT_TRUE(Is(n, LitBy(kTopColour, 255))) << i;
        ASSERT_EQ(W::GetAdc(water.m_pModifiableModel, i), k < 2 ? 128 : 0) << i;
        ASSERT_TRUE(st.s == (k < 2 ? 0 : 4096) && st.t == (k % 2 ? 4096 : 0)) << i;
    }
}

// Every column at phase 0: row i stands at 200 cos(i) above rest, row 20 and column 10 repeat row
// 0 and column 0, every vertex of a point has the point's height, and the normal's vertical byte
// follows the height ((h - 32768) / 16 - 31: 237 at the crest of row 0).
TEST_F(SfxWaterTest, WavesAtPhaseZeroTileAndTheirNormalsFollowTheHeights) {
    Load();
    W& water = *gSfxWater;
    water.Initialise(&level);
    for (float& k : water.m_fWaterTopHiLodCounter) k = 0.0f;
    water.Update();

    std::map<std::pair<u32, u32>, u16> height;
    for (u32 i = 0; i < W::kVertices; ++i) {
        if (i % W::kBatchEntries >= W::kUsedEntries) continue;
        const auto point = PointOf(i);
        const u16 h = W::GetPosition(water.m_pModifiableModel, i).y;
        const auto [it, fresh] = height.emplace(point, h);
        ASSERT_EQ(it->second, h) << "vertex " << i << " disagrees with another vertex of its point";
        const int n = static_cast<u8>((h - 32768) / 16 - 31);
        ASSERT_TRUE(Is(W::GetNormal(water.m_pModifiableModel, i), LitBy(kTopColour, n))) << i;
    }
    ASSERT_EQ(height.size(), 11u * 21u);
    auto at = [&height](u32 c, u32 r) { return height[std::make_pair(c, r)]; };
    EXPECT_EQ(at(0, 0), 32968);
    EXPECT_EQ(W::WaveNormalY(32968), 237); // (200 / 16 truncated = 12) - 31 = -19
    EXPECT_TRUE(Is(W::GetNormal(water.m_pModifiableModel, 0), LitBy(kTopColour, 237)));
    for (u32 c = 0; c <= 10; ++c)
        for (u32 r = 0; r <= 20; ++r) {
            const u32 row = r % 20;
            const u16 expect = static_cast<u16>(static_cast<int>(200.0f * std::cos(static_cast<float>(row)) + 32768.0f));
            EXPECT_EQ(at(c, r), expect) << "column " << c << " row " << r;
        }
    for (float k : water.m_fWaterTopHiLodCounter) {
        EXPECT_GE(k, 0.02f);
        EXPECT_LE(k, 0.06f);
    }
}

// s and t each move on 8 a frame; reaching 4096 gives 0 and reaching 8192 gives 4096, so that
// 512 frames bring the texture back where it started.
TEST_F(SfxWaterTest, TheTextureScrollsAndWrapsKeepingEachQuadOneTextureWide) {
    Load();
    W& water = *gSfxWater;
    water.Initialise(&level);
    const std::array<std::pair<u16, u16>, 4> cases = {{{0, 8}, {4088, 0}, {4096, 4104}, {8184, 4096}}};
    for (u32 j = 0; j < cases.size(); ++j) W::SetSt(water.m_pModifiableModel, j, {cases[j].first, cases[j].first});
    water.Update();
    for (u32 j = 0; j < cases.size(); ++j) {
        const Vector2_16 st = W::GetSt(water.m_pModifiableModel, j);
        EXPECT_TRUE(st.s == cases[j].second && st.t == cases[j].second) << cases[j].first << " gave " << st.s << ", " << st.t;
    }
    // The slots past the used 40 are not touched.
    W::SetSt(water.m_pModifiableModel, 40, {4088, 4088});
    water.Update();
    EXPECT_EQ(W::GetSt(water.m_pModifiableModel, 40).s, 4088);

    water.Initialise(&level);
    for (int f = 0; f < 512; ++f) water.Update();
    for (u32 i = 0; i < W::kVertices; ++i) {
        if (i % W::kBatchEntries >= W::kUsedEntries) continue;
        const u32 k = i % W::kBatchEntries % 4;
        const Vector2_16 st = W::GetSt(water.m_pModifiableModel, i);
        ASSERT_TRUE(st.s == (k < 2 ? 0 : 4096) && st.t == (k % 2 ? 4096 : 0)) << i;
    }
}

// The middle-detail normals' vertical byte becomes trunc(12.5 cos k) - 31 with k the counter of
// the entry, which moves on 0.02 per batch; entries beyond the 16 (top) and 40 (bottom) counters
// keep the level's colours, and positions never change. Batches: 42, 42 and 12 vertices.
TEST_F(SfxWaterTest, MiddleDetailNormalsShimmerAsFarAsTheirCountersReach) {
    Load();
    W& water = *gSfxWater;
    water.Initialise(&level);
    struct Case {
        ModifiableModel* model;
        float* counters;
        u32 numCounters;
        u8 levelColour[3];
    };
    const std::array<Case, 2> cases = {{{water.m_pWaterTopMidLodModifiableModel, water.m_fWaterTopMidLodCounter, 16, {40, 80, 200}},
                                        {water.m_pWaterBottomMidLodModifiableModel, water.m_fWaterBottomMidLodCounter, 40, {30, 60, 150}}}};
    for (const Case& c : cases) {
        ASSERT_NE(c.model, nullptr);
        for (u32 e = 0; e < c.numCounters; ++e) c.counters[e] = 0.5f * static_cast<float>(e);
    }
    std::vector<Vector3_16> positions;
    for (u32 i = 0; i < 96; ++i) positions.push_back(W::GetPosition(cases[0].model, i));
    water.Update();

    for (const Case& c : cases) {
        for (u32 i = 0; i < 96; ++i) {
            const u32 b = i / 42, e = i % 42;
            const Vector3_8 n = W::GetNormal(c.model, i);
            if (e < c.numCounters) {
                const float k = 0.5f * static_cast<float>(e) + 0.02f * static_cast<float>(b);
                const int y = static_cast<u8>(static_cast<int>(12.5f * std::cos(k)) - 31);
                ASSERT_TRUE(Is(n, LitBy(c.levelColour, y))) << c.numCounters << " vertex " << i;
            } else {
                ASSERT_TRUE(n.x == c.levelColour[0] && n.y == c.levelColour[1] && n.z == c.levelColour[2])
                    << c.numCounters << " vertex " << i;
            }
        }
        // Entries 0-11 are in all three batches, 12 and above only in the two full ones.
        for (u32 e = 0; e < c.numCounters; ++e)
            EXPECT_NEAR(c.counters[e], 0.5f * static_cast<float>(e) + (e < 12 ? 0.06f : 0.04f), 1e-5f) << e;
    }
    for (u32 i = 0; i < 96; ++i) {
        const Vector3_16 p = W::GetPosition(cases[0].model, i);
        ASSERT_TRUE(p.x == positions[i].x && p.y == positions[i].y && p.z == positions[i].z) << i;
    }
}

TEST_F(SfxWaterTest, ALevelWithoutTheHighTopModelGetsNoGridButStillShimmers) {
    Load(-1);
    W& water = *gSfxWater;
    EXPECT_EQ(water.m_iWaterTopHiLodModelNumber, -1);
    water.Initialise(&level);
    EXPECT_EQ(water.m_pRendererModel, nullptr);
    EXPECT_EQ(water.m_pModifiableModel, nullptr);
    EXPECT_EQ(water.m_pWaterTopHiLodModifiableModel, nullptr);
    water.m_fWaterTopMidLodCounter[0] = 0.0f;
    water.Update();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(HeaderIsOriginal(i)) << i;
    EXPECT_TRUE(Is(W::GetNormal(water.m_pWaterTopMidLodModifiableModel, 0), LitBy(kTopColour, 237)));
}

// The release gives the level model its own header back, byte for byte, and the middle-detail
// models their colours: after one initialise, after two in a row (the second must not save the
// generated header or the shimmering colours), and when the level goes while the water is set
// up. A release with nothing set up changes nothing.
TEST_F(SfxWaterTest, ReleaseGivesTheLevelModelsTheirOwnHeaderAndColoursBack) {
    Load();
    W& water = *gSfxWater;
    water.Release();
    EXPECT_TRUE(HeaderIsOriginal(0));
    auto midColoursAreTheLevels = [this] {
        ModifiableModel* mid = newModifiableModel(Model(2));
        bool same = true;
        for (u32 i = 0; i < 96; ++i) same = same && Is(W::GetNormal(mid, i), {kTopColour[0], kTopColour[1], kTopColour[2]});
        delete mid;
        return same;
    };
    for (int initialisations : {1, 2}) {
        for (int i = 0; i < initialisations; ++i) {
            water.Initialise(&level);
            water.Update();
        }
        EXPECT_FALSE(HeaderIsOriginal(0));
        EXPECT_FALSE(midColoursAreTheLevels());
        water.Release();
        EXPECT_TRUE(HeaderIsOriginal(0)) << initialisations;
        EXPECT_TRUE(midColoursAreTheLevels()) << initialisations;
        EXPECT_EQ(water.m_pRendererModel, nullptr);
        EXPECT_EQ(water.m_pWaterTopMidLodModifiableModel, nullptr);
    }
    water.Initialise(&level);
    level.DestroyLevel();
    EXPECT_EQ(water.m_pWaterTopHiLodModifiableModel, nullptr);
    EXPECT_EQ(water.m_pModifiableModel, nullptr);
    water.Update(); // nothing left to write to
}

// The level's model, now drawing the generated surface, stood up 60 units in front of the camera
// (model x to the world's x, model z up, model y towards the camera): the surface covers the
// square its grid corners project to, every vertex drawn in the water's colour lit by its
// normal byte, which follows that vertex's wave height.
TEST_F(SfxWaterTest, TheWavesDrawWhereTheGridProjectsInTheirNormalsColours) {
    Load();
    W& water = *gSfxWater;
    water.Initialise(&level);
    for (u32 c = 0; c < W::kColumns; ++c) water.m_fWaterTopHiLodCounter[c] = 0.3f * static_cast<float>(c);
    water.Update();

    constexpr float kDepth = 60.0f;
    const MAm4 standUp(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, kDepth, 1);
    const MAv4 unit(1.0f, 1.0f, 1.0f, 0.0f);
    FlatRenderer renderer;
    renderer.SetFieldOfView(60.0f);
    renderer.EnableLighting(1);
    renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
    clearFrameBuffer();
    startFrame_renderer();
    renderer.StartOfFrame();
    const NormalInstanceData data{&standUp, &unit, 0.0f, 1};
    addNormalInstance_renderer(Model(0), &data);
    const std::vector<uint32_t> frame = kvtest::SendFrameAndRead();

    const float s = Model(0)->scale.x;
    const float S = 256.0f / std::tan(1.04719758f / 2.0f), SY = S * 4.0f / 3.0f;
    auto screen = [&](const Vector3_16& q) {
        const float x = (static_cast<float>(q.x) - 32768.0f) * s, y = (static_cast<float>(q.y) - 32768.0f) * s,
                    z = (static_cast<float>(q.z) - 32768.0f) * s;
        return std::pair<float, float>(256.0f - S * x / (kDepth - y), 256.0f - SY * z / (kDepth - y));
    };
    int checked = 0;
    for (u32 i = 0; i < W::kVertices; ++i) {
        const auto [c, r] = PointOf(i);
        if (i % W::kBatchEntries >= W::kUsedEntries || c == 0 || c == 10 || r == 0 || r == 20) continue;
        const auto [x, y] = screen(W::GetPosition(water.m_pModifiableModel, i));
        if (y < 258.0f) continue; // the lower half is the one the frame's end does not shrink
        const uint32_t got = frame[512 * static_cast<int>(std::lround(y)) + static_cast<int>(std::lround(x))];
        const auto expect = LitBy(kTopColour, W::WaveNormalY(W::GetPosition(water.m_pModifiableModel, i).y));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<int>((got >> (8 * k)) & 0xFF), expect[k], 2) << "column " << c << " row " << r << " part " << k;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // Nothing drawn two pixels beyond the square's edges (the waves move them well under one).
    std::vector<uint32_t> rgba(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) rgba[i] = frame[i] | 0xFF000000u;
    backend::WritePng(::testing::TempDir() + "sfx_water.png", 512, 512, rgba);
    const auto [left, top] = screen({65535, 32768, 65535});
    const auto [right, bottom] = screen({0, 32768, 0});
    int stray = 0;
    for (int y = 256; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const bool outside = x < left - 2 || x > right + 2 || y < top - 2 || y > bottom + 2;
            stray += outside && frame[512 * y + x] != 0;
        }
    EXPECT_EQ(stray, 0);
}

// The other effects in one scene over the water, for a person to look at: a camera at eye
// height looks over the fixture level's water (lying flat ahead, lit by a sun ahead), an
// explosion goes off to the right, a chimney smokes to the left, a line of fire burns in front
// and the sun glares in the sky. The frames are written as sfx_scene_FRAME.png to the test's
// temporary folder. Run twice from the same seed, the scene draws the same frames; and the water
// and the effects move between the frames.
class SunAhead : public CRenderer {
    // A sun ahead of the camera and above the water.
public:
    static constexpr float kDirection[3] = {-0.3f, 0.45f, 1.0f};
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        *d = MAv4(kDirection[0], kDirection[1], kDirection[2], 0.0f);
        *c = MAv4(0.75f, 0.75f, 0.63f, 0.0f);
        *a = MAv4(0.31f, 0.35f, 0.37f, 0.0f);
    }
};

// The scene drawn from one seed, every 20th of 60 updates; the sun last, when asked for.
std::vector<std::vector<uint32_t>> DrawScene(CLevel& level, SCompiledTsdHeader* set, bool withSun) {
    std::vector<std::vector<uint32_t>> frames;
    const MAm4 ahead = MAm4::CreateTranslation(0.0f, -3.0f, 30.0f); // the water from z 10 to 50, 3 below the eye
    const MAv4 unit(1.0f, 1.0f, 1.0f, 0.0f);
    SfxSeedRand(7);
    CSfxWater water;
    water.SetModels(0, 1, 2, 3);
    water.Initialise(&level);
    CSfxExplosion explosion(set);
    explosion.Initialise(nullptr);
    explosion.Reset();
    explosion.Booom(Vector3_32(-7.0f, -3.0f, 32.0f));
    CSfxChimneySmoke chimney(set, Vector3_32(8.0f, -1.0f, 36.0f));
    chimney.StartEmittingFire();
    CSfxFireLine fire(set, Vector3_32(-3.0f, -3.0f, 18.0f), Vector3_32(3.0f, -3.0f, 18.0f));
    fire.StartEmittingFire();
    CSfxSun sun(set);
    SunAhead renderer;
    renderer.SetFieldOfView(60.0f);
    renderer.EnableLighting(1);
    renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
    for (int frame = 1; frame <= 60; ++frame) {
        explosion.Update();
        chimney.Update();
        fire.Update();
        water.Update();
        if (frame % 20 != 0) continue;
        clearFrameBuffer();
        startFrame_renderer();
        renderer.StartOfFrame();
        const NormalInstanceData data{&ahead, &unit, 0.0f, 1};
        addNormalInstance_renderer(level.GetModel(0)->rendererModel(), &data);
        explosion.Render();
        chimney.Render();
        fire.Render();
        if (withSun) sun.Render();
        frames.push_back(kvtest::SendFrameAndRead());
    }
    return frames;
}

TEST_F(SfxWaterTest, TheScriptedSceneDrawsTheSameFramesFromTheSameSeed) {
    Load();
    std::string error;
    SCompiledTsdHeader* set = kvtest::LoadTestSet(tsc::SfxSet(), error);
    ASSERT_NE(set, nullptr) << error;
    const auto first = DrawScene(level, set, true), second = DrawScene(level, set, true);
    ASSERT_EQ(first.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(first[i] == second[i]) << "frame " << 20 * (i + 1);
        if (i > 0) {
            EXPECT_FALSE(first[i] == first[i - 1]) << "frame " << 20 * (i + 1);
        }
        std::vector<uint32_t> rgba(first[i].size());
        for (size_t k = 0; k < rgba.size(); ++k) rgba[k] = first[i][k] | 0xFF000000u;
        backend::WritePng(::testing::TempDir() + "sfx_scene_" + std::to_string(20 * (i + 1)) + ".png", 512, 512, rgba);
    }
}

// The sun of the scene, found by drawing the same seeded scene without it: the light direction
// d puts the sun's point at 1000 (d.x, 0.7 d.y, d.z) ahead of the camera at the origin, which the
// 60-degree view puts at about (389, 70) of the drawn 512 x 512 picture, in the upper half right
// of the centre, so the halo fades to 0.5 (512 - 389) = 61. The frame's end halves the picture
// into its top 256 rows, the ones shown: there the sun is at (389, 35) and the halo's square
// 204.8 x 146.3 pixels. The glare, opaque at its centre, lays its colour at alpha 114 over the
// scene; nothing changes outside the halo's square (nor in the rows below the shown ones, which
// the halo never reaches); and around the glare each pixel moves towards the halo's colour by at
// most 61/128 of the way, the flare's brightest texels close to that.
TEST_F(SfxWaterTest, TheScenesSunGlaresAndItsHaloFadesWhereTheLightPutsIt) {
    Load();
    std::string error;
    SCompiledTsdHeader* set = kvtest::LoadTestSet(tsc::SfxSet(), error);
    ASSERT_NE(set, nullptr) << error;
    const auto lit = DrawScene(level, set, true), plain = DrawScene(level, set, false);
    ASSERT_EQ(lit.size(), plain.size());

    const float* d = SunAhead::kDirection;
    const float px = 1000.0f * d[0], py = 1000.0f * 0.7f * d[1], pz = 1000.0f * d[2];
    const float S = 256.0f / std::tan(1.04719758f / 2.0f);
    const float fX = 256.0f - S * px / pz, fY = 256.0f - S * 4.0f / 3.0f * py / pz;
    ASSERT_TRUE(fX > 256.0f && fX < 512.0f && fY > 0.0f && fY <= 256.0f);
    const int fade = static_cast<int>(0.5f * (512.0f - fX));
    const float shownY = 0.5f * fY; // the sun's row of the shown picture
    const Rgb glare = {238, 123, 60}, halo = {115, 80, 16};
    int glaresSeen = 0;
    for (size_t i = 0; i < lit.size(); ++i) {
        const std::string frame = "frame " + std::to_string(20 * (i + 1));
        // The glare over the open sky (the explosion's cloud may cover it in later frames). A
        // shown pixel mixes two drawn rows, the sun's and one a little off its centre, where the
        // glare's picture is already fainter: most of the way to 114, never beyond.
        const int cx = static_cast<int>(fX), cy = static_cast<int>(shownY);
        if (plain[i][512 * cy + cx] == 0) {
            ++glaresSeen;
            const Rgb got = RgbOf(lit[i][512 * cy + cx]);
            for (int k = 0; k < 3; ++k) {
                const int full = glare[k] * 114 >> 7;
                EXPECT_GE(got[k], full * 85 / 100) << frame << " glare channel " << k;
                EXPECT_LE(got[k], full + 1) << frame << " glare channel " << k;
            }
        }
        // The halo, where the scene without the sun shows open sky: the effects drawn after the
        // sun's bin would blend over it elsewhere.
        int stray = 0, haloPixels = 0, tooStrong = 0, strongest = 0;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const float ax = std::fabs(x + 0.5f - fX), ay = std::fabs(y + 0.5f - shownY);
                const uint32_t a = plain[i][512 * y + x], b = lit[i][512 * y + x];
                if (y >= 256 || ax > 102.4f + 1.5f || ay > 73.15f + 1.5f) {
                    stray += a != b;
                    continue;
                }
                if ((ax < 9.0f && ay < 7.0f) || a != 0 || b == 0) continue; // the glare's square
                ++haloPixels;
                const Rgb to = RgbOf(b);
                for (int k = 0; k < 3; ++k) {
                    // No further than the fade lets the halo's colour go (a shown pixel mixes two
                    // drawn ones: one more for its rounding).
                    if (to[k] > (halo[k] * fade >> 7) + 1) ++tooStrong;
                    if (halo[k] >= 48) strongest = std::max(strongest, to[k] * 128 / halo[k]);
                }
            }
        EXPECT_EQ(stray, 0) << frame;
        EXPECT_GT(haloPixels, 1000) << frame;
        EXPECT_EQ(tooStrong, 0) << frame;
        EXPECT_GE(strongest, fade - 8) << frame;
        EXPECT_LE(strongest, fade + 2) << frame;
    }
    EXPECT_GT(glaresSeen, 0);
}

} // namespace
