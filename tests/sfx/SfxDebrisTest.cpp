// The car debris pool: its three shapes written into each kind's model, the pieces a smash, a
// spin or an explosion throws (count, spray, kinds from the shared tag cursor, scales and spin
// steps from the spawn counter, the ring reusing the oldest), and their flight (gravity, the
// bounce on the terrain, rest, the tumble), with and without ground under them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Level/TerrainGrid.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/ModifiableModel.h"
#include "RendererRig.h"
#include "SfxPixels.h"
#include "SfxTestSet.h"
#include "Sfx/SfxDebris.h"
#include "Sfx/SfxRand.h"
#include "grid/GridWriter.h"
#include "tsc/CarDebrisSet.h"

namespace {

using kvtest::kBackground;
using kvtest::kFov;

class SfxDebrisTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::StartRendererOnGs(kBackground);
        SfxSeedRand(1);
        CSfxDebris::currentDebrisTag = 0;
        std::string error;
        m_set = kvtest::LoadTestSet(tsc::CarDebrisSet(), error);
        ASSERT_NE(m_set, nullptr) << error;
        for (u32 i = 0; i < CSFXDEBRIS_PAINT_LAST; ++i) m_materials.DebrisMaterial[i] = i + 1;
        m_materials.DebrisMaterial[CSFXDEBRIS_FRAGMENT_BIG] = m_materials.DebrisMaterial[CSFXDEBRIS_FRAGMENT_SMALL] = 0;
        m_debris = new CSfxDebris(m_set, &m_materials);
        ASSERT_NE(m_debris, nullptr);
    }
    void TearDown() override {
        delete m_debris;
        defaultBackgroundColour_g = 0;
    }

    // A grid section on the game heap, resolved.
    TCworldGrid* Grid(const std::vector<uint8_t>& bytes) {
        char* p = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
        std::memcpy(p, bytes.data(), bytes.size());
        TCworldGrid* grid = nullptr;
        EXPECT_EQ(tcGridResolve(p, &grid), 0);
        return grid;
    }
    int Flying() const {
        int n = 0;
        for (const tCSfxDebrisInstance& p : m_debris->m_DebrisInstance) n += p.life > 0;
        return n;
    }
    static MAv3 At(const tCSfxDebrisInstance& p) { return MAv3(p.matrix[3][0], p.matrix[3][1], p.matrix[3][2]); }

    SCompiledTsdHeader* m_set = nullptr;
    tCSfxDebrisMaterials m_materials{};
    CSfxDebris* m_debris = nullptr;
};

// Kinds 0-12 are paint squares, 13 the thin sliver, 14 the small square, each in its material;
// positions biased by 32768 in the z = 0 plane, the first two vertices flagged so that no
// triangle ends there. The bytes the console read as the normal (+z) are this renderer's vertex
// colour, which multiplies the texture: they are neutral (128), so a piece shows its picture.
TEST_F(SfxDebrisTest, EachKindsModelHoldsItsShapeInItsMaterial) {
    struct Vertex {
        u16 x, y, s, t;
        u8 adc;
    };
    const std::vector<Vertex> quad = {
        {23768, 23768, 0, 0, 128}, {41768, 23768, 4096, 0, 128}, {23768, 41768, 0, 4096, 0}, {41768, 41768, 4096, 4096, 0}};
    const std::vector<Vertex> small = {
        {28768, 28768, 0, 0, 128}, {36768, 28768, 4096, 0, 128}, {28768, 36768, 0, 4096, 0}, {36768, 36768, 4096, 4096, 0}};
    const std::vector<Vertex> thin = {{1, 27768, 0, 0, 128}, {65535, 32768, 4096, 0, 128}, {1, 37768, 4096, 4096, 0}};
    for (int kind = 0; kind < CSFXDEBRIS_FRAGMENT_LAST; ++kind) {
        SCOPED_TRACE(kind);
        const std::vector<Vertex>& shape = kind < 13 ? quad : kind == 13 ? thin : small;
        const CSfxDebrisBase* base = m_debris->m_DebrisBase[kind];
        ASSERT_NE(base->m_pRendererModel, nullptr);
        EXPECT_EQ(base->m_pRendererModel->buffer[0].material.get(), materialFromTsc(m_set, kind < 13 ? kind + 1 : 0));
        const GeometryBatch* b = base->m_pModifiableModel->buffer_m[0]->geometry_m->batch_m[0];
        ASSERT_EQ(b->numEntries(), shape.size());
        const u32 k = b->softMaxEntries();
        const u32 p4 = (6 * k + 3) & ~3u;
        for (size_t i = 0; i < shape.size(); ++i) {
            u16 pos[3], st[2];
            std::memcpy(pos, b->batch_m + 40 + 6 * i, sizeof pos);
            std::memcpy(st, b->batch_m + 68 + p4 + 4 * k + 4 * i, sizeof st);
            const unsigned char* n = b->batch_m + 44 + p4 + 4 * i;
            EXPECT_EQ(pos[0], shape[i].x) << i;
            EXPECT_EQ(pos[1], shape[i].y) << i;
            EXPECT_EQ(pos[2], 32768) << i;
            EXPECT_EQ(st[0], shape[i].s) << i;
            EXPECT_EQ(st[1], shape[i].t) << i;
            EXPECT_EQ(n[0], 128);
            EXPECT_EQ(n[1], 128);
            EXPECT_EQ(n[2], 128);
            EXPECT_EQ(n[3], shape[i].adc) << i;
        }
    }
}

