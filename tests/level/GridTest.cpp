// The terrain collision grid: answers checked against a brute-force search over the writer's
// triangles, the version rules, the descent's edge cases, and damaged sections refused untouched.
#include "Level/TerrainGrid.h"
#include "System/Heap/Heap.h"
#include "grid/GridWriter.h"
#include "hw/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Section {
    char* p = nullptr;
    size_t n = 0;
    explicit Section(const Bytes& b) : n(b.size())
    {
        static const bool heap = [] { HeapInit(); return true; }();
        (void)heap;
        p = static_cast<char*>(HeapAllocate(static_cast<unsigned>(n), 16));
        std::memcpy(p, b.data(), n);
    }
    ~Section() { HeapFree(p); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    bool Unchanged(const Bytes& b) const { return std::memcmp(p, b.data(), n) == 0; }
};

float Height(const TCface* f, float x, float z)
{
    return -(f->equation[0] * x + f->equation[2] * z + f->equation[3]) / f->equation[1];
}

// A 4 x 4 grid of 4 m top cells from (0, 0): a height field of 2 m quads with a bumpy surface,
// and over its middle a fan of triangles around (8, 8) whose edges cross the cells slantwise.
std::vector<kvgrid::Triangle> Terrain()
{
    std::vector<kvgrid::Triangle> t;
    auto h = [](float x, float z) { return 0.25f * x + 0.5f * std::fabs(z - 6.0f) + ((static_cast<int>(x + z) % 4 == 0) ? 1.0f : 0.0f); };
    for (float x = 0; x < 16; x += 2)
        for (float z = 0; z < 16; z += 2) {
            if (x >= 4 && x < 12 && z >= 4 && z < 12)
                continue; // the fan's square
            kvgrid::Quad(t, x, z, x + 2, z + 2, h(x, z), h(x + 2, z), h(x, z + 2), h(x + 2, z + 2), 1 + static_cast<int>(x) / 4);
        }
    const float ring[][2] = {{4, 4}, {8, 4}, {12, 4}, {12, 8}, {12, 12}, {8, 12}, {4, 12}, {4, 8}};
    for (int i = 0; i < 8; ++i) {
        const float* a = ring[i];
        const float* b = ring[(i + 1) % 8];
        t.push_back({{{{8, 3, 8}, {a[0], h(a[0], a[1]), a[1]}, {b[0], h(b[0], b[1]), b[1]}}}, 20 + i, std::nullopt});
    }
    return t;
}

kvgrid::Layout TerrainLayout(int maxDepth = 2, bool facesFirst = false)
{
    kvgrid::Layout l;
    l.cellSize = 4.0f;
    l.columns = l.rows = 4;
    l.maxDepth = maxDepth;
    l.facesFirst = facesFirst;
    return l;
}

// The grid's answer at (x, z) agrees with the brute force: same height, one of the materials of
// the triangles holding the point; no answer exactly where no triangle holds it.
void ExpectAgrees(TCworldGrid* grid, const std::vector<kvgrid::Triangle>& tris, float x, float z)
{
    const std::vector<kvgrid::Ground> truth = kvgrid::BruteForce(tris, x, z);
    TCface* f = nullptr;
    const int r = tcQueryFace(grid, x, z, &f);
    if (truth.empty()) {
        EXPECT_EQ(r, 1) << x << ", " << z;
        return;
    }
    ASSERT_EQ(r, 0) << x << ", " << z;
    ASSERT_NE(f, nullptr);
    // Strictly inside a triangle there is one answer; on an edge (where the fan meets the quads
    // the ground may step) any triangle holding the point is right.
    bool named = false;
    for (const kvgrid::Ground& g : truth)
        named = named || (g.material == f->matRef && std::fabs(Height(f, x, z) - g.height) < 1e-4f);
    EXPECT_TRUE(named) << x << ", " << z << ": material " << f->matRef << ", height " << Height(f, x, z);
}

