// The gallery's picture through the real renderer onto the GS stand-in: the sample's 1.2 crate
// (toy group 9) standing on the floor plane at z 7.1 with the camera at the origin looking along
// +z, and its mirror image below the plane. Expected bounds come from the crate's corners and the
// 60-degree projection, never from an earlier picture. No floor model is loaded, so the mirror
// image shows.
#include <gtest/gtest.h>

#include "RendererRig.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/GameStateIds.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/InGameStates/WinToyState.h"
#include "Renderer/Renderer.h"
#include "SystemSupport.h"
#include "System/System.h"
#include "hw/dmac.h"
#include "toyarc/ToyArcWriter.h"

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

} // namespace
