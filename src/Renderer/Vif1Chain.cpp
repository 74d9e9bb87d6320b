// VIF1 packets: the per-frame packet, the instance blocks batched per geometry buffer, the
// routine calls and the microcode upload.
#include <cstdio>
#include <cstring>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "hw/clock.h"
#include "vu/Microcode.h"
#include "vu/VuContract.h"

namespace {

// Turns draw requests into VIF codes and VU1 data on a DMA chain whose bins are added first and
// are each closed with an interrupt by finalise. finaliseInstance has to size an instance before
// addInstanceInfo, which writes its blocks in the order context switch, preprocess, drawing,
// context restore, and either joins the geometry buffer's batch of the same frame or opens a new
// one. While a clump is not yet split, drawing it also splits the GIF chain and queues an
// interrupt. Frame constants and microcode are sent separately, and the CPU waits for them.
u32 unpackV4_32(u32 n, u32 address) { return VIF_UNPACK_V4_32 | (n & 0xFF) << 16 | address; }

// A null source still fills its quadwords, with zeros, so the data behind it keeps its place.
void copyQwords(u32* dst, const void* src, u32 qwords) {
    if (src && qwords) std::memcpy(dst, src, 16 * qwords);
    else if (qwords) std::memset(dst, 0, 16 * qwords);
}

// A null matrix becomes the identity, not zeros, which would collapse every vertex to one point.
void copyMatrix(u32* dst, const MAm4* m) {
    if (m) std::memcpy(dst, m, 64);
    else {
        MAm4 id = MAm4::CreateIdentity();
        std::memcpy(dst, &id, 64);
    }
}

void copyVector(u32* dst, const MAv4* v) {
    if (v) std::memcpy(dst, v, 16);
    else std::memset(dst, 0, 16);
}

// Routine 22: header, the VU data size, the VU data, the GIF packet.
u32* copyContextBlock(u32* q, const ContextSwitchInfo& info, u32 size) {
    // The destination is chosen by size alone: data of exactly kContextRestorerQwords goes to 0,
    // and any other size to the tint destination.
    u32 dest = info.vuDataSize == vu::kContextRestorerQwords ? 0 : vu::kTintDestination;
    q[0] = 22;
    q[1] = dest;
    q[2] = info.gifPacketSize;
    q[3] = size;
    std::memset(q + 4, 0, 16);
    q[4] = info.vuDataSize;
    copyQwords(q + 8, info.vuData, info.vuDataSize);
    // The GIF packet follows two header quadwords and the VU data. With 4 quadwords of VU data and
    // 3 of GIF packet, the data fills quadwords 2 to 5, the packet 6 to 8, and size must be 9.
    copyQwords(q + 8 + 4 * info.vuDataSize, info.gifPacket, info.gifPacketSize);
    return q + 4 * size;
}

// Every PRIM write of the packet with alpha blending on, for the damage pass.
void makeDamageGifPacket(u32* packet, u32 qwords) {
    u64* q = reinterpret_cast<u64*>(packet);
    // Starts at 1 because quadword 0 is the GIF tag. The others are read as A+D pairs, value in
    // the low half and register number in the high half; 0x40 is PRIM's alpha blend bit.
    for (u32 i = 1; i < qwords; ++i)
        if ((q[2 * i + 1] & 0xFF) == GS_PRIM) q[2 * i] |= 0x40;
}

// Writes a header quadword, then a record whose layout depends on the routine, with the GIF packet
// at quadword gifAt of it. Each gifAt must agree with the size finaliseInstance reserves: routine
// 12 with a 5-quadword packet needs 1 + 12 + 5 = 18.
u32* copyDrawingBlock(u32* q, const InstanceData& d) {
    const u32 size = d.drawingInstanceDataSize;
    const VuInstanceGifPacket* gif = d.drawingGifPacket;
    const u32 gifQw = gif ? gif->sizeInQuadWords : 0;
    // Clearing first makes the quadwords a routine leaves unset read as zero.
    std::memset(q, 0, 16 * size);
    q[0] = static_cast<u32>(d.drawingRoutine) | (d.alwaysLit ? vu::kVuAlwaysLit : 0) |
           (d.contextSwitch ? 0 : vu::kVuNoContextSwitch);
    q[3] = size;
    u32* r = q + 4; // the record
    u32 gifAt = 0;  // quadword of the record where the GIF packet goes
    const Frustrum& clip = renderer_m().frameData.frustra[1];
    switch (d.drawingRoutine) {
    case 0: gifAt = 2; break;
    case 6:
    case 24:
    case 8:
    case 10:
    case 12: {
        copyMatrix(r, d.drawingInfo.instanceToWorld);
        std::memcpy(r + 16, &d.drawingInfo.scale, 16);
        if (d.drawingRoutine == 6) gifAt = 5;
        else if (d.drawingRoutine == 24) {
            float morph[4] = {d.preprocessInfo.morph, 1.0f - d.preprocessInfo.morph, 0.0f, 0.0f};
            std::memcpy(r + 20, morph, 16);
            gifAt = 6;
        } else if (d.drawingRoutine == 8) {
            std::memcpy(r + 20, clip.plane_m, 5 * 16);
            // The damage pass's weight rides in the scale's w, which no routine reads as scale.
            if (d.secondDrawingGifPacket) std::memcpy(r + 19, &d.damageAmount, 4);
            gifAt = 10;
        } else {
            MAv4 camera = renderer_m().frameData.cameraPosition;
            std::memcpy(r + 28, &camera, 16);
            // The matrix covers record quadwords 8 to 11, but quadword 11 is then taken by the GIF
            // packet in routine 10 and by the clip plane in routine 12. Only its first three
            // quadwords reach the VU, and the plane has to be copied after the matrix.
            copyMatrix(r + 32, d.drawingInfo.instanceToWorld);
            gifAt = 11;
            if (d.drawingRoutine == 12) {
                std::memcpy(r + 44, &clip.plane_m[0], 16);
                gifAt = 12;
            }
        }
        break;
    }
    case 14:
        // Lights 3 to 5 go to quadwords 0 to 2, light 6 to quadword 3 and lights 0 to 2 to
        // quadwords 4 to 6; a null light becomes zeros.
        for (int i = 0; i < 3; ++i) copyVector(r + 4 * i, d.drawingInfo.lights[3 + i]);
        copyVector(r + 12, d.drawingInfo.lights[6]);
        for (int i = 0; i < 3; ++i) copyVector(r + 16 + 4 * i, d.drawingInfo.lights[i]);
        copyMatrix(r + 32, d.drawingInfo.instanceToWorld);
        std::memcpy(r + 48, &d.drawingInfo.scale, 16);
        std::memcpy(r + 52, &clip.plane_m[0], 16);
        gifAt = 14;
        break;
    case 18: r[0] = d.drawingInfo.maxX; r[1] = d.drawingInfo.maxY; gifAt = 2; break;
    case 20:
        copyVector(r, d.drawingInfo.shadowTranslate);
        std::memcpy(r + 4, &renderer_m().frameData.cameraPosition, 16);
        copyVector(r + 16, d.drawingInfo.shadowScale);
        std::memcpy(r + 20, clip.plane_m, 5 * 16);
        gifAt = 10;
        break;
    default: gifAt = 0; break;
    }
    // The 1 counts the header quadword. A packet that would run past the reserved size is left out
    // and its space stays zero.
    if (gifAt + gifQw + 1 <= size) copyQwords(r + 4 * gifAt, gif ? gif->packet.get() : nullptr, gifQw);
    // The damage packet is copied with the first packet's length, so both must be equally long.
    // Blending is switched on in the copy, which leaves the shared source packet unchanged.
    if (d.drawingRoutine == 8 && d.secondDrawingGifPacket && gifAt + 2 * gifQw + 1 <= size) {
        u32* damage = r + 4 * (gifAt + gifQw);
        copyQwords(damage, d.secondDrawingGifPacket->packet.get(), gifQw);
        makeDamageGifPacket(damage, gifQw);
    }
    return q + 4 * size;
}

// Routine 2 gets the morph weight and its complement, such as 0.25 and 0.75. Routine 4 gets a
// scale quadword with w zero, then the matrices from block quadword 2 on, so three matrices make
// 14 quadwords.
u32* copyPreprocessBlock(u32* q, const InstanceData& d) {
    const u32 size = d.preprocessInstanceDataSize;
    std::memset(q, 0, 16 * size);
    q[0] = static_cast<u32>(d.preprocessRoutine);
    q[3] = size;
    float* r = reinterpret_cast<float*>(q + 4);
    if (d.preprocessRoutine == 2) {
        r[0] = d.preprocessInfo.morph;
        r[1] = 1.0f - d.preprocessInfo.morph;
    } else if (d.preprocessRoutine == 4) {
        std::memcpy(r, d.preprocessInfo.scale, 12);
        for (int i = 0; i < d.preprocessInfo.numberMatrices; ++i)
            copyMatrix(q + 8 + 16 * i, d.preprocessInfo.matrices ? d.preprocessInfo.matrices[i] : nullptr);
    }
    return q + 4 * size;
}

// The routine call of a batch: ITOP and MSCAL in the tag, then MSCNT and three NOPs.
DmaEntry* _addRoutine(DmaChain* chain, DmaEntry* behind) {
    // The ITOP here is only a placeholder: addInstanceInfo stores the block count in it and raises
    // it as instances join. It stands ahead of MSCAL because the microprogram takes its ITOP value
    // when it starts.
    DmaEntry* e = addDmaPacket(chain, behind, 1);
    if (!e) return nullptr;
    u32* v = dmaEntryVif(e);
    v[0] = VIF_ITOP;
    v[1] = VIF_MSCAL | (vu::kTransformPreprocessor / 8);
    u32* q = static_cast<u32*>(dmaPacketData(e));
    q[0] = VIF_MSCNT;
    q[1] = q[2] = q[3] = VIF_NOP;
    return e;
}

} // namespace

