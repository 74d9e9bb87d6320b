/*
 * Turns model instances into entries on a frame's GIF chain (texture uploads) and VIF1 chain
 * (geometry). Each model buffer first links its clump's partition, then adds its material, whose
 * substances supply the GIF packets for one geometry entry per pass. Both chains must be
 * initialised and started before instances go in. The caller's instance data doubles as scratch
 * space, so some fields are put back afterwards.
 */
#include "Renderer/DisplayList.h"

#include <cmath>

#include "Renderer/FrontEnd.h"
#include "Renderer/Substance.h"

namespace {

// One test guards both adds, so a partition already used this frame is linked into neither chain
// again.
void _addPartition(DisplayList* list, TexturePartition* p, unsigned frame) {
    if (!p || isUsedThisFrame(p, frame)) return;
    addPartition(p, &list->gifChain, frame);
    addPartition(p, &list->vif1Chain);
}

void _addInstance(DisplayList* list, ModelBuffer* buffer, InstanceData* data, unsigned frame, unsigned char* clut1,
                  unsigned char* clut2) {
    GeometryBuffer* g = buffer->geometry.get();
    Material* m = buffer->material.get();
    if (!g || !m) return;
    TextureClump* clump = g->textureClump.get();
    _addPartition(list, clump ? clump->partition.get() : nullptr, frame);
    u32 savedId = data->substanceId;
    // Substance 1 replaces substance 0 only for this buffer; the saved id returns after the loop,
    // so the next buffer chooses from the caller's value.
    if (data->damageAmount < windowDamage_g && data->substanceId == 0 && m->materialType == 3 && m->numSubstances >= 2)
        data->substanceId = 1;
    // One slot per pass, so the count from addMaterial must not exceed four. A null secondary
    // means no second packet.
    Substance* primary[4] = {};
    Substance* secondary[4] = {};
    bool alwaysLit = data->alwaysLit;
    u32 id = data->substanceId;
    int n = addMaterial(m, &list->gifChain, data->closestZ, id, primary, secondary, alwaysLit, clut1 ? clut1 : clut2);
    for (int i = 0; i < n; ++i) {
        data->alwaysLit = alwaysLit || data->alwaysLit;
        data->secondDrawingGifPacket = secondary[i] ? &secondary[i]->gifPacket : nullptr;
        finaliseInstance(data, &primary[i]->gifPacket);
        addInstanceInfo(list->vif1Chain.chain.get(), g, data, frame, list->gifChain.chain.get());
    }
    data->substanceId = savedId;
}

} // namespace

void initialiseDisplayList(DisplayList* list, DmaChain* vif1Chain, DmaChain* gifChain) {
    initialiseGifChain(&list->gifChain, gifChain);
    initialiseVif1Chain(&list->vif1Chain, vif1Chain);
    list->gifChainSplits.numSplits = 0;
    list->gifChainSplits.nextSplit = 0;
}

void startDisplayList(DisplayList* list) {
    startGifChain(&list->gifChain, &list->gifChainSplits);
    start(&list->vif1Chain);
}

void addInstance(DisplayList* list, RendererModel* model, InstanceData* data, unsigned frame) {
    Renderer& r = renderer_m();
    MAv4 factor = (model->objectFlags & MODEL_FLAG_ONES_SCALE) ? MAv4(1.0f, 1.0f, 1.0f, 1.0f) : r.grow;
    const MAm4* callerMatrix = data->drawingInfo.instanceToWorld;
    MAm4 facing;
    // Turns the instance about its up row towards the horizontal line from the camera. Row 0 is
    // row 1 cross row 2: up (0,1,0) and direction (0,0,1) give (1,0,0).
    if ((model->objectFlags & MODEL_FLAG_FACE_CAMERA) && (data->drawingRoutine == 6 || data->drawingRoutine == 8) &&
        callerMatrix) {
        const MAm4& m = *callerMatrix;
        MAv4 dir = m[3] - r.frameData.cameraPosition;
        dir[1] = 0.0f;
        float l = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
        // Skipped at zero length to avoid dividing by zero.
        if (l > 0.0f) dir = dir / l;
        dir[3] = 0.0f;
        facing[2] = dir;
        facing[1] = m[1];
        const MAv4& a = facing[1];
        const MAv4& b = facing[2];
        facing[0] = MAv4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f);
        facing[3] = m[3];
        data->drawingInfo.instanceToWorld = &facing;
    }
    if (data->preprocessRoutine == 4) {
        data->preprocessInfo.scale[0] = model->scale.x;
        data->preprocessInfo.scale[1] = model->scale.y;
        data->preprocessInfo.scale[2] = model->scale.z;
    }
    switch (data->drawingRoutine) {
    case 6: case 8: case 10: case 12: case 14: case 24: {
        // Scales the caller's data in place without restoring it: with factor 1 and model scale 2,
        // a scale of 1 becomes 2, and 4 if the same data is added again.
        MAv4& s = data->drawingInfo.scale;
        s = MAv4(s[0] * model->scale.x * factor[0], s[1] * model->scale.y * factor[1], s[2] * model->scale.z * factor[2],
                 s[3] * model->scale.w * factor[3]);
        break;
    }
    default: break;
    }
    bool alwaysLit = data->alwaysLit;
    for (u32 i = 0; i < model->numBuffers; ++i) {
        unsigned char* clut1 = data->blendCluts1 ? data->blendCluts1[i] : nullptr;
        unsigned char* clut2 = data->blendCluts2 ? data->blendCluts2[i] : nullptr;
        _addInstance(list, &model->buffer[i], data, frame, clut1, clut2);
        // A pass can leave this flag set, so it is reset before the next buffer.
        data->alwaysLit = alwaysLit;
    }
    // The pointer may refer to the local matrix, which dies on return.
    data->drawingInfo.instanceToWorld = callerMatrix;
}
