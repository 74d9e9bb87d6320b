// Prop tables made by the prop writer: the resolve pass (texture sets shared or the prop's own,
// collision model 0, shadow models, part links counted from the prop), shadow guesses, and the
// refusal, before anything is written, of tables whose offsets, records or part trees do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Mission/PropTable.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"
#include "prop/PropWriter.h"

namespace {

class PropTableTest : public ::testing::Test {
protected:
    void SetUp() override { HeapInit(); }
    void TearDown() override {
        for (void* p : m_blocks) HeapFree(p);
    }
    std::vector<uint8_t> Write(const kvprop::TableDesc& desc, kvprop::Layout* layout = nullptr) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(kvprop::WritePropTable(desc, bytes, error, layout)) << error;
        return bytes;
    }
    _tagPROPTABLE* Copy(const std::vector<uint8_t>& bytes) {
        auto* p = static_cast<uint8_t*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 128));
        std::memcpy(p, bytes.data(), bytes.size());
        m_blocks.push_back(p);
        return reinterpret_cast<_tagPROPTABLE*>(p);
    }
    static kvprop::TableDesc CrateAndFence() {
        kvprop::TableDesc s;
        s.props = {kvprop::Crate(), std::nullopt, kvprop::Fence()};
        return s;
    }
    std::vector<void*> m_blocks;
};

template <class T> void Poke(std::vector<uint8_t>& b, uint32_t at, T v) { std::memcpy(b.data() + at, &v, sizeof v); }

TEST_F(PropTableTest, ResolvedRecordsPointAtTheirBlocksAndParts) {
    kvprop::Layout L;
    auto bytes = Write(CrateAndFence(), &L);
    _tagPROPTABLE* t = Copy(bytes);
    ASSERT_TRUE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1)) << PropTableLastError();
    EXPECT_EQ(std::memcmp(t, bytes.data(), 8), 0) << "the ident and version words stay as stored";
    ASSERT_EQ(PropTableCount(t), 3);
    auto* base = reinterpret_cast<uint8_t*>(t);
    _tagPROP* crate = PropTableGetProp(t, 0);
    _tagPROP* fence = PropTableGetProp(t, 2);
    EXPECT_EQ(crate, reinterpret_cast<_tagPROP*>(base + L.props[0]));
    EXPECT_EQ(PropTableGetProp(t, 1), nullptr) << "empty slot";
    EXPECT_EQ(PropTableGetProp(t, 3), nullptr);
    EXPECT_EQ(PropTableGetProp(t, -1), nullptr);
    ASSERT_NE(fence, nullptr);
    // Own texture sets, collision model 0 with its primitives, the prop's shadow model.
    EXPECT_NE(crate->pTextures.get(), nullptr);
    EXPECT_NE(crate->pTextures.get(), fence->pTextures.get());
    ASSERT_NE(crate->pCollision.get(), nullptr);
    EXPECT_EQ(phCMGetCount(crate->pCollision.get()), 1);
    EXPECT_EQ(phCMGetCount(fence->pCollision.get()), 3) << "a bounding primitive and the two posts";
    EXPECT_NE(crate->pShadowModel.get(), nullptr);
    EXPECT_EQ(fence->pShadowModel.get(), nullptr);
    EXPECT_FLOAT_EQ(crate->fMass, 20.0f);
    EXPECT_EQ(crate->pRenderModTable.get(), nullptr);
    // The fence: posts with the board as their child; links count from the prop record.
    _tagPART* posts = fence->pParts.get();
    ASSERT_NE(posts, nullptr);
    _tagPART* board = posts->pChild.get();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->pParent.get(), posts);
    EXPECT_EQ(board->pSibling.get(), nullptr);
    EXPECT_EQ(posts->pParent.get(), nullptr);
    _tagPART_PANEL* panel = board->pData.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->iPanelFlags, 3);
    ASSERT_NE(panel->pRendererModel.get(), nullptr);
    EXPECT_EQ(panel->pRendererModel->numRendererModels, 1u);
    EXPECT_NE(panel->pCollision.get(), nullptr);
    EXPECT_EQ(posts->pData->pCollision.get(), nullptr) << "0 stays null";
    EXPECT_EQ(GetPartTransform(board), &panel->matTransform);
    EXPECT_FLOAT_EQ((*GetPartTransform(board))[3][1], 0.6f);
    // Shadow guesses: -1 without a panel shadow, else the largest of the ten directions plus 2.
    EXPECT_EQ(posts->iShadowSizeGuess, -1);
    EXPECT_EQ(crate->pParts->iShadowSizeGuess, -1);
    ShadowInstanceData id;
    id.instanceToWorld.setId();
    id.scale = MAv4(1, 1, 1, 0);
    int best = 0;
    const float dirs[10][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.70711f, 0.70711f, 0}, {0.70711f, 0, 0.70711f},
                               {0, 0.70711f, 0.70711f}, {0.57735f, 0.57735f, 0.57735f},
                               {0.57735f, 0.57735f, -0.57735f}, {0.57735f, -0.57735f, 0.57735f},
                               {-0.57735f, 0.57735f, 0.57735f}};
    for (auto& d : dirs) best = std::max(best, batchesRequired(panel->pShadowModel.get(), &id, MAv4(d[0], d[1], d[2], 0)));
    EXPECT_GT(best, 0);
    EXPECT_EQ(board->iShadowSizeGuess, best + 2);
}

