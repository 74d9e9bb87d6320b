// Drawable models as the renderer reads them: a list of buffers, each pairing a geometry buffer
// (VIF1 upload packets) with a material; plus the display list's batch bookkeeping per buffer.
#pragma once

#include "Renderer/TextureSet.h"
#include "hw/memory.h"
#include "system/Types.h"

struct GeometryInstance {
    hw::GPtr<DmaEntry> tag;
    u32 frame;
    hw::GPtr<u32> ITOP;
};

struct GeometryBuffer {
    hw::GPtr<unsigned char> rawGeometry;
    u32 numEntries;
    hw::GPtr<TextureClump> textureClump;
    GeometryInstance previousInstance;
    u8 encodingFormat;
    u8 instanceDataSize;
    u16 quadwordSize;
};
static_assert(sizeof(GeometryBuffer) == 28);

struct ModelBuffer {
    hw::GPtr<GeometryBuffer> geometry;
    hw::GPtr<Material> material;
};

struct UnalignedVector {
    float x, y, z, w;
};

struct RendererModel {
    UnalignedVector scale;
    u16 numBuffers;
    u16 objectFlags;
    ModelBuffer buffer[1];
};
static_assert(sizeof(RendererModel) == 28);

constexpr u16 MODEL_FLAG_ONES_SCALE = 0x01, MODEL_FLAG_FACE_CAMERA = 0x04, MODEL_FLAG_NEVER_DRAWN = 0x10,
              MODEL_FLAG_ALWAYS_LIT = 0x40;