void initialiseVif1Chain(Vif1Chain* vif1Chain, DmaChain* chain) {
    vif1Chain->chain = chain;
    for (int i = kNumBins - 1; i >= 0; --i) vif1Chain->bin[i] = addBin(chain, nullptr);
}

void finalise(Vif1Chain* vif1Chain) {
    for (int i = 0; i < kNumBins; ++i) {
        DmaEntry* e = addDmaPacket(vif1Chain->chain.get(), vif1Chain->bin[i].get(), 0);
        // FLUSHA waits for the VU1 program and the GIF transfers to end before the interrupt is
        // raised, and even a bin with nothing drawn gets one.
        if (e) dmaEntryVif(e)[1] = VIF_FLUSHA_IRQ;
    }
}

void start(Vif1Chain* vif1Chain) { startDma(vif1Chain->chain.get()); }
bool isFinished(Vif1Chain* vif1Chain) { return isDmaFinished(vif1Chain->chain.get()); }

void uploadVU1Code(_sceDmaTag* code) {
    vuRegisterRoutines();
    DmaChain* chain = reinterpret_cast<DmaChain*>(rendererStatics()->microcodeChain);
    initialiseDmaChain(chain, 1, 5);
    addDmaDataByCall(chain, nullptr, code);
    startDma(chain);
    int spins = 0;
    while (!isDmaFinished(chain)) dmaWaitStep(spins);
}

