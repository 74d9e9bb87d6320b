// Modifiable models: a wrapper over a run-time model whose raw geometry is rewritten in place
// (shadow volumes, particles, the effects' surfaces). The design choice: batches are found by
// walking their sizes from the header count bytes, never from a table stored in the block, so
// a wrapper fits any block newModel made; the wrapper never owns the model it wraps.
#pragma once

#include "Renderer/Geometry.h"
#include "System/Heap/HeapNew.h"
#include "Renderer/Model.h"
#include "system/Maths.h"
#include "system/Types.h"

class GeometryBatch {
    KV_HEAP_NEW

    GeometryBatch(unsigned char* raw, u8 type) : batch_m(raw), maxEntries_m(raw[4]), type_m(type) {}
    virtual ~GeometryBatch() = default;
    // Bytes of the raw batch, from its capacity.
    virtual u32 sizeOf() const { return batchSize(type_m, maxEntries_m); }

    u32 numEntries() const { return batch_m[4]; }
    void setNumEntries(u32 n) { batch_m[4] = static_cast<unsigned char>(n); }
    u32 softMaxEntries() const { return maxEntries_m; }
    void setBoundingSphereFlag(bool on) { batch_m[5] = on ? 1 : 0; }

    unsigned char* batch_m;
    u8 maxEntries_m;
    u8 type_m;
};

// Format 5: quantised positions and the normal-and-flag stream.
class ShadowGps2Batch : public GeometryBatch {
public:
    explicit ShadowGps2Batch(unsigned char* raw) : GeometryBatch(raw, SHADOWGPS2_FORMAT) {}
    unsigned char* position(u32 i) const { return batch_m + 40 + 6 * i; }
    unsigned char* normal(u32 i) const { return batch_m + 40 + ((6 * maxEntries_m + 3) & ~3u) + 4 + 8 * i; }
};

// Format 3: the per-particle fields of Particles.
struct Pps2BatchFormat {
    struct Rgba { u8 r, g, b, a; };
    struct Size { u16 width, height, pad0, pad1; };
    struct Uv { u16 u0, v0, u1, v1; };
};

class Pps2Batch : public GeometryBatch {
public:
    explicit Pps2Batch(unsigned char* raw) : GeometryBatch(raw, PPS2_FORMAT) {}
    unsigned char* position(u32 s) const { return batch_m + 16 + 12 * s; }
    unsigned char* rgba(u32 s) const { return batch_m + 20 + 12 * maxEntries_m + 4 * s; }
    unsigned char* size(u32 s) const { return batch_m + 28 + 16 * maxEntries_m + 16 * s; }
    unsigned char* uv(u32 s) const { return batch_m + 36 + 16 * maxEntries_m + 16 * s; }
};

class ModifiableGeometry {
    KV_HEAP_NEW

    explicit ModifiableGeometry(GeometryBuffer* b);
    ~ModifiableGeometry();
    ModifiableGeometry(const ModifiableGeometry&) = delete;
    ModifiableGeometry& operator=(const ModifiableGeometry&) = delete;

    u32 getNumBatches_m(unsigned char* raw);
    GeometryBatch* newBatch_m(unsigned char* raw);
    void deleteBatch_m(GeometryBatch* b);
    void parse_m(GeometryBuffer* b);

    GeometryBuffer* buffer_m;
    u32 numBatches_m;
    GeometryBatch** batch_m;
};

class ModifiableModelBuffer {
    KV_HEAP_NEW

    explicit ModifiableModelBuffer(ModelBuffer* b);
    ~ModifiableModelBuffer();
    ModifiableModelBuffer(const ModifiableModelBuffer&) = delete;
    ModifiableModelBuffer& operator=(const ModifiableModelBuffer&) = delete;

    ModifiableGeometry* geometry_m;
    ModelBuffer* buffer_m;
};

class ModifiableModel {
    KV_HEAP_NEW

    ModifiableModel() {}
    ~ModifiableModel();
    ModifiableModel(const ModifiableModel&) = delete;
    ModifiableModel& operator=(const ModifiableModel&) = delete;

    RendererModel* model_m = nullptr;
    MAv4 scale_m{0, 0, 0, 0};
    u32 numBuffers_m = 0;
    ModifiableModelBuffer** buffer_m = nullptr;
};

// Wraps every buffer of a model (scale_m = the reciprocal of the model's scale); null when the
// heap is full.
ModifiableModel* newModifiableModel(RendererModel* model);