TEST_F(PropTableTest, ASharedSetReplacesEveryPropsOwnAndASecondPassChangesNothing) {
    kvprop::TableDesc s = CrateAndFence();
    std::string error;
    ASSERT_TRUE(kvprop::ParseDescription("shared-texture 0x80112233 # one set for all\n", s, error)) << error;
    auto bytes = Write(s);
    _tagPROPTABLE* t = Copy(bytes);
    ASSERT_TRUE(PropTableResolve(t, static_cast<u32>(bytes.size()), 0)) << PropTableLastError();
    ASSERT_NE(t->pTsc.get(), nullptr);
    EXPECT_EQ(PropTableGetProp(t, 0)->pTextures.get(), t->pTsc.get());
    EXPECT_EQ(PropTableGetProp(t, 2)->pTextures.get(), t->pTsc.get());
    EXPECT_EQ(PropTableGetProp(t, 2)->pParts->pChild->iShadowSizeGuess, -1) << "no guesses asked for";
    std::vector<uint8_t> once(reinterpret_cast<uint8_t*>(t), reinterpret_cast<uint8_t*>(t) + bytes.size());
    EXPECT_TRUE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1));
    EXPECT_EQ(std::memcmp(once.data(), t, bytes.size()), 0) << "never relocated twice";
}

TEST_F(PropTableTest, ARelocatedTableNoLongerListedIsRefusedNotRelocatedTwice) {
    // A table relocated here, then forgotten as when its block is reused without being read
    // again: its words still say "PROP" version 3, but its slots now hold guest addresses, which
    // lie outside any table's extent as offsets.
    auto bytes = Write(CrateAndFence());
    _tagPROPTABLE* t = Copy(bytes);
    ASSERT_TRUE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1)) << PropTableLastError();
    std::vector<uint8_t> relocated(reinterpret_cast<uint8_t*>(t), reinterpret_cast<uint8_t*>(t) + bytes.size());
    PropTableForget(t, static_cast<u32>(bytes.size()));
    EXPECT_EQ(PropTableCount(t), 0);
    EXPECT_FALSE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1));
    EXPECT_NE(std::string(PropTableLastError()).find("outside its block"), std::string::npos) << PropTableLastError();
    EXPECT_EQ(std::memcmp(t, relocated.data(), relocated.size()), 0) << "nothing relocated again";
    EXPECT_EQ(PropTableGetProp(t, 0), nullptr);
}

// What a table may lay out that the resolve pass reads as stored: the table on any 4-byte boundary
// (its prop records still on 16-byte ones), shadow blocks on 4-byte boundaries, and the data offset
// of a part that is neither panel nor fragment wherever it points (it is rebased, never read).
TEST_F(PropTableTest, LayoutsTheResolvePassReadsWhereTheyLie) {
    for (uint32_t placedAt : {0u, 4u, 36u, 100u}) {
        SCOPED_TRACE(placedAt);
        kvprop::TableDesc desc = CrateAndFence();
        desc.placedAt = placedAt;
        desc.shadowsOffQuadwords = true;
        kvprop::PartDesc marker;
        marker.type = 2;
        marker.data = 0xFFFFFF03u; // past the table and off any boundary
        desc.props[2]->parts[0].children.push_back(marker);
        kvprop::Layout L;
        const auto bytes = Write(desc, &L);
        auto* block = static_cast<uint8_t*>(HeapAllocate(static_cast<unsigned>(bytes.size() + placedAt), 128));
        m_blocks.push_back(block);
        std::memcpy(block + placedAt, bytes.data(), bytes.size());
        auto* t = reinterpret_cast<_tagPROPTABLE*>(block + placedAt);
        ASSERT_TRUE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1)) << PropTableLastError();
        EXPECT_EQ(std::memcmp(t, bytes.data(), 8), 0) << "ident and version as stored";
        ASSERT_EQ(PropTableCount(t), 3);
        _tagPROP* fence = PropTableGetProp(t, 2);
        ASSERT_NE(fence, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fence) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(fence), block + placedAt + L.props[2]);
        // The board's shadow lies on a 4-byte boundary that is not a 16-byte one, and was resolved.
        const _tagPART* posts = fence->pParts.get();
        ASSERT_NE(posts, nullptr);
        const _tagPART* board = posts->pChild.get();
        ASSERT_NE(board, nullptr);
        ASSERT_NE(board->pData.get(), nullptr);
        EXPECT_NE(board->pData->pShadowModel.guest(), 0u);
        EXPECT_GE(board->iShadowSizeGuess, 0) << "the shadow was read for its size";
        // The marker part: its data offset rebased from the prop like every link.
        const _tagPART* marked = board->pSibling.get();
        ASSERT_NE(marked, nullptr);
        EXPECT_EQ(marked->type, 2);
        EXPECT_EQ(marked->pData.guest(), hw::ToGuest(fence) + 0xFFFFFF03u);
        EXPECT_EQ(marked->pParent.get(), posts);
    }
}

