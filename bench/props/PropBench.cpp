// Breakable props: 100 crates and fences updated and drawn per frame (into a counting queue, with
// the player's car among them so parts get their parked bodies), and one contact handed through a
// prop of 30 parts (a root with 29 breakable children, none hard enough to come off).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Actors/Car.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropTable.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "hw/memory.h"
#include "prop/PropWriter.h"

#include "PropWorld.h"

namespace {

// Serialises the description into a temporary vector, then copies it to a heap block, because the
// vector dies on return while props go on using the table. Resolving works on that heap copy, so
// the pointer handed back is the resolved one. Null means that either writing or resolving failed.
_tagPROPTABLE* WriteTable(const kvprop::TableDesc& desc) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!kvprop::WritePropTable(desc, bytes, error)) return nullptr;
    auto* t = static_cast<_tagPROPTABLE*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 128));
    std::memcpy(t, bytes.data(), bytes.size());
    return PropTableResolve(t, static_cast<u32>(bytes.size()), 0) ? t : nullptr;
}

// Undoes OpenPropWorld. The props are deleted while the physics engine still exists, and the
// default drawing seams go back last.
void Teardown(std::vector<CProp*>& props) {
    for (CProp* p : props) PropPoolDeleteProp(p);
    props.clear();
    g_pSystem->DestroyPhysicsEngine();
    PropSeam() = PropSeamDefault();
}

void BM_HundredPropsUpdatedAndDrawn(benchmark::State& state) {
    kvbench::OpenPropWorld();
    kvprop::TableDesc desc;
    desc.props = {kvprop::Crate(), kvprop::Fence()};
    _tagPROPTABLE* t = WriteTable(desc);
    Car car;
    // This points at a local, so it is cleared again before the function returns.
    gs_pPlayerCar = &car;
    std::vector<CProp*> props;
    for (int i = 0; i < 100; ++i) {
        CProp* p = PropPoolNewProp();
        props.push_back(p);
        // Ten columns by ten rows, 4 apart: i = 37 lands at x = 28, z = 12. Even i takes the crate
        // and odd i the fence, so each column holds one kind.
        MAv3 at(static_cast<float>(i % 10) * 4.0f, 0.0f, static_cast<float>(i / 10) * 4.0f);
        p->Create(nullptr, PropTableGetProp(t, i % 2), at, MAq(), 1, PROPCREATE_ASLEEP, 0);
    }
    // Drops anything queued during creation, so the average covers only the timed frames.
    kvbench::PropInstancesQueued = 0;
    long frames = 0;
    for (auto _ : state) {
        for (CProp* p : props) p->OnUpdate();
        for (CProp* p : props) p->OnRender(nullptr, nullptr);
        ++frames;
    }
    state.counters["instances/frame"] = static_cast<double>(kvbench::PropInstancesQueued) / static_cast<double>(frames);
    gs_pPlayerCar = nullptr;
    Teardown(props);
}
BENCHMARK(BM_HundredPropsUpdatedAndDrawn)->Unit(benchmark::kMicrosecond);

void BM_ContactOnThirtyPartProp(benchmark::State& state) {
    kvbench::OpenPropWorld();
    kvprop::PropDesc prop = kvprop::Crate();
    prop.fragility = 0.9f;
    prop.toughness = 1.0e6f; // dents by almost nothing, so every contact walks the whole tree
    kvprop::PartDesc root = prop.parts[0];
    for (int i = 0; i < 29; ++i) {
        // Copied from prop.parts[0], not from root, so the children stay flat instead of nesting
        // the ones already added. That is why prop.parts is replaced only after the loop.
        kvprop::PartDesc child = prop.parts[0];
        child.panel->flags = PANEL_DAMAGEABLE | PANEL_BREAKABLE;
        child.panel->transform = kvprop::Translation(0.1f * static_cast<float>(i), 0.0f, 0.0f);
        root.children.push_back(child);
    }
    prop.parts = {root};
    kvprop::TableDesc desc;
    desc.props = {prop};
    _tagPROPTABLE* t = WriteTable(desc);
    std::vector<CProp*> props{PropPoolNewProp()};
    props[0]->Create(nullptr, PropTableGetProp(t, 0), MAv3(0, 0, 0), MAq(), 1, PROPCREATE_ASLEEP, 0);
    for (auto _ : state) {
        // Zeroed afresh for each contact, whereas the prop is the same throughout and carries its
        // damage from one iteration to the next.
        COLLISIONINFO c{};
        c.impulse = MAv3(20.0f, 0.0f, 0.0f);
        c.objectImpactPoint = MAv3(0.5f, 0.2f, 0.0f);
        props[0]->OnPostCollision(&c);
        benchmark::DoNotOptimize(props[0]->m_pRoot->damage);
    }
    Teardown(props);
}
BENCHMARK(BM_ContactOnThirtyPartProp)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
