// TEMPORARY: see Renderer.h.
#include "Renderer/Renderer.h"

#include <string>

#include "Mission/Base.h"
#include "hw/clock.h"
#include "hw/trace.h"

namespace {
bool gs_bRenderingGame = true;
u64 gs_uFrameStartVBlank = 0;

// Waits for the next vertical blank and returns how many passed since the previous frame start.
int WaitForFrame() {
    u64 uStart = hw::VBlankCount();
    while (hw::VBlankCount() == uStart) hw::Idle();
    u64 uNow = hw::VBlankCount();
    u64 uPassed = uNow - gs_uFrameStartVBlank;
    gs_uFrameStartVBlank = uNow;
    return uPassed > 3 ? 3 : static_cast<int>(uPassed);
}
} // namespace

CRenderer::CRenderer() = default;

int CRenderer::CreateDisplay(int iWidth, int iHeight, int iDepth) {
    gs_uFrameStartVBlank = hw::VBlankCount();
    return CBasicRenderer::CreateDisplay(iWidth, iHeight, iDepth);
}

int CRenderer::EndOfFrame() {
    hw::trace::Record("EndOfFrame");
    int iBlanks = WaitForFrame();
    CBase::IncreaseFrameCounter();
    return iBlanks;
}

int startFrame_renderer() { return WaitForFrame(); }

void setRenderingGame(bool bOn) {
    hw::trace::Record(std::string("setRenderingGame(") + (bOn ? "1" : "0") + ")");
    gs_bRenderingGame = bOn;
}

bool isRenderingGame() { return gs_bRenderingGame; }
