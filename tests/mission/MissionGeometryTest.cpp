// A mission's scenery: the geometry actors' geometry is relocated against the mission's own texture
// set, their collision blocks to model lists; a damaged block refuses the whole mission and leaves
// nothing allocated; the texture set goes with the mission; the record's model is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MissionFixture.h"
#include "Mission/ObjectApi.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Geometry.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"
#include "physics/model/mmModels.h"

namespace kvtest {
namespace {

u32 Word(const void* p, size_t off = 0) {
    u32 v;
    std::memcpy(&v, static_cast<const u8*>(p) + off, 4);
    return v;
}

// Records the models sent and the object-to-world transform each was sent under.
class ModelRecorder : public CRenderer {
public:
    struct Sent {
        RendererModel* model;
        unsigned long clip;
        MAm4 toWorld;
    };
    std::vector<Sent> sent;
    void SendModel(RendererModel* m, unsigned long clip) override {
        MAm4 t;
        GetTransform(TRANSFORM_OBJECTTOWORLD, t);
        sent.push_back({m, clip, t});
    }
};

class MissionGeometryTest : public MissionTest {
protected:
    // Loads "stunts\\NAME" of the disc through the asynchronous read.
    bool LoadNamed(const char* pszName) {
        if (!mission()->LoadMission(pszName)) return false;
        for (int n = 0; n < 1000 && !mission()->HasLoaded() && mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
        return mission()->HasLoaded();
    }
    bool LoadBytes(const mps::Bytes& b) {
        PutMissions({{"test.mps", b}});
        return LoadNamed("test.mps");
    }
};

TEST_F(MissionGeometryTest, GeometryDrawsFromTheMissionsTexturesAndCollisionResolvesToModels) {
    const mps::Written w = mps::WriteLabelled(mps::Scenery());
    ASSERT_TRUE(LoadBytes(w.bytes)) << mission()->GetLoadRefusal();
    const u32 uTsd = Word(w.bytes.data(), w.at.at("header.uiTSD"));
    SCompiledTsdHeader* set = mission()->GetTextures();
    ASSERT_EQ(set, reinterpret_cast<SCompiledTsdHeader*>(mission()->Relocate(uTsd)));
    const Tsm* materials = tsm(set);
    ASSERT_EQ(materials->numMaterials, 2u);
    const u8* setStart = reinterpret_cast<const u8*>(set);
    const u8* setEnd = mission()->Relocate(uTsd) + (w.bytes.size() - uTsd);

    // Each block's one model draws its one buffer with the set's material of that index, taken
    // round the set's two materials as the geometry resolver does (5 is 1).
    struct Case {
        const char* block; // label of the geometry block
        const char* word;  // label of the field naming it (none for the inline geometry)
        unsigned material;
    };
    const Case cases[] = {
        {"object0.cleanBlock", "object0.clean", 1},
        {"object0.damagedBlock", "object0.damaged", 1},
        {"object0.fragment0.geometryBlock", "object0.fragment0.geometry", 0},
        {"object0.fragment1.geometryBlock", "object0.fragment1.geometry", 1},
        {"object1.inlineBlock", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        auto* g = reinterpret_cast<ConvertedGeometry*>(mission()->Relocate(static_cast<u32>(w.at.at(c.block))));
        if (c.word) {
            EXPECT_EQ(Word(mission()->Relocate(static_cast<u32>(w.at.at(c.word)))), hw::ToGuest(g));
        }
        ASSERT_EQ(g->numRendererModels, 1u);
        RendererModel* model = g->model[0].get();
        ASSERT_GT(reinterpret_cast<u8*>(model), reinterpret_cast<u8*>(g)) << "the model lies in its block";
        ASSERT_EQ(model->numBuffers, 1u);
        Material* m = model->buffer[0].material.get();
        EXPECT_EQ(m, materials->material[c.material].get());
        EXPECT_TRUE(reinterpret_cast<u8*>(m) >= setStart && reinterpret_cast<u8*>(m) < setEnd) << "inside the set";
        EXPECT_EQ(model->buffer[0].geometry.get()->textureClump.get(), textureClump(m));
    }

    // Collision: model 0 of object 0's block holds the written box; fragment 0's block is resolved
    // in place too. Object 1 is not a geometry actor; 2 and -1 are no objects.
    PHcollisionModel* model = mission()->GetCollisionModel(0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Word(mission()->Relocate(static_cast<u32>(w.at.at("object0.collision")))),
              hw::ToGuest(mission()->Relocate(static_cast<u32>(w.at.at("object0.collisionBlock")))))
        << "the field holds the block's model list";
    ASSERT_EQ(phCMGetCount(model), 1);
    MAv3 half;
    phCMPrimitiveGetBox(phCMGetPrimitive(model, 0), &half);
    EXPECT_FLOAT_EQ(half[0], 1.0f);
    EXPECT_FLOAT_EQ(half[1], 0.5f);
    EXPECT_FLOAT_EQ(half[2], 2.0f);
    EXPECT_EQ(phCMPrimitiveGetMaterial(phCMGetPrimitive(model, 0)), 7);
    auto* fragment = hw::ToHost<MMmodelList>(Word(mission()->Relocate(static_cast<u32>(w.at.at("object0.fragment0.collision")))));
    ASSERT_NE(mmGetModel(fragment, 0), nullptr);
    EXPECT_EQ(phCMPrimitiveGetMaterial(phCMGetPrimitive(mmGetModel(fragment, 0), 0)), 3);
    EXPECT_EQ(Word(mission()->Relocate(static_cast<u32>(w.at.at("object0.fragment1.collision")))), 0u) << "none stays none";
    for (int i : {1, 2, -1}) EXPECT_EQ(mission()->GetCollisionModel(i), nullptr) << i;
}

TEST_F(MissionGeometryTest, AGeometryActorWithoutCollisionHasNoCollisionModel) {
    mps::Mission m = mps::Scenery();
    m.objects[0].geometry->collision.clear();
    ASSERT_TRUE(LoadBytes(mps::Write(m))) << mission()->GetLoadRefusal();
    EXPECT_EQ(mission()->GetCollisionModel(0), nullptr);
}

TEST_F(MissionGeometryTest, OneBlockNamedByTwoFieldsIsRelocatedOnce) {
    // The damaged geometry is the clean one: relocated twice, its offsets would be doubled.
    mps::Mission m = mps::Scenery();
    m.objects[0].geometry->damaged.clear();
    mps::Written w = mps::WriteLabelled(m);
    const u32 clean = Word(w.bytes.data(), w.at.at("object0.clean"));
    std::memcpy(w.bytes.data() + w.at.at("object0.damaged"), &clean, 4);
    ASSERT_TRUE(LoadBytes(w.bytes)) << mission()->GetLoadRefusal();
    auto* g = reinterpret_cast<ConvertedGeometry*>(mission()->Relocate(static_cast<u32>(w.at.at("object0.cleanBlock"))));
    EXPECT_EQ(Word(mission()->Relocate(static_cast<u32>(w.at.at("object0.damaged")))), hw::ToGuest(g));
    EXPECT_EQ(g->model[0].guest(), hw::ToGuest(g) + Word(w.bytes.data(), w.at.at("object0.cleanBlock") + 4));
}

TEST_F(MissionGeometryTest, ADamagedBlockRefusesTheMissionAndLeavesTheHeapAsItWas) {
    struct Case {
        const char* corruption;
        const char* reason;
    };
    const Case cases[] = {
        {"geometry-offset-past-end", "a geometry actor's offset lies outside the file"},
        {"geometry-without-textures", "has geometry but the mission has no texture set"},
        {"geometry-damaged", "geometry is damaged or runs past its extent"},
        {"inline-geometry-damaged", "geometry is damaged or runs past its extent"},
        {"collision-cut-short", "collision block is damaged or runs past its extent"},
        {"collision-is-geometry", "a geometry block is also a collision block"},
        {"fragment-geometry-over-record", "starts inside another record"},
    };
    const mps::Mission scenery = mps::Scenery();
    std::vector<std::pair<std::string, mps::Bytes>> files{{"good.mps", mps::Write(scenery)}};
    for (const Case& c : cases) {
        mps::Bytes bytes;
        ASSERT_TRUE(mps::Corrupt(scenery, c.corruption, bytes)) << c.corruption;
        files.emplace_back(std::string(c.corruption) + ".mps", bytes);
    }
    PutMissions(files);
    // The first load reads the archive's directory and sets up what every load keeps.
    ASSERT_TRUE(LoadNamed("good.mps")) << mission()->GetLoadRefusal();
    mission()->Unload();
    const unsigned used = totalUsed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corruption);
        EXPECT_FALSE(LoadNamed((std::string(c.corruption) + ".mps").c_str()));
        EXPECT_FALSE(mission()->HasLoaded());
        EXPECT_FALSE(mission()->IsValid());
        EXPECT_NE(std::string(mission()->GetLoadRefusal()).find(c.reason), std::string::npos) << mission()->GetLoadRefusal();
        EXPECT_EQ(totalUsed, used);
    }
    // A good mission's load and unload give back everything too, texture set included.
    ASSERT_TRUE(LoadNamed("good.mps"));
    EXPECT_NE(mission()->GetTextures(), nullptr);
    mission()->Unload();
    EXPECT_EQ(mission()->GetTextures(), nullptr);
    EXPECT_EQ(mission()->GetCollisionModel(0), nullptr);
    EXPECT_EQ(totalUsed, used);
}

TEST_F(MissionGeometryTest, ARecordDrawsTheModelOfItsObjectUnderItsTransform) {
    const mps::Written w = mps::WriteLabelled(mps::Scenery());
    ASSERT_TRUE(LoadBytes(w.bytes)) << mission()->GetLoadRefusal();
    mission()->Initialize(1);
    const HOBJECT car = mission()->ResolveInstance(0);
    ASSERT_NE(car, nullptr);
    SetObjectPosition(car, MAv3(4.0f, 5.0f, 6.0f));
    auto model = [&](const char* block) {
        return reinterpret_cast<ConvertedGeometry*>(mission()->Relocate(static_cast<u32>(w.at.at(block))))->model[0].get();
    };
    struct Case {
        int index;
        RendererModel* expected; // null: nothing sent
    };
    const Case cases[] = {
        {0, model("object0.cleanBlock")}, // a geometry actor draws its intact geometry
        {1, model("object1.inlineBlock")},
        {-1, nullptr},
        {2, nullptr}, // no such object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SetObjectGeometry(car, c.index);
        ModelRecorder renderer;
        mission()->OnRender3D(&renderer);
        if (!c.expected) {
            EXPECT_TRUE(renderer.sent.empty());
            continue;
        }
        ASSERT_EQ(renderer.sent.size(), 1u);
        EXPECT_EQ(renderer.sent[0].model, c.expected);
        EXPECT_EQ(renderer.sent[0].clip, 1u);
        EXPECT_FLOAT_EQ(renderer.sent[0].toWorld[3][0], 4.0f);
        EXPECT_FLOAT_EQ(renderer.sent[0].toWorld[3][1], 5.0f);
        EXPECT_FLOAT_EQ(renderer.sent[0].toWorld[3][2], 6.0f);
    }
    // A renderer that cannot take models draws none, and is not mistaken for one that can.
    SetObjectGeometry(car, 0);
    CBasicRenderer bare;
    mission()->OnRender3D(&bare);
}

} // namespace
} // namespace kvtest
