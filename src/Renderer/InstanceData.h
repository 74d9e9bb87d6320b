// What one instance asks of the renderer, filled by the instance wrappers and consumed by the
// display list and the VIF1 packet writers.
#pragma once

#include "Renderer/TextureSet.h"
#include "system/Maths.h"
#include "system/Types.h"

struct ContextSwitchInfo {
    const void* vuData;
    u32 vuDataSize;
    const void* gifPacket;
    u32 gifPacketSize;
};

struct InstanceData {
    s32 preprocessRoutine;
    s32 drawingRoutine;
    bool contextSwitch;
    bool alwaysLit;
    float closestZ;
    s32 whichBin;
    u32 substanceId;
    unsigned char** blendCluts1;
    unsigned char** blendCluts2;
    float damageAmount;
    u32 contextSwitchDataSize;
    ContextSwitchInfo contextSwitchInfo;
    u32 contextRestoreDataSize;
    ContextSwitchInfo contextRestoreInfo;
    u32 preprocessInstanceDataSize;
    struct {
        float morph;
        int numberMatrices;
        MAm4** matrices;
        float scale[3];
    } preprocessInfo;
    const VuInstanceGifPacket* drawingGifPacket;
    const VuInstanceGifPacket* secondDrawingGifPacket;
    u32 drawingInstanceDataSize;
    struct {
        const MAm4* instanceToWorld;
        MAv4 scale;
        const MAv4* lights[7]; // three directions, three colours, ambient (routine 14)
        u32 maxX, maxY;        // routine 18
        const MAv4* shadowScale;
        const MAv4* shadowTranslate;
    } drawingInfo;
};