TEST_F(SfxDebrisTest, ASmashThrowsFortyTwoPiecesPerUnitOfForcePlusSix) {
    const MAv3 at(1, 2, 3), v(0, 0, 0);
    const struct {
        float force;
        int pieces;
    } cases[] = {{1.0f, 48}, {0.5f, 27}, {0.01f, 6}, {0.0f, 6}};
    for (const auto& c : cases) {
        m_debris->Reset();
        EXPECT_EQ(m_debris->Smash(&at, &v, c.force, &gSfxCarDebrisCode[0]), c.pieces) << c.force;
        EXPECT_EQ(Flying(), c.pieces) << c.force;
    }
    // A count of 0 or below makes nothing and answers the count.
    m_debris->Reset();
    EXPECT_EQ(m_debris->Explode(&at, &v, 0, &gSfxCarDebrisCode[0]), 0);
    EXPECT_EQ(m_debris->Explode(&at, &v, -3, &gSfxCarDebrisCode[0]), -3);
    EXPECT_EQ(Flying(), 0);
    EXPECT_EQ(m_debris->Spin(&at, &v, &gSfxCarDebrisCode[0]), 1);
    EXPECT_EQ(Flying(), 1);
}

// Each piece draws its turn (x, y, z) and then, when sprayed, its spray (x, y, z); its velocity
// is (v + spray) x 5 x speed, a shed piece's its own velocity x 0.5.
TEST_F(SfxDebrisTest, PiecesFlyWithTheVelocityAndTheSprayInTheOrderOfDraws) {
    const MAv3 at(4, 5, 6), v(0.2f, -0.1f, 0.3f);
    SfxSeedRand(42);
    m_debris->Smash(&at, &v, 0.5f, &gSfxCarDebrisCode[7]);
    SfxSeedRand(42);
    for (int k = 0; k < 27; ++k) {
        const tCSfxDebrisInstance& p = m_debris->m_DebrisInstance[k];
        MAm4 turn;
        const float ax = (SfxRand() & 0xfff) * 0.08788767f, ay = (SfxRand() & 0xfff) * 0.08788767f,
                    az = (SfxRand() & 0xfff) * 0.08788767f;
        CSfxDebris::SetSpinMatrix(&turn, ax, ay, az);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(p.matrix[r][c], turn[r][c]) << k;
        EXPECT_TRUE(At(p).approxEqual(at, 0.0f));
        EXPECT_EQ(p.matrix[3][3], 1.0f);
        const float rx = (SfxRand() & 0xfff) * 0.0004151404f, ry = (SfxRand() & 0xfff) * 0.0002197802f,
                    rz = (SfxRand() & 0xfff) * 0.0004151404f;
        const float s = 0.5f * 0.014f * 5.0f;
        EXPECT_TRUE(p.velocity.approxEqual(MAv3((0.2f - 0.85f + rx) * s, (-0.1f + 0.7f + ry) * s, (0.3f - 0.85f + rz) * s), 1e-6f))
            << k;
    }
    m_debris->Spin(&at, &v, &gSfxCarDebrisCode[7]);
    EXPECT_TRUE(m_debris->m_DebrisInstance[27].velocity.approxEqual(v * 0.5f, 1e-7f));
}

