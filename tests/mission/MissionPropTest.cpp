// Props made for the mission's actors: the prop table is relocated on first use, CreateProp hands
// out pool slots and takes them back when creation fails, and a bad table leaves no props.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MissionFixture.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropTable.h"
#include "System/PhysicsSetup.h"
#include "prop/PropWriter.h"

namespace kvtest {
namespace {

class MissionPropTest : public MissionTest {
protected:
    void SetUp() override {
        MissionTest::SetUp();
        CLevel& level = g_pSystem->m_GameWorld;
        level.m_pPhysicsModels = nullptr;
        level.m_pPhysicsHeader = nullptr;
        level.m_pTerrainGrid = nullptr;
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(16, 1, false), 1);
    }
    void TearDown() override {
        for (CProp* p : m_props) PropPoolDeleteProp(p);
        PropSeam().nPropSlots = PropSeam().nPartSlots = -1;
        g_pSystem->DestroyPhysicsEngine();
        MissionTest::TearDown();
    }
    static mps::Bytes Props(const kvprop::TableSpec& spec) {
        mps::Bytes bytes;
        std::string error;
        EXPECT_TRUE(kvprop::WritePropTable(spec, bytes, error)) << error;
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
    kvprop::TableSpec spec;
    spec.props = {kvprop::Crate(), std::nullopt, kvprop::Fence()};
    m.props = Props(spec);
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

TEST_F(MissionPropTest, ABadTableLeavesTheMissionWithoutProps) {
    mps::Mission m = mps::Drive();
    kvprop::TableSpec spec;
    spec.props = {kvprop::Crate()};
    kvprop::Layout layout;
    std::string error;
    ASSERT_TRUE(kvprop::WritePropTable(spec, m.props, error, &layout)) << error;
    // The crate's part tree offset points past the end of the table.
    const uint32_t partsField = layout.props[0] + 56;
    const uint32_t bad = static_cast<uint32_t>(m.props.size()) + 64;
    std::memcpy(m.props.data() + partsField, &bad, 4);
    ASSERT_TRUE(Load(m));
    EXPECT_EQ(mission()->GetPropRecord(0), nullptr);
    EXPECT_EQ(Create(0), nullptr);
    EXPECT_EQ(PropPoolLiveProps(), 0);
}

} // namespace
} // namespace kvtest
