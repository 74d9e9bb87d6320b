// TEMPORARY: the shadow-volume set-up (85 quadwords), stencil-drawing (162) and lighting (74)
// packets belong to the shadow code. Until it exists they are GIF packets of the right sizes that
// write nothing (PACKED NOP descriptors), so the service models keep their place and size in
// every frame.
#pragma once

#include "system/Types.h"

constexpr u32 kPreShadowQwords = 85, kPostShadowQwords = 162, kLightingQwords = 74;
const void* preShadowPacket();
const void* postShadowPacket();
const void* lightingPacket();