TEST_F(PropTableTest, DamagedTablesAreRefusedBeforeAnythingIsWritten) {
    kvprop::Layout L;
    const auto good = Write(CrateAndFence(), &L);
    const uint32_t crate = L.props[0], fence = L.props[2];
    const uint32_t posts = L.parts[1], board = L.parts[2];
    const uint32_t size = static_cast<uint32_t>(good.size());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"ident", [](auto& b) { Poke<uint32_t>(b, 0, 0x504F5251); }, "\"PROP\""},
        {"version", [](auto& b) { Poke<int32_t>(b, 4, 2); }, "version is 2"},
        {"negative count", [](auto& b) { Poke<int32_t>(b, 12, -1); }, "slots run past"},
        {"huge count", [](auto& b) { Poke<int32_t>(b, 12, 0x40000000); }, "slots run past"},
        {"prop past the end", [=](auto& b) { Poke<uint32_t>(b, 16, size - 32); }, "a prop record"},
        {"prop in the header", [](auto& b) { Poke<uint32_t>(b, 16, 16); }, "outside its block"},
        {"prop misaligned", [=](auto& b) { Poke<uint32_t>(b, 16, crate + 4); }, "outside its block"},
        {"one prop twice", [=](auto& b) { Poke<uint32_t>(b, 20, crate); }, "named twice"},
        {"collision past the end", [=](auto& b) { Poke<uint32_t>(b, crate + 52, size - crate); }, "collision block"},
        {"texture offset wraps", [=](auto& b) { Poke<uint32_t>(b, crate + 48, 0xFFFFFFF0u); }, "texture set"},
        {"part past the end", [=](auto& b) { Poke<uint32_t>(b, fence + 56, size); }, "a part record"},
        {"part is its own sibling", [=](auto& b) { Poke<uint32_t>(b, posts + 8, posts - fence); }, "named twice"},
        {"child loops to the root", [=](auto& b) { Poke<uint32_t>(b, board + 4, posts - fence); }, "named twice"},
        // A record four bytes into another: its link words are the other's data words, which the
        // resolve pass and the shadow guesses rewrite.
        {"part overlaps another", [=](auto& b) { Poke<uint32_t>(b, board + 8, posts + 4 - fence); }, "overlaps"},
        {"panel overlaps a part", [=](auto& b) { Poke<uint32_t>(b, board + 16, posts + 16 - fence); }, "overlaps"},
        {"two parts share a panel",
         [=](auto& b) { Poke<uint32_t>(b, board + 16, L.panels[1] - fence); }, "a panel record"},
        {"parent outside", [=](auto& b) { Poke<uint32_t>(b, board + 12, size); }, "parent"},
        {"panel geometry outside", [=](auto& b) { Poke<uint32_t>(b, L.panels[2] + 4, size - fence - 4); }, "geometry"},
        {"panel shadow is the table", [=](auto& b) { Poke<uint32_t>(b, L.panels[2] + 176, 0u - fence); }, "shadow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        _tagPROPTABLE* t = Copy(bytes);
        EXPECT_FALSE(PropTableResolve(t, size, 1));
        EXPECT_NE(std::string(PropTableLastError()).find(c.reason), std::string::npos) << PropTableLastError();
        EXPECT_EQ(PropTableGetProp(t, 0), nullptr) << "no props";
        EXPECT_EQ(PropTableCount(t), 0);
        // Nothing has changed, the ident and version words included.
        std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(t), reinterpret_cast<uint8_t*>(t) + size);
        EXPECT_TRUE(after == bytes);
        EXPECT_FALSE(PropTableResolve(t, size, 1)) << "stays refused";
    }
}

