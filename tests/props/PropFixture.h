// Props on the real physics engine with recording doubles of what they ask of their neighbours:
// every instance queued, shadow drawn and crash sound started. Tables come from the prop writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Actors/Car.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropTable.h"
#include "Renderer/Shadow.h"
#include "Sound/ee/CrashSound.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/phObject.h"
#include "prop/PropWriter.h"
#include "NoLevelWorld.h"

namespace kvtest {

struct ShadowCall {
    MAm4 world;
    int counter;
    float depthOffset; // shadowDepthHack_g during the call
};

struct PropRecord {
    std::vector<PropRenderInstance> instances;
    std::vector<ShadowCall> shadows;
    float depth = 10.0f;  // the closest depth the visibility double answers
    bool culled = false;
};
inline PropRecord& Seen() {
    static PropRecord s;
    return s;
}

class PropTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeapInit();
        Seen() = PropRecord{};
        m_saved = PropSeam();
        PropSeam().IsCulled = [](const MAm4&, MAv4, const BoundingSphere&) { return Seen().culled; };
        PropSeam().IsClipped = [](const MAm4&, MAv4, const BoundingSphere&, float* z) {
            *z = Seen().depth;
            return false;
        };
        PropSeam().Queue = [](const PropRenderInstance& i) { Seen().instances.push_back(i); };
        PropSeam().RenderShadow = [](const MAm4& w, const ShadowModel*, ModifiableModel* const*, MAv4*, MAv4*,
                                     int c) { Seen().shadows.push_back({w, c, shadowDepthHack_g}); };
        // The system's engine, so snapshots can make bodies too; no level, so nothing but props.
        kvtest::ForgetLevelWorld();
        ASSERT_EQ(g_pSystem->CreatePhysicsEngine(64, 1, false), 1);
        m_pEngine = g_pPhysicsEngine;
        m_bSavedShadows = enableShadows;
        enableShadows = false;
        gs_pPlayerCar = nullptr;
        CPart::rndIndex = 0;
        CProp::SetTintingEnable(false);
    }
    void TearDown() override {
        for (CProp* p : m_props) PropPoolDeleteProp(p);
        m_props.clear();
        EXPECT_EQ(PropPoolLiveParts(), 0) << "every part went back to the pool";
        g_pPhysicsEngine = m_pEngine;
        g_pSystem->DestroyPhysicsEngine();
        enableShadows = m_bSavedShadows;
        gs_pPlayerCar = nullptr;
        PropSeam() = m_saved;
    }

    // Writes and relocates a table of these props.
    void Table(const std::vector<kvprop::PropDesc>& props) {
        kvprop::TableDesc desc;
        for (const auto& p : props) desc.props.push_back(p);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(kvprop::WritePropTable(desc, bytes, error)) << error;
        m_pTable = static_cast<_tagPROPTABLE*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 128));
        std::memcpy(m_pTable, bytes.data(), bytes.size());
        ASSERT_TRUE(PropTableResolve(m_pTable, static_cast<u32>(bytes.size()), 1)) << PropTableLastError();
    }
    _tagPROP* Record(int i) { return PropTableGetProp(m_pTable, i); }

    // Prop i of the table at a position, without a host.
    CProp* Make(int i, MAv3 at = MAv3(0, 0, 0), unsigned flags = 0, MAq q = MAq()) {
        CProp* p = PropPoolNewProp();
        if (!p) return nullptr;
        m_props.push_back(p);
        return p->Create(nullptr, Record(i), at, q, 1, flags, 0) ? p : nullptr;
    }

    static COLLISIONINFO Contact(MAv3 impulse, MAv3 objectPoint) {
        COLLISIONINFO c{};
        c.impulse = impulse;
        c.objectImpactPoint = objectPoint;
        return c;
    }

    PHengine* m_pEngine = nullptr;
    _tagPROPTABLE* m_pTable = nullptr;
    std::vector<CProp*> m_props;

private:
    bool m_bSavedShadows = false;
    PropSeams m_saved{};
};

// A prop of one root with the given children and siblings, all without collision models (debris)
// unless a part description says otherwise; sturdy enough that nothing breaks unless a test says so.
inline kvprop::PartDesc PartPanel(int flags, std::vector<kvprop::PartDesc> children = {}) {
    kvprop::PartDesc p;
    p.panel = kvprop::PanelDesc{};
    p.panel->flags = flags;
    p.panel->geometry = gps::ModelDesc{{{0, gps::Box(0.5f, 0.5f, 0.5f)}}, 0};
    p.panel->mass = 2.0f;
    p.children = std::move(children);
    return p;
}

} // namespace kvtest
