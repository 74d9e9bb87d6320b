// The gallery's picture through the real renderer onto the GS stand-in: the sample's 1.2 crate
// (toy group 9) standing on the floor plane at z 7.1 with the camera at the origin looking along
// +z, and its mirror image below the plane. Expected bounds come from the crate's corners and the
// 60-degree projection, never from an earlier picture. No floor model is loaded, so the mirror
// image shows.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/GameStateIds.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/WinToyState.h"
#include "Renderer/Geometry.h"
#include "Renderer/Renderer.h"
#include "SystemSupport.h"
#include "System/System.h"
#include "hw/dmac.h"
#include "gps/GpsWriter.h"
#include "toyarc/ToyArcWriter.h"
#include "tsc/TscWriter.h"

namespace {

constexpr uint32_t kBackground = 0x302010;
constexpr float kFov = 60.0f, kHalf = 0.6f; // the 1.2 crate

// Camera space to pixels: 256 / tan(fov / 2) per unit of x / z, 4/3 of that down, x to the left
// and y up, centred on (256, 256).
void Project(float x, float y, float z, float& px, float& py) {
    const float s = 256.0f / std::tan(kFov * 3.14159265f / 360.0f);
    px = 256.0f - s * x / z;
    py = 256.0f - (4.0f / 3.0f) * s * y / z;
}

class GalleryPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::ResetConsole();
        kvtest::StartRendererOnGs(kBackground);
        std::vector<uint8_t> archive;
        std::string error;
        ASSERT_TRUE(kvtoyarc::WriteToyArchive(kvtoyarc::SampleArchive(), archive, error)) << error;
        m_disc = std::make_unique<kvtest::TempDisc>(std::vector<std::pair<std::string, std::vector<uint8_t>>>{{"MEDIA/PROPS.ARC", archive}});
        *GetWinToyInfo() = {-1, -1, 9, -1};
        SetGameState(GS_CWinToyState, nullptr, 0);
        g_pSystem->ManageGameState();
        ASSERT_TRUE(g_pCurrentState && g_pCurrentState->GetStateID() == GS_CWinToyState);
        m_gallery = static_cast<CWinToyState*>(g_pCurrentState);
        ASSERT_NE(m_gallery->m_ToyProp[0].pProp, nullptr);
    }
    void TearDown() override {
        kvtest::UnwindStates();
        m_disc.reset();
        defaultBackgroundColour_g = 0;
    }
    std::vector<uint32_t> Draw() {
        CRenderer renderer;
        return Draw(renderer);
    }
    std::vector<uint32_t> Draw(CRenderer& renderer) {
        renderer.SetFieldOfView(kFov);
        renderer.EnableLighting(1);
        renderer.SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, MAm4::CreateIdentity());
        startFrame_renderer();
        renderer.StartOfFrame();
        m_gallery->OnRender3D(&renderer);
        startFrame_renderer();
        startFrame_renderer();
        for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
        std::vector<uint32_t> frame(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
        return frame;
    }
    std::unique_ptr<kvtest::TempDisc> m_disc;
    CWinToyState* m_gallery = nullptr;
};

TEST_F(GalleryPixelsTest, TheCrateStandsOnTheFloorPlaneWithItsMirrorImageBelow) {
    const std::vector<uint32_t> frame = Draw();
    auto at = [&](float x, float y) { return frame[512 * static_cast<int>(y) + static_cast<int>(x)]; };
    // The cleared colour as the frame stores it (a corner no item comes near).
    const uint32_t background = at(4, 4);
    ASSERT_NEAR(double(background & 0xFF), double(kBackground & 0xFF), 2.0);
    // The front face (z 7.1 - 0.6) spans these pixels; the far top edge is the crate's top.
    float left, right, top, floorLine, mirrorBottom, unused;
    Project(kHalf, -1.3f + 1.2f, 7.1f - kHalf, left, unused);
    Project(-kHalf, -1.3f, 7.1f - kHalf, right, floorLine);
    Project(0.0f, -1.3f + 1.2f, 7.1f + kHalf, unused, top);
    Project(0.0f, -1.3f - 1.2f, 7.1f - kHalf, unused, mirrorBottom);
    constexpr float m = 3.0f; // edges are left alone: only clear insides and outsides are judged
    const float middle = 256.0f;
    struct Probe {
        const char* what;
        float x, y;
        bool crate;
    };
    const Probe probes[] = {
        {"the crate's front", middle, (top + floorLine) / 2, true},
        {"just inside its left edge", left + m, (top + floorLine) / 2, true},
        {"just inside its right edge", right - m, (top + floorLine) / 2, true},
        {"just under its top", middle, top + m, true},
        {"left of it", left - m, (top + floorLine) / 2, false},
        {"right of it", right + m, (top + floorLine) / 2, false},
        {"above it", middle, top - m, false},
        {"the mirror image", middle, (floorLine + mirrorBottom) / 2, true},
        {"just above the mirror's bottom", middle, mirrorBottom - m, true},
        {"below the mirror image", middle, mirrorBottom + m, false},
        {"beside the mirror image", left - m, (floorLine + mirrorBottom) / 2, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        if (p.crate)
            EXPECT_NE(at(p.x, p.y), background) << p.x << ", " << p.y;
        else
            EXPECT_EQ(at(p.x, p.y), background) << p.x << ", " << p.y;
    }
    // The image and its mirror meet at the floor line, the mirror no taller than the crate.
    EXPECT_NE(at(middle, floorLine - m), background);
    EXPECT_NE(at(middle, floorLine + m), background);
}

// The gallery with its floor: an 8 x 0.1 x 8 slab of one flat colour under the crate, as the
// sample disc's floor model is, lit by an ambient light alone so that the slab draws in its texel's
// colour. The mirror image lies under the slab's top; the floor is laid over it at the gallery's
// cover (of 128), so where the crate's mirror image lies the floor shows something else than over
// the empty background, and beside it the floor over the background exactly.
class FlatLitRenderer : public CRenderer {
public:
    void PrepareGlobalLighting(MAv4* d, MAv4* c, MAv4* a) override {
        *d = MAv4(0.0f, 1.0f, 0.0f, 0.0f);
        *c = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *a = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
    }
};

constexpr std::array<int, 3> kFloorTexel = {40, 160, 90};

RendererModel* MakeFloor() {
    auto copy = [](const std::vector<uint8_t>& bytes) {
        auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    };
    tsc::SetDesc contents;
    tsc::Image flat;
    flat.width = flat.height = 16;
    flat.pixels.assign(16 * 16, 0x80000000u | uint32_t(kFloorTexel[0]) | uint32_t(kFloorTexel[1]) << 8 | uint32_t(kFloorTexel[2]) << 16);
    contents.textures.push_back({flat, tsc::Format::CT32});
    tsc::SubstanceDesc sub;
    sub.texture = 0;
    contents.substances.push_back(sub);
    contents.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> set;
    std::string error;
    if (!tsc::WriteTsc(contents, set, error)) return nullptr;
    SCompiledTsdHeader* tsc = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(copy(set)), unsigned(set.size()));
    if (!tsc) return nullptr;
    gps::ModelDesc slab;
    slab.buffers.push_back({0, gps::Box(8.0f, 0.1f, 8.0f)});
    std::vector<uint8_t> geometry = gps::WriteGeometry({slab});
    auto* g = reinterpret_cast<ConvertedGeometry*>(copy(geometry));
    return resolvePointers(g, tsc, unsigned(geometry.size())) ? g->model[0].get() : nullptr;
}

