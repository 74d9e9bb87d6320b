// TEMPORARY: see Renderer.h.
#include "Renderer/Renderer.h"

#include "Mission/Base.h"
#include "Renderer/FrontEnd.h"
#include "hw/trace.h"

CRenderer::CRenderer() = default;

int CRenderer::Initialize() {
    hw::trace::Record("Renderer::Initialize");
    initialise_renderer(2);
    return 0;
}

int CRenderer::CreateDisplay(int iWidth, int iHeight, int iDepth) {
    return CBasicRenderer::CreateDisplay(iWidth, iHeight, iDepth);
}

int CRenderer::EndOfFrame() {
    hw::trace::Record("EndOfFrame");
    int iBlanks = startFrame_renderer();
    CBase::IncreaseFrameCounter();
    return iBlanks > 3 ? 3 : iBlanks;
}
