// Engine fixtures for the physics tests: a caller-owned block, flat terrain at a chosen height,
// one material table, and models written by the block writer and resolved in main memory.
#pragma once

#include "physics/broadphase/bpBroadPhase.h"
#include "physics/interface/phEngine.h"
#include "pdl/PdlWriter.h"
#include "physics/model/mmTerrain.h"
#include "physics/objects/phObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>

namespace phtest {

// Gives a physics test an engine in memory the test owns, with helpers that build one-model lists
// and place bodies or geometry in the engine. The terrain and material callbacks read the inline
// globals at each call, so a test can change the ground or the friction between runs. The Engine
// constructor resets the height, friction, elasticity and eT, so set those after constructing it.
// Call WithGround before running a scene that needs these callbacks.
inline float g_groundHeight = 0.0f;
inline int g_groundMaterial = 1;

inline void FlatTerrain(MAv3*, PHterrainData* out)
{
    out->normal = MAv3(0.0f, 1.0f, 0.0f);
    out->height = g_groundHeight;
    out->materialIndex = g_groundMaterial;
    out->pad[0] = out->pad[1] = 0;
}

inline float g_friction = 0.5f;
inline float g_elasticity = 0.0f;
inline float g_eT = 1.0f;

inline void Materials(int, PHmaterialData* out)
{
    out->friction = g_friction;
    out->elasticity = g_elasticity;
    out->eT = g_eT;
    out->pad = 0.0f;
}

// Memory from aligned_alloc has to go back through free; the default deleter would use delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

struct Engine {
    std::unique_ptr<char, FreeDeleter> block;
    PHengine* engine = nullptr;

    Engine(int maxObjects, unsigned maxGeo, MAv3 gravity = MAv3(0.0f, -10.0f, 0.0f), float step = 1.0f / 150.0f)
    {
        const unsigned size = phEngineSizeOfEx(static_cast<unsigned>(maxObjects), maxGeo, 0, 0, 0, 0);
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to
        // 16: 1000 becomes 1008.
        block.reset(static_cast<char*>(std::aligned_alloc(16, (size + 15u) & ~15u)));
        phEngineCreateEx(block.get(), size, maxObjects, maxGeo, &gravity, step, &engine, 0, 0, 0, 0);
        g_groundHeight = 0.0f;
        g_friction = 0.5f;
        g_elasticity = 0.0f;
        g_eT = 1.0f;
    }
    // The destructor body runs before the members are destroyed, so the engine is shut down while
    // its block still exists.
    ~Engine() { phEngineKill(engine); }

    PHcollisionModel* Sphere(float r, int material = 1) { return Model({kvpdl::Sphere(r, material)}); }
    PHcollisionModel* Box(MAv3 half, int material = 1)
    {
        // The writer takes full edge lengths: a half extent of 0.5 is passed as 1.
        return Model({kvpdl::Box(2.0f * half[0], 2.0f * half[1], 2.0f * half[2], material)});
    }
    PHcollisionModel* Cylinder(float radius, float halfHeight, int material = 1)
    {
        return Model({kvpdl::Cylinder(radius, 2.0f * halfHeight, material)});
    }
    PHcollisionModel* Model(std::vector<kvpdl::Solid> solids)
    {
        return mmGetModel(kvpdl::Load({kvpdl::Model{std::move(solids), {}}}), 0);
    }
    OBobject* Body(PHcollisionModel* model, MAv3 at)
    {
        OBobject* o = nullptr;
        MAq q;
        // EXPECT, since ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_EQ(phObjectCreate(engine, model, &at, &q, &o), PH_succeeded);
        return o;
    }
    PHgeoObject* Geo(PHcollisionModel* model, MAv3 at, MAq q = MAq())
    {
        PHgeoObject* g = nullptr;
        EXPECT_EQ(phGeoObjectCreate(engine, model, &at, &q, &g), PH_succeeded);
        return g;
    }
    void WithGround()
    {
        phEngineTerrainCallBackSet(engine, FlatTerrain);
        phEngineMaterialCallBackSet(engine, Materials);
    }
};

} // namespace phtest