void addFrameData(DmaChain* vif1Chain, PerFrameVifPacket* packet) {
    // maxQWords leaves out the chain's header, so it is added back to pass the full buffer size;
    // without that, each initialisation would shrink the chain.
    int buffer = vif1Chain->maxQWords + kDmaChainHeaderQWords;
    initialiseDmaChain(vif1Chain, 1, buffer);
    // Only a reference to the packet is queued, so it must stay unchanged until the wait below
    // ends. The chain is then reset, so this has to come before the frame's bins are added.
    addDmaDataByRef(vif1Chain, nullptr, reinterpret_cast<const unsigned char*>(packet), 50);
    startDma(vif1Chain);
    int spins = 0;
    while (!isDmaFinished(vif1Chain)) dmaWaitStep(spins);
    initialiseDmaChain(vif1Chain, 1, buffer);
}

void setPerFrameVifPacket(PerFrameVifPacket* p, const MAm4* worldToCamera, const MAm4* cameraToScreen,
                          const MAv4* clipPlanes, MAv4 ambient, MAv4 colour, MAv4 direction, bool wireframe) {
    std::memset(p, 0, sizeof *p);
    p->stcycl = VIF_STCYCL44;
    p->unpack = unpackV4_32(vu::kFrameDataQwords, 0);
    std::memcpy(p->data[vu::kWorldToCamera], worldToCamera, 64);
    std::memcpy(p->data[vu::kCameraToScreen], cameraToScreen, 64);
    std::memcpy(p->data[vu::kClipPlanes], clipPlanes, 5 * 16);
    // Translating by -2048 and then scaling by 1/2048 takes GS coordinates 0, 2048 and 4096 to -1,
    // 0 and 1.
    const float scale[4] = {1.0f / 2048.0f, 1.0f / 2048.0f, 1.0f, 1.0f};
    const float translate[4] = {-2048.0f, -2048.0f, 0.0f, 0.0f};
    std::memcpy(p->data[vu::kClippingScale], scale, 16);
    std::memcpy(p->data[vu::kClippingTranslate], translate, 16);
    std::memcpy(p->data[vu::kAmbient], &ambient, 16);
    std::memcpy(p->data[vu::kLightColour], &colour, 16);
    std::memcpy(p->data[vu::kLightDirection], &direction, 16);
    u64* r = reinterpret_cast<u64*>(p->restoreData);
    gifTagAD(r, 5, true);
    gifAD(r + 2, 0, GS_ALPHA_1, 0x44);
    gifAD(r + 2, 1, GS_CLAMP_1, 0);
    gifAD(r + 2, 2, GS_TEX1_1, 0x61);
    gifAD(r + 2, 3, GS_FBA_1, 0);
    // TA0 0x7F; bit 22 is not a field (TA1 sits in bits 32-39), so TA1 is 0.
    gifAD(r + 2, 4, GS_TEXA, 0x40007Full);
    // One-register packets: the wireframe cheat draws every primitive's attributes from PRMODE
    // instead of PRIM, with nothing else changed.
    gifTagAD(r + 12, 1, true);
    gifAD(r + 14, 0, GS_PRMODECONT, wireframe ? 0 : 1);
    p->mscal = VIF_MSCAL | (vu::kGlobalPreprocessor / 8);
    p->base = VIF_BASE;
    p->offset = VIF_OFFSET;
    p->nop = VIF_NOP;
}