TEST_F(PropTableTest, APartStoredInsideACollisionBlockIsRefused) {
    // The board's sibling is a leaf part stored over the first primitive of the fence's collision
    // block. Relocating a block may use only the bytes up to the next record, or it could rewrite
    // a part after its links were checked; here those bytes are too few for the block.
    kvprop::Layout L;
    auto bytes = Write(CrateAndFence(), &L);
    const uint32_t fence = L.props[2], board = L.parts[2];
    uint32_t collision, primitives;
    std::memcpy(&collision, bytes.data() + fence + 52, 4);
    std::memcpy(&primitives, bytes.data() + fence + collision + 12, 4);
    const uint32_t inside = fence + collision + primitives;
    _tagPART leaf{};
    leaf.type = Part_Panel + 100; // no panel, no data
    std::memcpy(bytes.data() + inside, &leaf, sizeof leaf);
    Poke<uint32_t>(bytes, board + 8, inside - fence);
    _tagPROPTABLE* t = Copy(bytes);
    EXPECT_FALSE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1));
    EXPECT_NE(std::string(PropTableLastError()).find("collision block is refused"), std::string::npos) << PropTableLastError();
    EXPECT_EQ(PropTableCount(t), 0);
}

TEST_F(PropTableTest, ABrokenBlockBehindAGoodTableLeavesNoProps) {
    kvprop::Layout L;
    auto bytes = Write(CrateAndFence(), &L);
    // The crate's collision block: a version the model loader does not know.
    uint32_t block = L.props[0] + 0;
    uint32_t collision;
    std::memcpy(&collision, bytes.data() + L.props[0] + 52, 4);
    block += collision;
    std::memcpy(bytes.data() + block + 16, "PDL009.009.009a", 16);
    _tagPROPTABLE* t = Copy(bytes);
    EXPECT_FALSE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1));
    EXPECT_NE(std::string(PropTableLastError()).find("collision block is refused"), std::string::npos)
        << PropTableLastError();
    EXPECT_EQ(PropTableCount(t), 0);
}

TEST_F(PropTableTest, AStoredTableCannotClaimToBeRelocatedAlready) {
    // Only the listing of what this program relocated says a table is relocated; a version word
    // other than 3 is just another version.
    auto bytes = Write(CrateAndFence());
    Poke<int32_t>(bytes, 4, -3);
    _tagPROPTABLE* t = Copy(bytes);
    EXPECT_FALSE(PropTableResolve(t, static_cast<u32>(bytes.size()), 1));
    EXPECT_EQ(PropTableCount(t), 0);
    EXPECT_EQ(PropTableGetProp(t, 0), nullptr);
}

TEST_F(PropTableTest, EveryTruncationIsRefusedWithoutHarm) {
    auto bytes = Write(CrateAndFence());
    _tagPROPTABLE* t = Copy(bytes);
    std::vector<uint8_t> copy(bytes);
    // Up to the last block's final 16 bytes (the rest may be padding).
    for (uint32_t n = 0; n + 16 <= bytes.size(); n += 4) {
        std::memcpy(t, copy.data(), copy.size());
        EXPECT_FALSE(PropTableResolve(t, n, 1)) << n;
    }
    EXPECT_FALSE(PropTableResolve(nullptr, 100, 1));
}

// A damageable panel is drawn blending towards its second position set, which is its intact
// shape: the stock shapes must carry it, or an unhit crate or fence board draws nothing.
TEST(PropShapes, EveryDamageablePanelCarriesItsIntactShape) {
    const std::vector<std::pair<const char*, kvprop::PropDesc>> shapes{
        {"crate", kvprop::Crate(1.0f)}, {"small crate", kvprop::Crate(0.6f)}, {"fence", kvprop::Fence()},
        {"gate", kvprop::Gate()}};
    for (const auto& shape : shapes) {
        // Named, not bound: the walk's lambda captures the name.
        const char* name = shape.first;
        const kvprop::PropDesc& prop = shape.second;
        int damageable = 0;
        std::function<void(const kvprop::PartDesc&)> walk = [&](const kvprop::PartDesc& part) {
            if (part.panel && (part.panel->flags & 1) && part.panel->geometry) {
                ++damageable;
                for (const gps::BufferDesc& b : part.panel->geometry->buffers)
                    EXPECT_EQ(b.morphTarget.size(), b.triangles.size()) << name;
            }
            for (const kvprop::PartDesc& child : part.children) walk(child);
        };
        for (const kvprop::PartDesc& part : prop.parts) walk(part);
        EXPECT_GT(damageable, 0) << name;
    }
}

} // namespace
