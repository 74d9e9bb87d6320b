// Pixel tests draw through the real renderer onto the GS stand-in. StartRendererOnGs gives each
// test a fresh machine (clock, kernel, main memory and game heap, DMA, GS, vector unit 1) with
// the renderer initialised on it in game mode, so no picture depends on an earlier test.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"
#include "hw/dmac.h"
#include "hw/gs.h"
#include "hw/memory.h"
#include "hw/vu1.h"
#include "sce/kernel.h"

namespace kvtest {

// The machine as at power-on: clock, kernel, main memory with a fresh game heap, DMA, GS and
// vector unit 1 (tests and benchmarks alike).
inline void PowerOnMachine() {
    hw::ResetClock();
    hw::kernel::Reset();
    hw::ResetMainMemory();
    HeapInit();
    hw::dmac::Reset();
    hw::gs::Reset();
    hw::vu1::Reset();
}

inline void StartRendererOnGs(uint32_t background) {
    PowerOnMachine();
    defaultBackgroundColour_g = background;
    initialise_renderer(2);
    setRenderingGame(true);
}

// The renderer put down after a pixel test, so that a later test of the same process finds none:
// no vertical-blank handler left to start a frame, and no frame start pending, from display lists
// in memory that has since been handed out again.
inline void StopRendererOnGs() {
    PowerOnMachine();
    startDMAChainNow = false;
}

// The frame being built sent (one frame start sends it, the next waits it out), its transfer let
// finish, and the 512 x 512 frame's colours read back, row by row.
inline std::vector<uint32_t> SendFrameAndRead() {
    startFrame_renderer();
    startFrame_renderer();
    for (int i = 0; i < 20 && !isFinished(&renderer_m().sending->vif1Chain); ++i) hw::Idle();
    std::vector<uint32_t> frame(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) frame[512 * y + x] = hw::gs::ReadPixel(0, 0, 8, x, y) & 0xFFFFFF;
    return frame;
}

struct ScreenRect {
    float x0, y0, x1, y1;
};

// Where a sprite of world size w x h centred at (x, y, z) lands on the 512 x 512 frame, with the
// camera at the origin looking along +z through the vertical field of view fov.
inline ScreenRect ProjectedSprite(float fov, float x, float y, float z, float w, float h) {
    const float s = 256.0f / std::tan(fov / 2.0f), sy = s * 4.0f / 3.0f;
    const float cx = 256.0f - s * x / z, cy = 256.0f - sy * y / z;
    return {cx - 0.5f * w * s / z, cy - 0.5f * h * sy / z, cx + 0.5f * w * s / z, cy + 0.5f * h * sy / z};
}

} // namespace kvtest