TEST(TerrainGrid, FaceQueriesAgreeWithABruteForceSearchOverTheTriangles)
{
    const std::vector<kvgrid::Triangle> tris = Terrain();
    for (int depth : {0, 1, 2, 4})
        for (bool facesFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << (facesFirst ? ", faces first" : ""));
            Section s(kvgrid::Write(tris, TerrainLayout(depth, facesFirst)));
            TCworldGrid* grid = nullptr;
            ASSERT_EQ(tcGridResolve(s.p, &grid), 0);
            ASSERT_NE(grid, nullptr);
            // Cell edges, cell and half-cell midpoints, the fan's spokes and rim, the grid's rim.
            const float special[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 10.0f, 12.0f, 15.0f, 15.999f};
            for (float x : special)
                for (float z : special)
                    ExpectAgrees(grid, tris, x, z);
            for (float d = 4.0f; d <= 12.0f; d += 0.5f) {
                ExpectAgrees(grid, tris, d, d);        // a spoke of the fan
                ExpectAgrees(grid, tris, d, 16.0f - d); // the other diagonal
            }
            std::mt19937 rng(7);
            std::uniform_real_distribution<float> any(-2.0f, 18.0f);
            for (int i = 0; i < 3000; ++i)
                ExpectAgrees(grid, tris, any(rng), any(rng));
        }
}

TEST(TerrainGrid, VersionsAreCheckedBeforeAnythingIsResolved)
{
    struct Case {
        const char* version;
        int result;
        bool resolved;
    } cases[] = {
        {"TC_001.000.001c", 0, true},
        {"TC_001.000.002x", 1, true},
        {"TC_001", 1, true},
        {"TC_002.000.001c", 2, false},
        {"XYZ", 2, false},
    };
    std::vector<kvgrid::Triangle> tris;
    kvgrid::Quad(tris, 0, 0, 4, 4, 0, 0, 0, 0, 5);
    kvgrid::Layout layout;
    layout.cellSize = 4.0f;
    for (const Case& c : cases) {
        Bytes bytes = kvgrid::Write(tris, layout);
        kvgrid::SetVersion(bytes, c.version);
        Section s(bytes);
        TCworldGrid* grid = reinterpret_cast<TCworldGrid*>(1);
        EXPECT_EQ(tcGridResolve(s.p, &grid), c.result) << c.version;
        EXPECT_EQ(grid != nullptr, c.resolved) << c.version;
        if (!c.resolved) {
            EXPECT_TRUE(s.Unchanged(bytes)) << c.version;
        }
    }
    EXPECT_EQ(_tcCheckVersion("TC_001.000.001c"), 0);
}

// One top cell of 4 m from (0, 0), halved across X once: material 1 below local x 0.5 (two
// triangles), material 2 above it (one quad as two triangles of different tilt).
struct HalvedCell {
    std::vector<kvgrid::Triangle> tris;
    Bytes bytes;
    HalvedCell()
    {
        kvgrid::Quad(tris, 0, 0, 2, 4, 0, 0, 0, 0, 1);
        kvgrid::Quad(tris, 2, 0, 4, 4, 1, 1, 1, 3, 2);
        kvgrid::Layout l;
        l.cellSize = 4.0f;
        l.maxDepth = 1;
        bytes = kvgrid::Write(tris, l);
    }
};