TEST_F(GalleryPixelsTest, TheCratesReflectionShowsThroughTheFloorBelowIt) {
    RendererModel* floor = MakeFloor();
    ASSERT_NE(floor, nullptr) << geometryLastError();
    m_gallery->m_FloorMirror.Hold(floor);
    FlatLitRenderer renderer;
    const std::vector<uint32_t> frame = Draw(renderer);
    auto at = [&](float x, float y) { return frame[512 * static_cast<int>(y) + static_cast<int>(x)]; };
    const uint32_t background = at(4, 4);
    float left, right, floorLine, mirrorBottom, unused, farEdge, nearEdge;
    Project(kHalf, -1.3f, 7.1f - kHalf, left, floorLine);
    Project(-kHalf, -1.3f, 7.1f - kHalf, right, unused);
    Project(0.0f, -1.3f - 1.2f, 7.1f - kHalf, unused, mirrorBottom);
    Project(0.0f, -1.25f, 7.1f + 4.0f, unused, farEdge);
    Project(0.0f, -1.25f, 7.1f - 4.0f, unused, nearEdge);
    ASSERT_TRUE(farEdge < floorLine && mirrorBottom < nearEdge) << "the mirror image lies wholly behind the floor's top";
    // The floor over the empty background: (floor - background) x cover / 128 + background.
    std::array<int, 3> bare{};
    for (size_t k = 0; k < 3; ++k) {
        const int d = int(background >> (8 * k) & 0xFF);
        bare[k] = ((kFloorTexel[k] - d) * int(gs_uWinFloorCover) >> 7) + d;
    }
    auto differs = [&](uint32_t p) {
        int most = 0;
        for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int(p >> (8 * k) & 0xFF) - bare[k]));
        return most;
    };
    constexpr float m = 3.0f;
    struct Probe {
        const char* what;
        float x, y;
        bool reflection;
    };
    const Probe probes[] = {
        {"the reflection's middle", 256.0f, (floorLine + mirrorBottom) / 2, true},
        {"just inside its left edge", left + m, (floorLine + mirrorBottom) / 2, true},
        {"just inside its right edge", right - m, (floorLine + mirrorBottom) / 2, true},
        {"just above its bottom", 256.0f, mirrorBottom - m, true},
        {"left of it", left - 4 * m, (floorLine + mirrorBottom) / 2, false},
        {"right of it", right + 4 * m, (floorLine + mirrorBottom) / 2, false},
        {"below it", 256.0f, mirrorBottom + 2 * m, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const uint32_t got = at(p.x, p.y);
        if (p.reflection)
            EXPECT_GT(differs(got), 6) << "at " << p.x << ", " << p.y << " the floor shows nothing under it: " << std::hex << got;
        else
            EXPECT_LE(differs(got), 2) << "at " << p.x << ", " << p.y << ": " << std::hex << got;
    }
    // Let go, the floor is the opaque slab of its data again, in its own bin.
    const Substance* pass = getMaterialFromModel(floor, 0)->substance[0].get();
    const u64* regs = reinterpret_cast<const u64*>(pass->gifPacket.packet.get());
    const int n = int(pass->gifPacket.sizeInQuadWords);
    const u64 prim = regs[2 * findRegister(regs, n, 0x00)], alpha = regs[2 * findRegister(regs, n, 0x42)];
    const TexturePartition* partition = pass->texture[0].texture->clump->partition.get();
    EXPECT_NE(prim & 0x40, 0u) << "held: blended";
    EXPECT_EQ(partition->bin.bin, renderer_m().binOrder[1]);
    m_gallery->m_FloorMirror.Release();
    EXPECT_EQ(regs[2 * findRegister(regs, n, 0x00)], prim & ~u64(0x40));
    EXPECT_EQ(regs[2 * findRegister(regs, n, 0x42)], 0x44u) << "was " << alpha;
    EXPECT_EQ(partition->bin.bin, renderer_m().binOrder[0]);
}

} // namespace