// Computes every block size from the chosen routines, so the routines, context data, matrix count
// and second GIF packet must be set beforehand. The 2 added to each context size is its two header
// quadwords.
void finaliseInstance(InstanceData* d, const VuInstanceGifPacket* gifPacket) {
    d->drawingGifPacket = gifPacket;
    const u32 g = gifPacket ? gifPacket->sizeInQuadWords : 0;
    d->contextSwitchDataSize =
        d->contextSwitch ? d->contextSwitchInfo.vuDataSize + d->contextSwitchInfo.gifPacketSize + 2 : 0;
    d->contextRestoreDataSize =
        d->contextSwitch ? d->contextRestoreInfo.vuDataSize + d->contextRestoreInfo.gifPacketSize + 2 : 0;
    d->preprocessInstanceDataSize = d->preprocessRoutine == 2   ? 2
                                    : d->preprocessRoutine == 4 ? 4 * d->preprocessInfo.numberMatrices + 2
                                                                : 0;
    u32 extra;
    switch (d->drawingRoutine) {
    case 0:
    case 18: extra = 3; break;
    case 6: extra = 8; break;
    // A damage pass reserves room for a second packet as long as the first: with 5 quadwords, 5 +
    // 11 + 5 = 21.
    case 8: extra = 11 + (d->secondDrawingGifPacket ? g : 0); break;
    case 10: extra = 12; break;
    case 12: extra = 13; break;
    case 14: extra = 15; break;
    case 20: extra = 11; break;
    case 24: extra = 7; break;
    default: extra = 3; break;
    }
    d->drawingInstanceDataSize = g + extra;
}