TEST(TerrainGrid, DescentEdgeCases)
{
    HalvedCell h;
    Section s(h.bytes);
    TCworldGrid* grid = nullptr;
    ASSERT_EQ(tcGridResolve(s.p, &grid), 0);
    TCface* f = nullptr;
    // Local x exactly 0.5 goes to the upper half.
    ASSERT_EQ(tcQueryFace(grid, 2.0f, 1.0f, &f), 0);
    EXPECT_EQ(f->matRef, 2);
    ASSERT_EQ(tcQueryFace(grid, 1.999f, 1.0f, &f), 0);
    EXPECT_EQ(f->matRef, 1);
    // u in (-1, 0) is outside, and the face pointer is left alone.
    TCface sentinel{};
    f = &sentinel;
    EXPECT_EQ(tcQueryFace(grid, -0.5f, 1.0f, &f), 1);
    EXPECT_EQ(f, &sentinel);
    EXPECT_EQ(tcQueryFace(grid, 1.0f, -0.01f, &f), 1);
    EXPECT_EQ(tcQueryFace(grid, 4.0f, 1.0f, &f), 1);
    EXPECT_EQ(tcQueryFace(grid, std::nanf(""), 1.0f, &f), 1);
    EXPECT_EQ(tcQueryFace(grid, 3e38f, 1.0f, &f), 1);
    EXPECT_EQ(tcQueryFace(nullptr, 1.0f, 1.0f, &f), 1);

    // A point on the upper half's divider (its diagonal) takes the front child.
    ASSERT_EQ(tcQueryFace(grid, 3.0f, 2.0f, &f), 0);
    const TCtreeBranch* root = hw::ToHost<TCtreeBranch>(tcCellBranchPtr());
    ASSERT_NE(root, nullptr);
    const float px = 0.75f, pz = 0.5f;
    EXPECT_EQ(root->cDivider.a * px + root->cDivider.b * pz + root->cDivider.c, 0.0f);
    ASSERT_LE(root->cFront, 0);
    const uint32_t* leaf = hw::ToHost<uint32_t>(tcCellLeafPtr()) - root->cFront;
    EXPECT_EQ(hw::ToHost<TCface>(*leaf), f);

    // Rectangles: the reached half inside the top cell, and the top cell in the world.
    TCcell* cell = nullptr;
    float rect[4];
    ASSERT_EQ(tcGetCellDimensions(grid, 3.0f, 1.0f, &cell, rect), 0);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0.5f, 0.0f, 1.0f, 1.0f}));
    ASSERT_EQ(tcGetCellDimensions(grid, 1.0f, 1.0f, &cell, rect), 0);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f}));
    // The top cell's world rectangle: the cell coordinate is truncated toward zero, so a point
    // just left of or before the grid (-1 < u < 0) still names cell 0, unlike the face query.
    const struct {
        float x, z;
        int result;
    } extents[] = {
        {3.0f, 1.0f, 0},   {-2.0f, 1.0f, 0},  {1.0f, -3.9f, 0},  {-3.9f, -3.9f, 0}, {-4.0f, 1.0f, 1},
        {1.0f, -4.0f, 1},  {5.0f, 1.0f, 1},   {1.0f, 4.0f, 1},   {std::nanf(""), 1.0f, 1},
    };
    for (const auto& e : extents) {
        std::fill(rect, rect + 4, 9.0f);
        ASSERT_EQ(tcGridCellExtents(grid, e.x, e.z, rect), e.result) << e.x << ", " << e.z;
        const std::vector<float> expected = e.result == 0 ? std::vector<float>{0, 0, 4, 4} : std::vector<float>{0, 0, 0, 0};
        EXPECT_EQ(std::vector<float>(rect, rect + 4), expected) << e.x << ", " << e.z;
    }
    EXPECT_EQ(tcGridCellExtents(nullptr, 1.0f, 1.0f, rect), 1);
    int column = 0, row = 0;
    ASSERT_EQ(tcGridCellCoords(grid, -0.5f, 9.0f, column, row), 0);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, 2);
    TCcell* top = nullptr;
    EXPECT_EQ(tcQueryCell(grid, 0, 0, &top), 0);
    EXPECT_EQ(tcQueryCell(grid, 0, 1, &top), 1);
    EXPECT_EQ(tcQueryCell(grid, 1.0f, 1.0f, &cell), 0);
    EXPECT_EQ(cell, top);
    EXPECT_EQ(tcQuerySubCell(grid, 1.0f, 1.0f, &cell), 0);
    EXPECT_EQ(cell->w0 & TC_KIND_MASK, TC_LEAF_TREE);

    // A face address beyond main memory gives no result and leaves the pointer alone.
    ASSERT_EQ(tcQueryFace(grid, 3.0f, 0.5f, &f), 0);
    uint32_t* words = hw::ToHost<uint32_t>(tcCellLeafPtr());
    const uint32_t keep[2] = {words[0], words[1]};
    words[0] = words[1] = hw::kMainMemorySize;
    f = &sentinel;
    EXPECT_EQ(tcQueryFace(grid, 3.0f, 0.5f, &f), 1);
    EXPECT_EQ(f, &sentinel);
    words[0] = keep[0];
    words[1] = keep[1];
}

