/*
 * Sets up and takes down the surroundings of each head-up display test: drawing calls land in one
 * global record, which a test reads after running the drawing code. Texture sets are built in
 * memory, copied to the game heap and handed to the material groups, so the heap has to start
 * first.
 */
#include "HudFixture.h"

#include <cstring>
#include <string>

#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/HudDraw.h"
#include "Actors/Car.h"
#include "Mission/Mission.h"
#include "Renderer/MaterialGroup.h"
#include "System/Heap/Heap.h"
#include "System/OverlayTexture.h"
#include "SoundObj/SoundObj.h"
#include "System/SystemUtilities.h"
#include "tsc/TscWriter.h"

namespace kvtest {

HudRecord g_Hud;

void HudTest::SetUp() {
    HeapInit();
    m_pSound = std::make_unique<SoundProbe>();
    g_Hud.Clear();
    huddraw::Sink& sink = huddraw::Get();
    // The sprite is copied, so the record outlasts the caller's own; a lambda without captures
    // needs a global to write to.
    sink.pfnSprite = [](const Sprite* s) { g_Hud.sprites.push_back(*s); };
    sink.pfnQuad = [](const Quad* q) { g_Hud.quads.push_back(*q); };
    sink.pfnSetGSRegister = [](Material* m, u64 a, u64 v) { g_Hud.registers.push_back({m, a, v}); };
    CBase::ResetGameFrame();
    EnableOverlays(TRUE);
    gs_LevelList.SetLevel(20); // a level with no completion mark and no arena
    CMission* pMission = CMission::GetInstance();
    pMission->Reset();
    pMission->m_bRecording = 1;
    pMission->SetMissionTypeForTests(0);
    LoadOverlays(16);
}

void HudTest::TearDown() {
    huddraw::Get() = huddraw::Sink{};
    // Sound objects live in the game heap, which the next test starts afresh: they go now, and
    // the sound driver with them.
    m_pSound.reset();
    gs_pPlayerCar = nullptr;
    // Both groups let go of their sets before the loop below frees the blocks that hold them.
    CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nullptr);
    CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(nullptr);
    for (void* p : m_blocks) HeapFree(p);
    m_blocks.clear();
}

SCompiledTsdHeader* HudTest::MakeSet(unsigned nMaterials) {
    tsc::SetDesc desc;
    tsc::TextureDesc texture;
    texture.image.width = texture.image.height = 16;
    // One value for each of the 16 x 16 pixels.
    texture.image.pixels.assign(256, 0x80FFFFFFu);
    desc.textures.push_back(texture);
    desc.substances.push_back({});
    desc.substances[0].texture = 0;
    for (unsigned i = 0; i < nMaterials; ++i) desc.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(desc, bytes, error)) << error;
    auto* p = static_cast<uint8_t*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 128));
    std::memcpy(p, bytes.data(), bytes.size());
    m_blocks.push_back(p);
    SCompiledTsdHeader* h = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(p), static_cast<unsigned>(bytes.size()));
    EXPECT_NE(h, nullptr);
    return h;
}

// 0 leaves the group without a set; 5 gives materials 0 to 4. A replaced set's block stays in
// m_blocks until TearDown.
void HudTest::LoadOverlays(unsigned nMaterials) {
    CMaterialGroup::GetMaterialGroup(MAT_OVERLAYS)->SetGroup(nMaterials ? MakeSet(nMaterials) : nullptr);
}

// Unlike LoadOverlays, 0 still builds a set here, one without materials.
void HudTest::LoadTaskIcons(unsigned nMaterials) {
    CMaterialGroup::GetMaterialGroup(MAT_TASKICONS)->SetGroup(MakeSet(nMaterials));
}

Material* HudTest::Overlay(unsigned i) { return GetMaterial(MAT_OVERLAYS, i); }

} // namespace kvtest
