// A texture set made by the project's writer and loaded as the game loads one, for tests that
// need real materials: the particles' own set, or one flat-coloured picture.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "System/Heap/Heap.h"
#include "tsc/SfxSet.h"
#include "tsc/TscWriter.h"

namespace kvtest {

inline SCompiledTsdHeader* LoadTestSet(const tsc::SetDesc& desc, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!tsc::WriteTsc(desc, bytes, error)) return nullptr;
    auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
    std::memcpy(p, bytes.data(), bytes.size());
    return resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(p), unsigned(bytes.size()));
}

// The effects' set with every picture flat opaque white (128 in every channel), so that a sprite
// draws in its vertex colour at its alpha.
inline SCompiledTsdHeader* LoadFlatSfxSet(std::string& error) {
    tsc::Image flat;
    flat.width = flat.height = tsc::kSfxPictureSize;
    flat.pixels.assign(flat.width * flat.height, 0x80808080u);
    return LoadTestSet(tsc::BlendedPictureSet(std::vector<tsc::Image>(tsc::kSfxMaterials, flat), 1), error);
}

} // namespace kvtest
