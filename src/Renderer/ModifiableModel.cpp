/*
 * Builds and tears down a tree of wrappers over a model: one per model buffer, one per geometry
 * buffer, one per batch. newModifiableModel starts it and each constructor builds the level below,
 * down to parse_m, which walks the raw bytes batch by batch. The wrappers point into the model's
 * memory and free only themselves, so the model must outlive any use of them.
 */
#include "Renderer/ModifiableModel.h"

#include <new>

#include "System/Heap/Heap.h"

ModifiableGeometry::ModifiableGeometry(GeometryBuffer* b) : buffer_m(b), numBatches_m(0), batch_m(nullptr) { parse_m(b); }

ModifiableGeometry::~ModifiableGeometry() {
    for (u32 i = 0; i < numBatches_m; ++i) deleteBatch_m(batch_m[i]);
    HeapFree(batch_m);
}

GeometryBatch* ModifiableGeometry::newBatch_m(unsigned char* raw) {
    switch (buffer_m->encodingFormat) {
    case GPS2_FORMAT: return new GeometryBatch(raw, GPS2_FORMAT);
    case HIGPS2_FORMAT: return new GeometryBatch(raw, HIGPS2_FORMAT);
    case SHADOWGPS2_FORMAT: return new ShadowGps2Batch(raw);
    case PPS2_FORMAT: return new Pps2Batch(raw);
    default: return nullptr;
    }
}

void ModifiableGeometry::deleteBatch_m(GeometryBatch* b) { delete b; }

u32 ModifiableGeometry::getNumBatches_m(unsigned char* raw) {
    if (!raw || !entriesPerBatch(buffer_m->encodingFormat)) return 0;
    u32 n = 0, total = 0;
    // Sizes derive from each batch's count byte, the same byte setNumEntries overwrites, so a
    // block must be wrapped while its counts still show full capacity. With numEntries 60 and
    // counts of 25, 25 and 10, total runs 25, 50, 60 and n is 3.
    while (total < buffer_m->numEntries) {
        GeometryBatch probe(raw, buffer_m->encodingFormat);
        if (!probe.maxEntries_m) break; // a damaged block must not loop for ever
        total += probe.maxEntries_m;
        raw += probe.sizeOf();
        ++n;
    }
    return n;
}

void ModifiableGeometry::parse_m(GeometryBuffer* b) {
    unsigned char* raw = b->rawGeometry.get();
    numBatches_m = getNumBatches_m(raw);
    // At least one slot is requested, so a block without batches does not ask the heap for zero
    // bytes.
    batch_m = static_cast<GeometryBatch**>(HeapAllocate(sizeof(GeometryBatch*) * (numBatches_m ? numBatches_m : 1), 16));
    for (u32 i = 0; i < numBatches_m; ++i) {
        batch_m[i] = newBatch_m(raw);
        raw += batch_m[i]->sizeOf();
    }
}

ModifiableModelBuffer::ModifiableModelBuffer(ModelBuffer* b)
    : geometry_m(new ModifiableGeometry(b->geometry.get())), buffer_m(b) {}

ModifiableModelBuffer::~ModifiableModelBuffer() { delete geometry_m; }

ModifiableModel::~ModifiableModel() {
    for (u32 i = 0; i < numBuffers_m; ++i) delete buffer_m[i];
    HeapFree(buffer_m);
}

namespace {
// A zero scale component gives 0 instead of infinity; a scale of 4 gives 0.25.
float Reciprocal(float f) { return f != 0.0f ? 1.0f / f : 0.0f; }
} // namespace

ModifiableModel* newModifiableModel(RendererModel* model) {
    if (!model) return nullptr;
    auto* m = new ModifiableModel;
    m->model_m = model;
    m->scale_m = MAv4(Reciprocal(model->scale.x), Reciprocal(model->scale.y), Reciprocal(model->scale.z), 0.0f);
    m->numBuffers_m = model->numBuffers;
    m->buffer_m = static_cast<ModifiableModelBuffer**>(HeapAllocate(sizeof(ModifiableModelBuffer*) * (model->numBuffers ? model->numBuffers : 1), 16));
    for (u32 i = 0; i < model->numBuffers; ++i) m->buffer_m[i] = new ModifiableModelBuffer(&model->buffer[i]);
    return m;
}
