// The texture sets of the marks laid on the ground, pictures drawn in code: the blob shadows
// ("media\pedshad.tsc": 0 pedestrian, 1 car) and the tyre marks ("media\skidmark.tsc": 0
// tarmac, 1 grass, 2 snow). Each picture is blended over the ground by its alpha, lit as the
// ground is; the colours below are what a test looks for.
#pragma once

#include "tsc/TscWriter.h"

namespace tsc {

enum PedShadowMaterial : uint32_t { kPedShadowPedestrian = 0, kPedShadowCar = 1, kPedShadowMaterials = 2 };
enum SkidmarkMaterial : uint32_t { kSkidmarkTarmac = 0, kSkidmarkGrass = 1, kSkidmarkSnow = 2, kSkidmarkMaterials = 3 };
constexpr uint32_t kGroundMarkPictureSize = 32;

// 0xAABBGGRR at the picture's most opaque texel.
constexpr uint32_t kShadowColour = 0x50000000u;
constexpr uint32_t kSkidmarkColour[kSkidmarkMaterials] = {0x60101010u, 0x60102030u, 0x40806c60u};

Image PedShadowPicture(PedShadowMaterial m);
Image SkidmarkPicture(SkidmarkMaterial m);
SetDesc PedShadowSet();
SetDesc SkidmarkSet();

} // namespace tsc