void addInstanceInfo(DmaChain* chain, GeometryBuffer* buffer, const InstanceData* d, unsigned frame,
                     DmaChain* gifChain) {
    const u32 n = d->contextSwitchDataSize + d->contextRestoreDataSize + d->preprocessInstanceDataSize +
                  d->drawingInstanceDataSize;
    // Counts the blocks the VU has to walk through: the drawing, an optional preprocess, and a
    // switch and restore pair.
    const u32 blocks = 1 + (d->preprocessRoutine >= 0 ? 1 : 0) + (d->contextSwitch ? 2 : 0);
    if (n > vu::kMaxInstanceQwords) {
        // More than the microcode's instance area: it would overwrite the geometry buffers.
        std::printf("Instance data of %u quadwords does not fit; instance dropped\n", n);
        return;
    }
    GeometryInstance& prev = buffer->previousInstance;
    DmaEntry* first = prev.tag.get();
    // The frame test keeps a tag left from another frame from being used. Routines 2 and 4 always
    // open their own batch, and nothing joins a batch whose first block is routine 2.
    bool join = prev.frame == frame && first && buffer->instanceDataSize + n < vu::kMaxInstanceQwords + 1 &&
                d->preprocessRoutine != 2 && d->preprocessRoutine != 4 &&
                (static_cast<u32*>(dmaPacketData(first))[0] & vu::kVuRoutineMask) != 2;
    DmaEntry* packet;
    if (join) {
        packet = addDmaPacket(chain, first, static_cast<int>(n));
        if (!packet) return;
        // The data is unpacked right behind what the batch already holds: with 20 quadwords there,
        // 15 more start at kInstanceData + 20 and the size becomes 35. As each packet carries its
        // own address, the order among joined packets does not matter.
        dmaEntryVif(packet)[1] = unpackV4_32(n, vu::kInstanceData + buffer->instanceDataSize);
    } else {
        TextureClump* clump = buffer->textureClump.get();
        packet = addDmaPacket(chain, clump ? clump->geometry.get() : nullptr, static_cast<int>(n));
        if (!packet) return;
        // Waits for the running VU1 program to end, since this batch overwrites the instance area
        // it may still be reading.
        dmaEntryVif(packet)[0] = VIF_FLUSHE;
        dmaEntryVif(packet)[1] = unpackV4_32(n, vu::kInstanceData);
    }
    u32* q = static_cast<u32*>(dmaPacketData(packet));
    if (d->contextSwitch) q = copyContextBlock(q, d->contextSwitchInfo, d->contextSwitchDataSize);
    if (d->preprocessRoutine >= 0) q = copyPreprocessBlock(q, *d);
    q = copyDrawingBlock(q, *d);
    if (d->contextSwitch) copyContextBlock(q, d->contextRestoreInfo, d->contextRestoreDataSize);

    if (join) {
        buffer->instanceDataSize = static_cast<u8>(buffer->instanceDataSize + n);
        // Only the low 10 bits, the count, change; the command bits stay. This makes the routine
        // call already queued cover the joined blocks too.
        u32* itop = prev.ITOP.get();
        *itop = (*itop & ~0x3FFu) | (((*itop & 0x3FF) + blocks) & 0x3FF);
        return;
    }
    DmaEntry* ref = addDmaDataByRef(chain, packet, buffer->rawGeometry.get(), buffer->quadwordSize);
    DmaEntry* routine = ref ? _addRoutine(chain, packet) : nullptr;
    // On failure the buffer keeps describing its earlier batch, so no later instance joins this
    // incomplete one.
    if (!routine) return;
    prev.tag = packet;
    prev.frame = frame;
    prev.ITOP = &dmaEntryVif(routine)[0];
    dmaEntryVif(routine)[0] = VIF_ITOP | blocks;
    buffer->instanceDataSize = static_cast<u8>(n);
    TextureClump* clump = buffer->textureClump.get();
    if (clump && !clump->split) {
        split(clump, gifChain);
        clump->geometry = ref;
        // Replaces one of the NOPs after MSCNT, so the interrupt waits until this batch has been
        // drawn.
        static_cast<u32*>(dmaPacketData(routine))[2] = VIF_FLUSHA_IRQ;
    }
}

// Returns room for the caller to fill with qwords quadwords of GIF data, or null with the clump
// unchanged when the packet cannot be added. The count is merged into DIRECT's 16-bit field, where
// 0 would mean 65536, so it must be 1 to 65535.
u32* addDirectPacket(Vif1Chain* vif1Chain, TextureClump* clump, DmaChain* gifChain, u32 qwords) {
    DmaChain* chain = vif1Chain->chain.get();
    DmaEntry* former = clump->geometry.get();
    DmaEntry* e = addDmaPacket(chain, former, static_cast<int>(qwords));
    if (!e) return nullptr;
    dmaEntryVif(e)[1] = VIF_DIRECT | qwords;
    clump->geometry = e;
    if (!clump->split) {
        split(clump, gifChain);
        // Anchored on the former packet, not the new one, which is why former is saved before
        // clump->geometry moves on.
        DmaEntry* irq = addDmaPacket(chain, former, 0);
        if (irq) dmaEntryVif(irq)[1] = VIF_FLUSHA_IRQ;
    }
    return static_cast<u32*>(dmaPacketData(e));
}
