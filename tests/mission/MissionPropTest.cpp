// Props made for the mission's actors: the prop table is relocated with the mission, CreateProp
// hands out pool slots and takes them back when creation fails, and a bad table leaves no props;
// the mission's skin bank is handed out from the loaded block and forgotten with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MissionFixture.h"
#include "Animation/Skin.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropTable.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "prop/PropWriter.h"
#include "NoLevelWorld.h"

namespace kvtest {
namespace {

class MissionPropTest : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        kvtest::ForgetLevelWorld();
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(16, 1, false), 1);
    }
    void TearDown() override {
        for (CProp* p : m_props) PropPoolDeleteProp(p);
        PropSeam().nPropSlots = PropSeam().nPartSlots = -1;
        g_pSystem->DestroyPhysicsEngine();
        MissionTest::TearDown();
    }
    static mps::Bytes Props(const kvprop::TableDesc& desc) {
        mps::Bytes bytes;
        std::string error;
        EXPECT_TRUE(kvprop::WritePropTable(desc, bytes, error)) << error;
        return bytes;
    }
    CProp* Create(int i) {
        CProp* p = mission()->CreateProp(nullptr, i, MAv3(0, 1, 0), MAq(), PROPCREATE_ASLEEP, 0);
        if (p) m_props.push_back(p);
        return p;
    }
    std::vector<CProp*> m_props;
};

TEST_F(MissionPropTest, CreatePropUsesTheMissionsTableAndGivesFailedSlotsBack) {
    mps::Mission m = mps::Drive();
    kvprop::TableDesc desc;
    desc.props = {kvprop::Crate(), std::nullopt, kvprop::Fence()};
    m.props = Props(desc);
    ASSERT_TRUE(Load(m));

    CProp* crate = Create(0);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->m_pPropData, mission()->GetPropRecord(0));
    EXPECT_NE(crate->m_pPhysicsObject, nullptr);
    CProp* fence = Create(2);
    ASSERT_NE(fence, nullptr);
    ASSERT_NE(fence->m_pRoot->m_pChild, nullptr) << "the fence's board";
    EXPECT_EQ(PropPoolLiveProps(), 2);

    // An empty slot, an index past the table and a full pool give no prop and keep no slot.
    EXPECT_EQ(Create(1), nullptr);
    EXPECT_EQ(Create(3), nullptr);
    EXPECT_EQ(Create(-1), nullptr);
    PropSeam().nPartSlots = PropPoolLiveParts() + 1; // the fence needs two
    EXPECT_EQ(Create(2), nullptr);
    PropSeam().nPartSlots = -1;
    PropSeam().nPropSlots = PropPoolLiveProps();
    EXPECT_EQ(Create(0), nullptr);
    EXPECT_EQ(PropPoolLiveProps(), 2);
}

TEST_F(MissionPropTest, ADamagedTableRefusesTheMissionByItsName) {
    // A "PROP" version-3 table whose crate's part tree lies past the table's end: the mission is
    // damaged, not one without props. The refusal names the file for the loading state's report.
    mps::Mission m = mps::Drive();
    kvprop::TableDesc desc;
    desc.props = {kvprop::Crate()};
    kvprop::Layout layout;
    std::string error;
    ASSERT_TRUE(kvprop::WritePropTable(desc, m.props, error, &layout)) << error;
    const uint32_t partsField = layout.props[0] + 56;
    const uint32_t bad = static_cast<uint32_t>(m.props.size()) + 64;
    std::memcpy(m.props.data() + partsField, &bad, 4);
    EXPECT_FALSE(Load(m));
    EXPECT_FALSE(mission()->IsValid()) << "nothing of it is kept";
    EXPECT_STREQ(mission()->GetLoadFile(), "stunts\\test.mps");
    EXPECT_EQ(std::string(mission()->GetLoadRefusal()).rfind("the prop table is refused: a part record", 0), 0u)
        << mission()->GetLoadRefusal();
    EXPECT_EQ(mission()->GetPropRecord(0), nullptr);
    EXPECT_EQ(Create(0), nullptr);
    EXPECT_EQ(PropPoolLiveProps(), 0);

    // Another magic or version is not a prop table of ours: the mission loads without props.
    std::memcpy(m.props.data() + 4, "\x02\0\0\0", 4);
    ASSERT_TRUE(Load(m)) << mission()->GetLoadRefusal();
    EXPECT_EQ(mission()->GetPropRecord(0), nullptr);
}

TEST_F(MissionPropTest, TheMissionsSkinBankAndPropsLiveInItsBlockUntilUnload) {
    ASSERT_TRUE(Load(mps::WithBlocks())) << mission()->GetLoadRefusal();
    a_ASSkinBank* bank = mission()->GetSkinData();
    ASSERT_EQ(bank->skinCount, 3u);
    s_ASSkin* skin = asGetSkin(bank, 7);
    ASSERT_NE(skin, nullptr);
    EXPECT_NE(skin->character, nullptr);
    EXPECT_EQ(skin->tscHeader, bank->entries[1].tsd);
    HeapFree(skin);
    // GetProp and GetPropRecord name the same relocated records.
    EXPECT_EQ(mission()->GetProp(0), reinterpret_cast<const u8*>(mission()->GetPropRecord(0)));
    EXPECT_NE(mission()->GetProp(2), nullptr);
    EXPECT_EQ(mission()->GetProp(1), nullptr) << "an empty slot";
    EXPECT_EQ(mission()->GetProp(3), nullptr);

    mission()->Unload();
    EXPECT_EQ(mission()->GetSkinData()->skinCount, 0u);
    EXPECT_EQ(asGetSkin(mission()->GetSkinData(), 7), nullptr);
    EXPECT_EQ(mission()->GetProp(0), nullptr);
    // A mission without the blocks has none of them.
    ASSERT_TRUE(Load(mps::Drive()));
    EXPECT_EQ(mission()->GetSkinData()->skinCount, 0u);
    EXPECT_EQ(mission()->GetPropRecord(0), nullptr);
}

} // namespace
} // namespace kvtest
