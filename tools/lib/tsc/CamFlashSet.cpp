#include "tsc/CamFlashSet.h"

#include <algorithm>
#include <cmath>

#include "tsc/SfxSet.h"

namespace tsc {

Image CamFlashPicture() {
    Image image;
    image.width = image.height = kCamFlashPictureSize;
    const float centre = (kCamFlashPictureSize - 1) / 2.0f, reach = kCamFlashPictureSize / 2.0f;
    for (uint32_t y = 0; y < kCamFlashPictureSize; ++y)
        for (uint32_t x = 0; x < kCamFlashPictureSize; ++x) {
            const float d = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre) / reach;
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // Sixteen steps of alpha: the picture is stored in 4 bits a texel.
            const uint32_t alpha = static_cast<uint32_t>(std::lround(15.0f * a * a)) * 128u / 15u;
            image.pixels.push_back(alpha << 24 | 0x808080u);
        }
    return image;
}

// In the particles' bin: the flash's alpha reaches 128, which drawn before the lighting pass would
// be taken for light 0 and leave a black blot where the crowd flashes.
SetDesc CamFlashSet() { return BlendedPictureSet({CamFlashPicture()}, kSfxBin); }

} // namespace tsc
