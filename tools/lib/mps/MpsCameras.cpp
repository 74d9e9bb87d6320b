#include "mps/MpsCameras.h"

#include "props/PropsWriter.h"

namespace mps {

std::vector<uint8_t> CameraPathData(const std::vector<std::array<float, 4>>& vertices, std::optional<int32_t> storedCount) {
    props::ByteWriter w;
    w.I32(storedCount ? *storedCount : static_cast<int32_t>(vertices.size())).Zeros(12);
    for (const auto& v : vertices)
        for (float f : v) w.F32(f);
    return w.bytes();
}

} // namespace mps