TEST(TerrainGrid, EmptyHalvesAndFacesThatAreNotGroundGiveNoFace)
{
    std::vector<kvgrid::Triangle> tris;
    kvgrid::Quad(tris, 0, 0, 1, 4, 0, 0, 0, 0, 1); // only the first quarter has ground
    kvgrid::Quad(tris, 2, 0, 3, 4, 0, 0, 0, 0, -1);
    kvgrid::Layout l;
    l.cellSize = 4.0f;
    l.maxDepth = 3;
    Section s(kvgrid::Write(tris, l));
    TCworldGrid* grid = nullptr;
    ASSERT_EQ(tcGridResolve(s.p, &grid), 0);
    TCface* f = reinterpret_cast<TCface*>(8);
    EXPECT_EQ(tcQueryFace(grid, 0.5f, 1.0f, &f), 0);
    EXPECT_EQ(tcQueryFace(grid, 1.5f, 1.0f, &f), 1); // an empty half
    EXPECT_EQ(tcQueryFace(grid, 2.5f, 1.0f, &f), 1); // matRef -1
    EXPECT_EQ(f, nullptr);
}

TEST(TerrainGrid, DamagedSectionsAreRefusedUntouched)
{
    const std::vector<kvgrid::Triangle> tris = Terrain();
    const Bytes good = kvgrid::Write(tris, TerrainLayout(0));
    auto word = [&](size_t off) { return kvgrid::GetWord(good, off); };
    const uint32_t cells = word(kvgrid::CellTable), leaves = word(kvgrid::TreeLeafTable);
    struct Case {
        std::string what;
        Bytes bytes;
        unsigned available;
    };
    std::vector<Case> cases;
    auto add = [&](std::string what, auto change, unsigned available = 0) {
        Bytes b = good;
        change(b);
        cases.push_back({std::move(what), b, available ? available : static_cast<unsigned>(b.size())});
    };
    add("misordered tables", [](Bytes& b) { kvgrid::Misorder(b); });
    add("branch cycle", [](Bytes& b) { kvgrid::MakeBranchCycle(b); });
    add("size beyond the bytes", [&](Bytes& b) { kvgrid::SetWord(b, kvgrid::Size, static_cast<uint32_t>(good.size() + 4)); });
    add("truncated", [](Bytes&) {}, static_cast<unsigned>(good.size() - 8));
    add("more columns than stored", [&](Bytes& b) { kvgrid::SetWord(b, kvgrid::NumColumns, 5); });
    add("negative column count", [&](Bytes& b) { kvgrid::SetWord(b, kvgrid::NumColumns, 0xFFFFFFFFu); });
    add("split child beyond the cells", [&](Bytes& b) { kvgrid::SetWord(b, cells, 0x80000000u | 0x3FFFFFFFu); });
    add("leaf index beyond the leaves", [&](Bytes& b) {
        kvgrid::SetWord(b, cells, 0);
        kvgrid::SetWord(b, cells + 4, 100000);
    });
    add("face index beyond the faces", [&](Bytes& b) { kvgrid::SetWord(b, leaves, 100000); });
    add("rows beyond the cells", [&](Bytes& b) { kvgrid::SetWord(b, word(kvgrid::ColumnTable) + 4, 1000); });
    add("unaligned face table", [&](Bytes& b) { kvgrid::SetWord(b, kvgrid::FaceTable, word(kvgrid::FaceTable) + 2); });
    add("leaf table before the columns", [&](Bytes& b) { kvgrid::SetWord(b, kvgrid::TreeLeafTable, 0); });
    for (const Case& c : cases) {
        Section s(c.bytes);
        TCworldGrid* grid = reinterpret_cast<TCworldGrid*>(1);
        EXPECT_EQ(tcGridResolveSized(s.p, c.available, &grid), TC_BAD_GRID) << c.what;
        EXPECT_EQ(grid, nullptr) << c.what;
        EXPECT_TRUE(s.Unchanged(c.bytes)) << c.what;
    }
}

} // namespace