// The tag cursor is one for all calls and codes; scales and spin steps follow the spawn counter,
// which Reset does not clear; the 301st piece takes slot 0 whether or not it still flies.
TEST_F(SfxDebrisTest, KindsScalesAndSpinStepsCycleAndTheRingReusesTheOldest) {
    const MAv3 at(0, 10, 0), v(0, 0, 0);
    const tCSfxDebrisCode three = {3, {13, 14, 5}}, four = {4, {13, 14, 1, 7}};
    m_debris->Explode(&at, &v, 4, &three);
    m_debris->Explode(&at, &v, 4, &four); // the cursor is at 1: tags 1, 2, 3, then 0
    const u8 kinds[8] = {13, 14, 5, 13, 14, 1, 7, 13};
    const float scales[4] = {1.8f, 0.65f, 1.0f, 1.4f};
    for (int k = 0; k < 8; ++k) {
        const tCSfxDebrisInstance& p = m_debris->m_DebrisInstance[k];
        EXPECT_EQ(p.debrisType, kinds[k]) << k;
        EXPECT_EQ(p.scale, scales[k % 4]) << k;
        EXPECT_EQ(p.spinIndex, k % 6) << k;
        EXPECT_EQ(p.life, 2);
    }
    m_debris->Reset();
    EXPECT_EQ(Flying(), 0);
    m_debris->Explode(&at, &v, 1, &three);
    EXPECT_EQ(m_debris->m_DebrisInstance[0].spinIndex, 8 % 6) << "the counter survives Reset";
    EXPECT_EQ(m_debris->m_DebrisInstance[0].scale, scales[0]);

    m_debris->Reset();
    m_debris->Explode(&at, &v, CSfxDebris::NUM_PIECES, &three);
    EXPECT_EQ(Flying(), CSfxDebris::NUM_PIECES);
    const MAv3 elsewhere(7, 8, 9);
    m_debris->Explode(&elsewhere, &v, 1, &three);
    EXPECT_EQ(Flying(), CSfxDebris::NUM_PIECES);
    EXPECT_TRUE(At(m_debris->m_DebrisInstance[0]).approxEqual(elsewhere, 0.0f));
    EXPECT_TRUE(At(m_debris->m_DebrisInstance[1]).approxEqual(at, 0.0f));
}

// Over flat ground at y = 0 (resting height 0.04): a piece landing at -0.0175 or faster bounces
// at the resting height with its fall reversed and x 0.55; slower, it is gone; in the air it
// gains 0.003 of fall per update. Without a grid, or over a face standing on its edge, there is
// no ground and it falls on.
TEST_F(SfxDebrisTest, PiecesFallBounceAndComeToRestOnTheTerrain) {
    std::vector<kvgrid::Triangle> upright;
    kvgrid::Quad(upright, -8, -8, 8, 8, 0, 0, 0, 0, 3);
    for (kvgrid::Triangle& t : upright) t.plane = std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f};
    kvgrid::Layout layout;
    layout.originX = layout.originZ = -8.0f;
    layout.cellSize = 16.0f;
    TCworldGrid* flat = Grid(kvgrid::FlatSquare(16.0f));
    TCworldGrid* edge = Grid(kvgrid::Write(upright, layout));
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(edge, nullptr);
    const struct {
        const char* what;
        TCworldGrid* grid;
        float y, vy;
        int life;
        float yAfter, vyAfter;
    } cases[] = {
        {"in the air", flat, 1.0f, -0.01f, 2, 0.99f, -0.013f},
        {"bounces", flat, 0.05f, -0.0175f, 2, 0.04f, 0.0175f * 0.55f},
        {"bounces hard", flat, 0.05f, -0.5f, 2, 0.04f, 0.5f * 0.55f},
        {"comes to rest", flat, 0.05f, -0.0174f, -1, 0.05f, -0.0174f},
        {"rests rising below ground", flat, -1.0f, 0.2f, -1, -1.0f, 0.2f},
        {"no grid", nullptr, -5.0f, -0.5f, 2, -5.5f, -0.503f},
        {"off the grid", flat, -5.0f, -0.5f, 2, -5.5f, -0.503f},
        {"upright face", edge, -5.0f, -0.5f, 2, -5.5f, -0.503f},
    };
    const tCSfxDebrisCode code = {1, {14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_debris->Reset();
        m_debris->Initialise(c.grid);
        const float x = std::strcmp(c.what, "off the grid") == 0 ? 100.0f : 1.0f;
        const MAv3 at(x, c.y, 2.0f), v(0, 0, 0);
        m_debris->Spin(&at, &v, &code);
        tCSfxDebrisInstance& p = m_debris->m_DebrisInstance[0];
        p.velocity = MAv3(0.1f, c.vy, -0.2f);
        const MAm4 before = p.matrix;
        m_debris->Update();
        EXPECT_EQ(p.life, c.life);
        EXPECT_NEAR(p.velocity[1], c.vyAfter, 1e-6f);
        EXPECT_NEAR(p.matrix[3][1], c.yAfter, 1e-5f);
        if (c.life < 0) {
            EXPECT_EQ(std::memcmp(&p.matrix, &before, sizeof before), 0) << "neither moved nor turned";
            continue;
        }
        EXPECT_NEAR(p.matrix[3][0], x + 0.1f, 1e-6f);
        EXPECT_NEAR(p.matrix[3][2], 1.8f, 1e-6f);
        // The tumble: each new row is the spin step's row times the old rows.
        const MAm4& s = m_debris->GetSpinMatrix(p.spinIndex);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                const float e = s[r][0] * before[0][col] + s[r][1] * before[1][col] + s[r][2] * before[2][col];
                EXPECT_NEAR(p.matrix[r][col], e, 1e-6f);
            }
    }
    m_debris->Release();
    EXPECT_EQ(m_debris->GetHeightOfGround(1.0f, 1.0f), -999999.0f);
}

