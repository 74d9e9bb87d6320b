// The arena crowd's camera flash ("Media\camflash.tsc"): one 16 x 16 picture drawn in code, a
// white glow whose alpha falls from the middle to nothing at the edge, blended as the effects'
// pictures are. The flash sprite's texture rectangle (8, 8) to (248, 248) in sixteenths of a
// texel spans it from the first texel's centre to the last's.
#pragma once

#include "tsc/TscWriter.h"

namespace tsc {

constexpr uint32_t kCamFlashPictureSize = 16;

Image CamFlashPicture();
SetDesc CamFlashSet();

} // namespace tsc
