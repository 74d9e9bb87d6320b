// The fixed GS passes around the shadow volumes: the pre-shadow packet (invert the Z buffer,
// clear the shadow buffer's red to 128, set the volumes' state), the shadow instance packet
// each volume draws with (additive red that wraps modulo 256 where a face lies behind the
// visible surface), the post-shadow packet (subtract 128, stamp the stencil alpha into the
// display frame where the count is not 0, invert Z back, restore the drawing state) and the
// lighting packet (scale every pixel by the lighting table's entry for its frame alpha).
//
// Design choice: the packets are built once by initShadow in the console's static memory and
// sent unchanged every frame by the renderer's service models; only the stencil step's TEXA
// and TEST words are rewritten by setShadowAmbient.
//
// GS memory decisions (the layout of the drawing buffers leaves these open):
//   - the shadow buffer is a 512 x 512 frame at the start of texture space (FBP 0x154, block
//     0x2A80), drawn as PSMCT24 and read back as a 24-bit 1024 x 1024 texture. It covers the
//     whole picture and shares no memory with the frame, the Z buffer, the display buffer or
//     the lighting colour table. Texture space is free for it: from the pre-shadow pass to the
//     stencil step only the untextured volumes draw (the passes and the volumes own their two
//     bins, see initialise_renderer), and every bin uploads its own textures again.
//   - the stencil step samples the shadow buffer bilinearly at texel centres (half a texel
//     offset): any other offset mixes neighbouring counts and flips the alpha test at the
//     corners of a shadow.
//   - the 1,024-byte shadow texture is 16 x 16 PSMCT32 texels of 0 (transparent black). The
//     volumes draw untextured, so nothing samples it; it is kept for the texture chain.
#pragma once

#include "Renderer/ModifiableModel.h"
#include "Renderer/TextureSet.h"
#include "system/Maths.h"
#include "system/Types.h"

constexpr u32 kPreShadowQwords = 85, kPostShadowQwords = 162, kLightingQwords = 74, kShadowInstanceQwords = 6;
constexpr u32 kShadowBufferFbp = 0x2A80 / 32, kShadowBufferRows = 512, kShadowRawTextureBytes = 1024;

// Frees the builder's cache and builds the pass packets, the shadow instance packet and the
// shadow texture chain (material, substance, partition in the renderer's bin-order entry 2).
void initShadow();
const void* preShadowPacket();
const void* postShadowPacket();
const void* lightingPacket();
// The material every shadow volume is made with: one substance whose packet is the shadow
// instance packet, over a one-clump partition without textures.
Material* shadowMaterial();
TextureClump* shadowTextureClump();
const unsigned char* shadowRawTexture();
// Rewrites the stencil step's TEXA and TEST from the current shadow ambient.
void updateShadowAmbientPacket();

struct ShadowVolumeInstanceData {
    const MAv4* scale;
    const MAv4* translate;
    char clip;
};
// The volumes queued since the last call, and the count starts over (at every frame close).
int takeShadowVolumesOfFrame();
// Queues a volume (routine 20) with its dequantisation vectors; nothing when shadows are off.
void addShadowVolumeInstance_renderer(ModifiableModel* volume, const ShadowVolumeInstanceData* data);