// A paint square turned to face the camera lands where its corners project, as large as its
// scale makes it, in its picture's colour (lit by an ambient light of 1 and no sun, which leaves
// a vertex colour as it is); only flying pieces are drawn. The lower half of the frame is looked
// at (the half the frame's end does not shrink).
TEST_F(SfxDebrisTest, AFlyingPieceIsDrawnWhereItsCornersProjectInItsPaint) {
    for (const u8 kind : {CSFXDEBRIS_PAINT_RED, CSFXDEBRIS_PAINT_BLUE, CSFXDEBRIS_PAINT_WHITE}) {
        SCOPED_TRACE(static_cast<int>(kind));
        m_debris->Reset();
        const MAv3 at(0.0f, -0.2f, 1.0f), v(0, 0, 0);
        const tCSfxDebrisCode code = {1, {kind}};
        m_debris->Spin(&at, &v, &code);
        m_debris->Spin(&at, &v, &code);
        m_debris->m_DebrisInstance[1].life = -1;
        tCSfxDebrisInstance& p = m_debris->m_DebrisInstance[0];
        // Turned half a turn about y: the face's normal (+z in the model) points back at the camera.
        p.matrix[0] = MAv4(-1, 0, 0, 0);
        p.matrix[1] = MAv4(0, 1, 0, 0);
        p.matrix[2] = MAv4(0, 0, -1, 0);
        const MAm4 identity = MAm4::CreateIdentity();
        clearFrameBuffer();
        startFrame_renderer();
        setPerFrameData_renderer(kFov, &identity, MAv4(1.0f, 1.0f, 1.0f, 0.0f), MAv4(0.0f, 0.0f, 0.0f, 0.0f),
                                 MAv4(0.0f, 1.0f, 0.0f, 0.0f));
        const s32 queued = addedInstances;
        m_debris->Render();
        EXPECT_EQ(addedInstances - queued, 1);
        const std::vector<uint32_t> frame = kvtest::SendFrameAndRead();
        // 0.09 across at scale 1.8.
        const float side = 0.09f * p.scale;
        const kvtest::ScreenRect r = kvtest::ProjectedSprite(kFov, 0.0f, -0.2f, 1.0f, side, side);
        int inside = 0, insideCount = 0, outside = 0;
        for (int y = 256; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const bool bg = frame[512 * y + x] == kBackground;
                if (x >= r.x0 + 1 && x < r.x1 - 1 && y >= r.y0 + 1 && y < r.y1 - 1) {
                    ++insideCount;
                    inside += !bg;
                } else if (x < r.x0 - 1 || x >= r.x1 + 1 || y < r.y0 - 1 || y >= r.y1 + 1) {
                    outside += !bg;
                }
            }
        EXPECT_EQ(inside, insideCount) << "the square is filled";
        EXPECT_EQ(outside, 0) << "nothing else is drawn";
        // Its middle is the paint's colour (material kind + 1 of the set).
        const uint32_t mid = frame[512 * static_cast<int>((r.y0 + r.y1) / 2) + 256];
        const auto paint = tsc::CarDebrisColour(kind + 1u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<int>(mid >> (8 * k) & 0xFF), paint[size_t(k)], 2) << "channel " << k << " of " << std::hex << mid;
    }
}

} // namespace
