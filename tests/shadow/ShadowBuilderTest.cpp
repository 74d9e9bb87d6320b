/*
 * Tests the path from a shadow model's bytes to a finished shadow volume. Writer output or a
 * hand-made model is copied into the game heap and relocated by resolvePointers, which also
 * refuses damaged data. makeShadow then turns silhouette edges into quads and polys into caps,
 * packs them into the batches of a volume made beforehand, and returns how many batches it used
 * together with the scale and translate needed to unpack them. The tests unpack the vertices again
 * and compare them with the geometry. A last group checks the register values derived from the
 * ambient light.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"
#include "shadow/ShadowWriter.h"

namespace {

using namespace kvtools::shadow;

class ShadowBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        hw::ResetMainMemory();
        HeapInit();
        renderer_m().numDynamicShadows = 0;
        instance.instanceToWorld = MAm4::CreateIdentity();
        instance.scale = MAv4(1, 1, 1, 0);
    }
    // The cache and the blocks go back to the heap here because the next SetUp resets main memory
    // and starts a new heap.
    void TearDown() override {
        freeShadowCache();
        for (void* p : blocks) HeapFree(p);
    }
    std::vector<void*> blocks;

    // A copy in the game heap, relocated; null when refused.
    ShadowModel* Load(const std::vector<uint8_t>& bytes) {
        // An empty input still gets a one-byte block, so resolvePointers sees a real address with
        // size 0. The block is recorded before relocation, so a refused model is released as well.
        void* p = HeapAllocate(static_cast<unsigned>(bytes.size() ? bytes.size() : 1), 16);
        blocks.push_back(p);
        if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
        auto* m = static_cast<ShadowModel*>(p);
        return resolvePointers(m, static_cast<unsigned>(bytes.size())) ? m : nullptr;
    }
    ShadowInstanceData instance;
};

// One unpacked vertex: position in world units, normal with its bias removed (32767 stands for 1),
// and the flag, which is 0x80 where the vertex must not complete a triangle.
struct Vertex {
    float p[3];
    int n[3];
    u16 flag;
};

// Undoes the packing: stored = 32768 + translate + p / scale. For the cube below, y = 1 is stored
// as about 64768 and y = -400 as about 768, so the box is centred on 32768. The fourth normal half
// is the flag and carries no bias.
Vertex Read(const ShadowGps2Batch* b, u32 i, const MAv4& scale, const MAv4& translate) {
    Vertex v;
    u16 q[3], n[4];
    std::memcpy(q, b->position(i), 6);
    std::memcpy(n, b->normal(i), 8);
    for (int k = 0; k < 3; ++k) {
        v.p[k] = (static_cast<float>(q[k]) - 32768.0f - translate.m_Vector[k]) * scale.m_Vector[k];
        v.n[k] = static_cast<int>(n[k]) - 32768;
    }
    v.flag = n[3];
    return v;
}

// The cast is unchecked: it relies on the volume holding shadow-format batches, and i must be
// below the batch count the volume was created with.
ShadowGps2Batch* Batch(ModifiableModel* v, u32 i) {
    return static_cast<ShadowGps2Batch*>(v->buffer_m[0]->geometry_m->batch_m[i]);
}

TEST_F(ShadowBuilderTest, TheWriterTablesRelocate) {
    struct Case { const char* name; Mesh mesh; int version; int positions, normals, edges, polys; };
    // The counts follow from closed triangle meshes: a cube has 12 triangles, so 12 normals and 12
    // x 3 / 2 = 18 shared edges. Version 0 carries no poly table, hence 0 polys with the other
    // counts unchanged.
    const Case cases[] = {
        {"cube v1", Box({0, 0, 0}, {1, 1, 1}), 1, 8, 12, 18, 12},
        {"cube v0", Box({0, 0, 0}, {1, 1, 1}), 0, 8, 12, 18, 0},
        {"wedge", Wedge({0, 0, 0}, {1, 1, 1}), 1, 6, 8, 12, 8},
        {"car", CarBody(), 1, 16, 24, 36, 24},
    };
    for (const Case& c : cases) {
        ShadowModel* m = Load(WriteShadowModel(c.mesh, c.version));
        ASSERT_NE(m, nullptr) << c.name << ": " << shadowLastError();
        EXPECT_EQ(m->numPositionTableEntries, c.positions) << c.name;
        EXPECT_EQ(m->numNormalTableEntries, c.normals) << c.name;
        EXPECT_EQ(getShadowModelEdgeCount(m), c.edges) << c.name;
        EXPECT_EQ(m->numPolyTableEntries, c.polys) << c.name;
        // The modulo keeps the index inside small tables: the wedge has 6 positions, so entry 1 is
        // compared, while the others use entry 7.
        EXPECT_EQ(shadowPositions(m)[7 % c.positions].x, c.mesh.positions[7 % c.positions][0]);
        // Every face normal points away from the mesh's centre.
        float centre[3] = {0, 0, 0};
        for (auto& p : c.mesh.positions)
            for (int k = 0; k < 3; ++k) centre[k] += p[k] / static_cast<float>(c.mesh.positions.size());
        // Normals are stored in triangle order, so index t serves both tables.
        for (size_t t = 0; t < c.mesh.triangles.size() && c.version == 1; ++t) {
            const Vector3_32& n = shadowNormals(m)[t];
            const auto& a = c.mesh.positions[c.mesh.triangles[t][0]];
            float d = n.x * (a[0] - centre[0]) + n.y * (a[1] - centre[1]) + n.z * (a[2] - centre[2]);
            // The test against the mean position is certain only for convex shapes; in a concave
            // one a face can point towards the centre, so the car is left out.
            if (std::string(c.name) != "car") {
                EXPECT_GT(d, 0.0f) << c.name << " face " << t;
            }
        }
    }
}

TEST_F(ShadowBuilderTest, ShadowFilesRelocateTheirModel) {
    std::vector<uint8_t> bytes = WriteShadowFile(Box({0, 0, 0}, {1, 1, 1}), 1, "crate");
    auto* f = static_cast<ShadowFile*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    std::memcpy(f, bytes.data(), bytes.size());
    ASSERT_TRUE(resolvePointers(f, static_cast<unsigned>(bytes.size()))) << shadowLastError();
    EXPECT_STREQ(f->objectName, "crate");
    // The model field is an address in emulated memory and has to go through ToHost before it is
    // used as a pointer.
    EXPECT_EQ(hw::ToHost<ShadowModel>(f->model)->numEdgeTableEntries, 18);
}

TEST_F(ShadowBuilderTest, BadModelsAreRefused) {
    const Mesh box = Box({0, 0, 0}, {1, 1, 1});
    // Each kind of damage is paired with a piece of the message expected for it, so a model
    // refused for another reason fails the test.
    const std::pair<Damage, const char*> cases[] = {
        {Damage::EdgePositionOutOfRange, "does not exist"}, {Damage::EdgeNormalOutOfRange, "does not exist"},
        {Damage::PolyPositionOutOfRange, "does not exist"}, {Damage::TableOutside, "outside"},
        {Damage::BadVersion, "version"}, {Damage::Version0WithPolys, "poly words"},
        {Damage::NegativeCount, "negative"}, {Damage::TableOverHeader, "overlaps the model's header"},
    };
    for (const auto& [damage, reason] : cases) {
        EXPECT_EQ(Load(WriteBrokenShadowModel(box, damage)), nullptr) << reason;
        EXPECT_NE(std::string(shadowLastError()).find(reason), std::string::npos) << shadowLastError();
    }
    // Every truncation of a good model and of a good file is refused, never read past.
    std::vector<uint8_t> good = WriteShadowModel(box, 1);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))), nullptr) << n;
    std::vector<uint8_t> file = WriteShadowFile(box, 1, "crate");
    for (size_t n = 0; n < file.size(); n += 3) {
        // The block has 16 bytes to spare, so even n = 0 has valid storage, but resolvePointers is
        // told only n.
        auto* f = static_cast<ShadowFile*>(HeapAllocate(static_cast<unsigned>(n + 16), 16));
        blocks.push_back(f);
        if (n) std::memcpy(f, file.data(), n);
        EXPECT_FALSE(resolvePointers(f, static_cast<unsigned>(n))) << n;
    }
}

// A unit cube under a light straight down: four silhouette edges (top against the sides) and
// the top as the near cap, the bottom as the far cap; the sides (d = 0) add nothing.
TEST_F(ShadowBuilderTest, ACubeUnderAVerticalLight) {
    ShadowModel* m = Load(WriteShadowModel(Box({0, 0, 0}, {1, 1, 1}), 1));
    ASSERT_NE(m, nullptr);
    const MAv4 light(0, -1, 0, 0);
    EXPECT_EQ(batchesRequired(m, &instance, light), 2); // 16 + every poly's 3 x 12 = 52 vertices
    ModifiableModel* v = createShadowVolumeModel(2);
    ASSERT_NE(v, nullptr);
    // Cleared again after the calls above, so the 1 expected below comes from makeShadow alone.
    renderer_m().numDynamicShadows = 0;
    MAv4 scale, translate;
    ASSERT_EQ(makeShadow(v, m, &instance, light, &scale, &translate), 1);
    EXPECT_EQ(renderer_m().numDynamicShadows, 1);
    ShadowGps2Batch* b = Batch(v, 0);
    ASSERT_EQ(b->numEntries(), 16u + 12u);
    // The box of the positions and their extrusion by 400: y from -400 to 1.
    EXPECT_FLOAT_EQ(scale.m_Vector[1], 401.0f / 64000.0f);
    EXPECT_FLOAT_EQ(translate.m_Vector[1], -32000.0f * (1.0f - 400.0f) / 401.0f);
    // The silhouette edges' winding flags, in edge order.
    std::vector<bool> reversed;
    // Repeats the silhouette rule, with d = light . normal = -normal.y here. Top against side
    // gives -1 and 0: the product is 0 and one value is negative, so the edge counts. Bottom
    // against side gives 1 and 0, with no negative value, and the diagonal across the top gives 1
    // as product; neither counts.
    for (int i = 0; i < m->numEdgeTableEntries; ++i) {
        const ShadowModel::Edge& e = shadowEdges(m)[i];
        float d1 = -shadowNormals(m)[e.normal1].y, d2 = -shadowNormals(m)[e.normal2].y;
        if (d1 * d2 <= 0 && (d1 < 0 || d2 < 0)) reversed.push_back(e.flags & 1);
    }
    ASSERT_EQ(reversed.size(), 4u);
    for (u32 e = 0; e < 4; ++e) {
        // Each quad is a four-vertex strip: the first two vertices only start it, the third and
        // fourth each complete a triangle. The order is edge end, its extrusion, other end, its
        // extrusion.
        const u16 flags[4] = {0x80, 0x80, 0, 0};
        Vertex q[4];
        for (u32 k = 0; k < 4; ++k) {
            q[k] = Read(b, 4 * e + k, scale, translate);
            EXPECT_EQ(q[k].flag, flags[k]);
        }
        // Silhouette ends on the top (y = 1), their extrusions on the ground at y = -7.
        EXPECT_NEAR(q[0].p[1], 1.0f, scale.m_Vector[1]);
        EXPECT_NEAR(q[1].p[1], -7.0f, scale.m_Vector[1]);
        EXPECT_NEAR(q[1].p[0], q[0].p[0], 0.01f);
        EXPECT_NEAR(q[3].p[2], q[2].p[2], 0.01f);
        // The side normal is horizontal; it points away from the box unless the edge's winding
        // flag says its quad faces the other way.
        EXPECT_EQ(q[0].n[1], 0);
        // The quad's middle is taken relative to the cube's centre at 0.5, so a positive product
        // with the normal means outward. Quads come out in edge-table order, which is why
        // reversed[e] belongs to quad e.
        float cx = (q[0].p[0] + q[2].p[0]) * 0.5f - 0.5f, cz = (q[0].p[2] + q[2].p[2]) * 0.5f - 0.5f;
        float out = cx * static_cast<float>(q[0].n[0]) + cz * static_cast<float>(q[0].n[2]);
        EXPECT_EQ(out > 0.0f, !reversed[e]) << e;
        // The cube's sides lie along the axes, so one horizontal component has the full length and
        // the other is 0.
        EXPECT_EQ(std::abs(q[0].n[0]) + std::abs(q[0].n[2]), 32767);
    }
    int nearCaps = 0, farCaps = 0;
    // The 12 vertices after the quads are the caps as separate triangles, two on top and two on
    // the ground. Only the third vertex of each has flag 0 and so draws.
    for (u32 i = 16; i < 28; ++i) {
        Vertex q = Read(b, i, scale, translate);
        EXPECT_EQ(q.flag, (i - 16) % 3 == 2 ? 0 : 0x80);
        if (std::fabs(q.p[1] - 1.0f) < 0.01f) {
            ++nearCaps;
            EXPECT_EQ(q.n[1], 32767);
        }
        if (std::fabs(q.p[1] + 7.0f) < 0.01f) {
            ++farCaps;
            EXPECT_EQ(q.n[1], -32767);
        }
    }
    EXPECT_EQ(nearCaps, 6);
    EXPECT_EQ(farCaps, 6);
    // The batch after the last one used draws nothing.
    EXPECT_EQ(Batch(v, 1)->numEntries(), 1u);
    EXPECT_EQ(Read(Batch(v, 1), 0, scale, translate).flag, 0x80);
    deleteShadowVolumeModel(v);
}

// A hand-made model: n edges between an up face and a side face (all silhouettes), no polys.
std::vector<uint8_t> Fan(u32 edges, float high) {
    // The layout is a 32-byte header, two positions at 32, two normals at 56, then 10 bytes an
    // edge from 80. The zero fill supplies position 0 at the origin and every header field not set
    // below.
    std::vector<uint8_t> b(32 + 24 + 24 + 10 * edges + 2, 0);
    auto put32 = [&](size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); };
    auto putf = [&](size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
    b[0] = 2;
    b[2] = 0; // version 0
    put32(4, 32);
    put32(8, 2);
    put32(12, 56);
    put32(16, edges);
    put32(20, 80);
    putf(32 + 12 + 4, high); // position 1 at (0, high, 0)
    putf(56 + 4, 1.0f);      // normal 0 up
    putf(56 + 12, 1.0f);     // normal 1 along x
    for (u32 i = 0; i < edges; ++i) {
        // All edges join the same two positions and lie between the same two normals. Under a
        // light straight down those give -1 and 0, which makes every edge a silhouette.
        u16 e[5] = {0, 1, 0, 1, 0};
        std::memcpy(b.data() + 80 + 10 * i, e, 10);
    }
    return b;
}

TEST_F(ShadowBuilderTest, TenSilhouettesFillABatchAndTheEleventhStartsTheNext) {
    const MAv4 light(0, -1, 0, 0);
    struct Case { u32 edges; int required; std::vector<u32> counts; };
    // A batch holds 42 vertices and a silhouette takes 4, so ten fill 40 and the two places left
    // stay unused: a quad is not split between batches. 21 edges therefore give 40, 40 and 4. No
    // edges still use one batch, with 0 entries.
    const Case cases[] = {{10, 1, {40}}, {11, 2, {40, 4}}, {21, 3, {40, 40, 4}}, {0, 1, {0}}};
    for (const Case& c : cases) {
        ShadowModel* m = Load(Fan(c.edges, 1.0f));
        ASSERT_NE(m, nullptr) << shadowLastError();
        EXPECT_EQ(batchesRequired(m, &instance, light), c.required) << c.edges;
        // One batch more than required leaves room for the closing batch checked below.
        ModifiableModel* v = createShadowVolumeModel(static_cast<unsigned>(c.required) + 1);
        MAv4 scale, translate;
        EXPECT_EQ(makeShadow(v, m, &instance, light, &scale, &translate), static_cast<int>(c.counts.size()));
        for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(Batch(v, static_cast<u32>(i))->numEntries(), c.counts[i]);
        EXPECT_EQ(Batch(v, static_cast<u32>(c.counts.size()))->numEntries(), 1u);
        deleteShadowVolumeModel(v);
    }
}

TEST_F(ShadowBuilderTest, ExtrusionStopsAt400) {
    // Position 0 at the origin, position 1 500 above it; the ground is 7 below the origin.
    ShadowModel* m = Load(Fan(1, 500.0f));
    ModifiableModel* v = createShadowVolumeModel(1);
    MAv4 scale, translate;
    makeShadow(v, m, &instance, MAv4(0, -1, 0, 0), &scale, &translate);
    // Vertex 1 is position 0 extruded and reaches the ground. Vertex 3 is position 1 extruded: it
    // would need 507 to get there, but stops after 400, at 500 - 400 = 100.
    EXPECT_NEAR(Read(Batch(v, 0), 1, scale, translate).p[1], -7.0f, 0.05f);
    EXPECT_NEAR(Read(Batch(v, 0), 3, scale, translate).p[1], 100.0f, 0.05f);
    deleteShadowVolumeModel(v);
}

TEST_F(ShadowBuilderTest, AVolumeTooSmallIsCutShortAndAnUpwardLightBuildsNothing) {
    ShadowModel* m = Load(Fan(30, 1.0f));
    MAv4 scale, translate;
    ModifiableModel* v = createShadowVolumeModel(1);
    // 30 silhouettes need three batches; with only one, the first ten quads are kept and the rest
    // are dropped without failing.
    EXPECT_EQ(makeShadow(v, m, &instance, MAv4(0, -1, 0, 0), &scale, &translate), 1);
    EXPECT_EQ(Batch(v, 0)->numEntries(), 40u);
    // A level light (y = 0) is treated like a rising one. The volume still holds the 40 entries
    // from above, so the count of 1 shows that the first batch was overwritten with the vertex
    // that draws nothing.
    for (const MAv4& up : {MAv4(0, 0, 1, 0), MAv4(0.2f, 1, 0, 0)}) {
        EXPECT_EQ(makeShadow(v, m, &instance, up, &scale, &translate), 0);
        EXPECT_EQ(Batch(v, 0)->numEntries(), 1u);
        EXPECT_EQ(Read(Batch(v, 0), 0, scale, translate).flag, 0x80);
        EXPECT_TRUE(std::isfinite(scale.m_Vector[0]) && std::isfinite(translate.m_Vector[1]));
    }
    deleteShadowVolumeModel(v);
}

TEST_F(ShadowBuilderTest, AFlatCasterKeepsAFiniteQuantisation) {
    // Every position at x = 0 and a light with L.x = 0: zero extent in x.
    ShadowModel* m = Load(Fan(1, 1.0f));
    ModifiableModel* v = createShadowVolumeModel(1);
    MAv4 scale, translate;
    makeShadow(v, m, &instance, MAv4(0, -1, 0, 0), &scale, &translate);
    // With no extent in an axis, dividing by it would give 0 / 0 for the translation, so the
    // builder has to keep a non-zero size there. The same holds for z in this model.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(scale.m_Vector[k])) << k;
        EXPECT_TRUE(std::isfinite(translate.m_Vector[k])) << k;
    }
    EXPECT_NEAR(Read(Batch(v, 0), 0, scale, translate).p[0], 0.0f, 1e-3f);
    deleteShadowVolumeModel(v);
}

TEST_F(ShadowBuilderTest, TheBoundingSphereTakesInSevenTimesTheLight) {
    ShadowModel* m = Load(WriteShadowModel(Box({0, 0, 0}, {1, 1, 1}), 1));
    instance.instanceToWorld.m_Matrix.col[3] = MAv4(10, 20, 30, 1);
    // The placed cube spans y 20 to 21 and, moved by 7 x light, reaches down to 13. The box of
    // both is 1 x 8 x 1 with its centre at y = 17, and the radius is half its diagonal, sqrt(1 +
    // 64 + 1) / 2. The extrusion limit of 400 plays no part here.
    MAv4 s = getShadowBoundingSphere(m, &instance, MAv4(0, -1, 0, 0));
    EXPECT_FLOAT_EQ(s.m_Vector[0], 10.5f);
    EXPECT_FLOAT_EQ(s.m_Vector[1], 20.0f - 3.0f);
    EXPECT_FLOAT_EQ(s.m_Vector[2], 30.5f);
    EXPECT_FLOAT_EQ(s.m_Vector[3], 0.5f * std::sqrt(66.0f));
}

TEST_F(ShadowBuilderTest, TheInstanceScaleAndPlacementMoveTheVolume) {
    ShadowModel* m = Load(WriteShadowModel(Box({0, 0, 0}, {1, 1, 1}), 1));
    instance.scale = MAv4(2, 3, 4, 0);
    instance.instanceToWorld.m_Matrix.col[3] = MAv4(100, 50, -20, 1);
    const MAv4 light(0.3f, -0.8f, 0.2f, 0);
    int required = batchesRequired(m, &instance, light);
    ModifiableModel* v = createShadowVolumeModel(static_cast<unsigned>(required));
    MAv4 scale, translate;
    int used = makeShadow(v, m, &instance, light, &scale, &translate);
    // The estimate counts every poly as a cap, so it may exceed what is used but must not fall
    // below it.
    EXPECT_GE(required, used);
    EXPECT_GE(used, 1);
    // Every unextruded vertex lies on the scaled, placed box.
    for (int bi = 0; bi < used; ++bi)
        for (u32 i = 0; i < Batch(v, bi)->numEntries(); ++i) {
            Vertex q = Read(Batch(v, bi), i, scale, translate);
            // The scaled box spans x 100 to 102, y 50 to 53 and z -20 to -16. The 0.1 margins
            // absorb the quantisation error, so a corner at y = 50 is not mistaken for an extruded
            // one.
            if (q.p[1] < 49.9f) continue; // extruded
            EXPECT_GE(q.p[0], 99.9f);
            EXPECT_LE(q.p[0], 102.1f);
            EXPECT_LE(q.p[1], 53.1f);
            EXPECT_GE(q.p[2], -20.1f);
            EXPECT_LE(q.p[2], -15.9f);
        }
    deleteShadowVolumeModel(v);
}

} // namespace

namespace {

TEST(ShadowAmbientTest, TheStencilAlphaFollowsTheBrightestAmbientChannel) {
    struct Case { MAv4 ambient; u32 a; };
    // The value is the largest channel x 128, cut to an integer and then to an even number. The
    // largest channel is y, then x, then z in the last case, so each of them has to be looked at;
    // 1.0 gives the top value, 128.
    const Case cases[] = {{MAv4(0.3f, 0.5f, 0.2f, 0), 64}, {MAv4(0.7f, 0.1f, 0.1f, 0), 88}, // 89.6 -> 89 -> 88
                          {MAv4(0, 0, 0, 0), 0}, {MAv4(0.99f, 0.2f, 1.0f, 0), 128}};
    for (const Case& c : cases) {
        setShadowAmbient(c.ambient);
        EXPECT_EQ(shadowAmbientAlpha(), c.a);
        EXPECT_EQ(shadowAmbientTexa() & 0xFF, c.a);
        EXPECT_EQ(shadowAmbientTexa() >> 15 & 1, 1u);
        const u64 test = shadowAmbientTest();
        EXPECT_EQ(test & 1, 1u);            // alpha test on
        EXPECT_EQ(test >> 1 & 7, 6u);       // GREATER
        // Because a is even, the half is exact: 88 gives a reference of 44, which an alpha of 88
        // passes and an alpha of 0 fails.
        EXPECT_EQ(test >> 4 & 0xFF, c.a / 2);
        EXPECT_EQ(test >> 12 & 3, 3u);      // failing pixels write colour only
        EXPECT_EQ(test >> 16 & 7, 1u | 1u << 1); // depth test on, ALWAYS
    }
}

} // namespace
