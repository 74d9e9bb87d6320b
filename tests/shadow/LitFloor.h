// The floor the shadow pictures are drawn on: one quad at y = 0 over |x| < kHalfWidth and
// kNear < z < kFar, textured with one opaque colour, in the game heap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Geometry.h"
#include "System/Heap/Heap.h"
#include "gps/GpsWriter.h"
#include "tsc/TscWriter.h"

namespace kvtest::shadow {

constexpr float kHalfWidth = 30.0f, kNear = 2.0f, kFar = 60.0f;

inline uint8_t* HeapCopy(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(HeapAllocate(unsigned(bytes.size()), 128));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// A texture set of one 8 x 8 texture of one texel under material 0, in the game heap; null when
// it is refused (WriteTsc's refusal is a test failure).
inline SCompiledTsdHeader* OneTexelSet(uint32_t texel) {
    tsc::SetDesc set;
    tsc::Image img;
    img.width = img.height = 8;
    img.pixels.assign(64, texel);
    set.textures.push_back({img, tsc::Format::CT32});
    tsc::SubstanceDesc sub;
    sub.texture = 0;
    set.substances.push_back(sub);
    set.materials.push_back({0, 0, {0}});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(set, bytes, error)) << error;
    return resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(HeapCopy(bytes)), unsigned(bytes.size()));
}

// One model's geometry in the game heap, resolved against a texture set: its renderer model, or
// null with a test failure.
inline RendererModel* ResolvedModel(const gps::ModelDesc& model, SCompiledTsdHeader* textures) {
    std::vector<uint8_t> geometry = gps::WriteGeometry({model});
    auto* g = reinterpret_cast<ConvertedGeometry*>(HeapCopy(geometry));
    const bool ok = resolvePointers(g, textures, unsigned(geometry.size()));
    EXPECT_TRUE(ok) << geometryLastError();
    return ok ? g->model[0].get() : nullptr;
}

// The floor's renderer model with texel as its colour, or null (with a test failure).
inline RendererModel* MakeLitFloor(uint32_t texel) {
    SCompiledTsdHeader* textures = OneTexelSet(texel);
    EXPECT_NE(textures, nullptr);
    if (!textures) return nullptr;

    auto vertex = [](float x, float z) {
        gps::Vertex v;
        v.x = x, v.z = z, v.s = 0.5f, v.t = 0.5f;
        return v;
    };
    const gps::Vertex a = vertex(-kHalfWidth, kNear), b = vertex(kHalfWidth, kNear), c = vertex(kHalfWidth, kFar),
                      d = vertex(-kHalfWidth, kFar);
    gps::ModelDesc floor;
    floor.buffers.push_back({0, {{{a, b, c}}, {{a, c, d}}}});
    return ResolvedModel(floor, textures);
}

} // namespace kvtest::shadow
