/*
 * Runs the renderer's frame cycle with two display lists, one being built while the other is sent.
 * Instances are described in an InstanceData and pass through addInstance_renderer into the
 * building list. startFrame_renderer closes that list and raises startFramePending; vsyncHandler
 * lowers it once the previous VIF1 transfer is done and sets startDMAChainNow; the next
 * startRendererDMA then swaps the lists and starts the transfer. These flags and counters are
 * shared between the main code and the vertical blank handler, so the order in which they change
 * matters. initialise_renderer has to run before the rest.
 */
#include "Renderer/FrontEnd.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Renderer/Camera.h"
#include "System/Heap/Heap.h"
#include "Renderer/GsPackets.h"
#include "Renderer/GsSetup.h"
#include "hw/registers.h"
#include "hw/vu1.h"
#include "Renderer/ShadowPasses.h"
#include "Renderer/Shadow.h"
#include "hw/clock.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include <string>
#include "sce/kernel.h"
#include "vu/Microcode.h"
#include "vu/VuContract.h"

u32 vsyncCounter = 0, animVsyncCounter = 0;
// The watchdog counts down once per vertical blank from 6, so a stuck transfer is cancelled on the
// seventh blank after startFrame_renderer, when it reaches -1. addedInstances counts the frame's
// own instances, without the service models.
s32 lastVsyncCounter = 0, rendererWatchdog_g = 6, addedInstances = 0;
static bool _startFramePending = false;
bool* startFramePending = &_startFramePending;
// startDMAChainNow is raised by the handler and consumed outside it. disableDMA holds back both
// the handover of a closed frame and the watchdog's cancel.
bool startDMAChainNow = false, cancellingRenderer = false, disableDMA = false, clearBufferRequest = false,
     clearBufferAlphaRequest = false, vifInterruptsAreLegal = true;
// Chain usage in quadwords: the last closed frame's and the highest since initialise_renderer.
s32 usedGif = 0, usedVif = 0, maxUsedGif = 0, maxUsedVif = 0;
// Holds the field (0 or 1) of the last list started, not a running count; the running count is
// Renderer::frame.
u32 frameCount_renderer_g = 0;
float drawDistance_g = 6500.0f, shadowDrawDistance_g = 100.0f, pedDrawDistance_g = 100.0f, windowDamage_g = 0.8f,
      damageAmount_g = 0.0f;
bool drawWorld_g = true, enableOverlays = true;
s32 waitingTime_g = 0;
MAv4 lightColours_g[4];
ContextInstanceData contextRestorer;
unsigned char* spareBuffer_g = nullptr;

namespace {

constexpr u32 kStaticsMagic = 0x4452564B;
// Above zero once registered, which tells a repeated initialise_renderer to remove the old handler
// first.
int gs_iVsyncHandler = 0;

// The four service models live for the process; their records are on the game heap.
alignas(GSSetter) unsigned char gs_setterStorage[4][sizeof(GSSetter)];
GSSetter* gs_pSetters[4] = {};

DmaChain* chainAt(u32 offset) {
    return reinterpret_cast<DmaChain*>(rendererStatics()->rendererDMA + offset);
}

// Empties both display lists. The building and sending pointers are left as they are, so the roles
// of the lists do not change.
void initialiseChainsAndLists() {
    Renderer& r = renderer_m();
    for (int i = 0; i < 2; ++i) {
        initialiseDmaChain(chainAt(kGifChainOffset[i]), 2, static_cast<int>(kGifChainBytes / 16));
        initialiseDmaChain(chainAt(kVifChainOffset[i]), 1, static_cast<int>(kVifChainBytes / 16));
        initialiseDisplayList(&r.displayList[i], chainAt(kVifChainOffset[i]), chainAt(kGifChainOffset[i]));
    }
}

void swapLists() {
    Renderer& r = renderer_m();
    DisplayList* t = r.building;
    r.building = r.sending;
    r.sending = t;
}

// The packet is referred to by its guest address and not copied, so it must outlive the model.
GSSetter* makeSetter(int i, const void* packet, u32 qwords, int bin) {
    VuInstanceGifPacket p;
    p.sizeInQuadWords = qwords;
    p.packet = hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(packet));
    gs_pSetters[i] = new (gs_setterStorage[i]) GSSetter(p, bin);
    return gs_pSetters[i];
}

void addServiceDummy(RendererModel* model) {
    if (!model) return;
    InstanceData data;
    setDummyInstance(&data);
    addInstance_renderer(model, &data);
    // Takes back the count made by addInstance_renderer, so that addedInstances tells whether the
    // game itself drew something.
    --addedInstances;
}

void startDMAChains() {
    // startDMAChainNow stays up here, so a start can still happen after startFrame_renderer has
    // lowered cancellingRenderer.
    if (cancellingRenderer) return;
    Renderer& r = renderer_m();
    startDMAChainNow = false;
    // One kind of clear per list: the full clear wins over the alpha clear, and the Z buffer clear
    // is the default. Wireframe forces the full clear for each list, whether requested or not.
    if (clearBufferRequest || r.cheats.wireframe) {
        clearFrameBuffer_gs();
        clearBufferRequest = false;
    } else if (clearBufferAlphaRequest) {
        clearFrameBufferAlpha_gs();
    } else {
        clearZBuffer();
    }
    setXYOffset(r.oddEven);
    setGsContextRestore(reinterpret_cast<GsContextRestorerData*>(rendererStatics()->gsContextRestorerData),
                        r.oddEven, static_cast<int>(r.frame));
    // From here on the list that startFrame_renderer closed is the sending one, and the list sent
    // before it becomes the building one.
    swapLists();
    // A new frame number makes the stamps left in models and partitions by the previous list out
    // of date.
    r.frame += 1;
    frameCount_renderer_g = static_cast<u32>(r.oddEven);
    DisplayList* b = r.building;
    DmaChain* vif = b->vif1Chain.chain.get();
    DmaChain* gif = b->gifChain.chain.get();
    addFrameData(vif, &b->vuFrameData);
    // Resetting these chains is possible because the handler saw this list's VIF1 transfer
    // finished before it raised startDMAChainNow.
    initialiseDmaChain(vif, 1, static_cast<int>(kVifChainBytes / 16));
    initialiseDmaChain(gif, 2, static_cast<int>(kGifChainBytes / 16));
    initialiseDisplayList(b, vif, gif);
    setSplits(&r.sending->gifChain, &r.sending->gifChainSplits);
    startDisplayList(r.sending);
}

// Sets the frame stamps of the model's geometry and texture partitions to all ones, which differs
// from the current frame number, so that the model counts as not yet added.
void forgetFrame(RendererModel* model) {
    if (!model) return;
    for (u32 i = 0; i < model->numBuffers; ++i) {
        GeometryBuffer* g = model->buffer[i].geometry.get();
        if (!g) continue;
        g->previousInstance.frame = 0xFFFFFFFFu;
        if (TextureClump* c = g->textureClump.get())
            if (TexturePartition* p = c->partition.get()) p->frame = 0xFFFFFFFFu;
    }
}

} // namespace

// Polled from addInstance_renderer. The handler just raises the flag, which keeps the list swap
// and the chain start out of the interrupt.
void startRendererDMA() {
    if (startDMAChainNow) startDMAChains();
}

RendererStatics* rendererStatics() {
    static RendererStatics* s = nullptr;
    // The cached pointer is used while the magic word is intact; otherwise the block is requested
    // again and marked. initialise_renderer clears just the Renderer inside the block, so the mark
    // survives it.
    if (!s || s->magic != kStaticsMagic) {
        s = static_cast<RendererStatics*>(hw::StaticAlloc(sizeof(RendererStatics), 128, "renderer"));
        s->magic = kStaticsMagic;
    }
    return s;
}

// While this is off, startFrame_renderer returns without closing a frame and vsyncHandler skips
// its display calls.
void setRenderingGame(bool on) {
    hw::trace::Record(std::string("setRenderingGame(") + (on ? "1" : "0") + ")");
    renderer_m().renderingGame = on;
}
bool isRenderingGame() { return renderer_m().renderingGame != 0; }
// Stops animVsyncCounter alone; vsyncCounter goes on, since frame pacing depends on it.
void setPauseFlag(bool on) { renderer_m().pauseFlag = on; }
void setWobblyTextFlag(bool on) { renderer_m().notWobblyText = !on; }
void setCameraInCar(bool on) {
    renderer_m().cameraInCar = on;
    // The entry that holds bin 8 at start (index 2, the one the shadow code reads): the car's
    // own bin is drawn in its place while the camera is inside it. Index 2 keeps the start-up
    // table as listed (2, 6, 8, ...) when the camera is outside.
    renderer_m().binOrder[2] = on ? 5 : 8;
}
// Replaces all three flags at once: 5 turns on wireframe and clippedGreen and turns off vozove2.
void setRendererCheats(int cheats) {
    CheatFlags& c = renderer_m().cheats;
    c.wireframe = (cheats & 1) != 0;
    c.vozove2 = (cheats & 2) != 0;
    c.clippedGreen = (cheats & 4) != 0;
}
// The shadow and ped distances are pulled down to the new limit but not raised again. From 100, a
// call with 50 sets both to 50, and a later call with 6500 leaves them there.
void setDrawDistance(float d) {
    drawDistance_g = d;
    if (shadowDrawDistance_g > d) shadowDrawDistance_g = d;
    if (pedDrawDistance_g > d) pedDrawDistance_g = d;
}
void setShadowDrawDistance(float d) { shadowDrawDistance_g = d; }
void setPedDrawDistance(float d) { pedDrawDistance_g = d; }
// A request that lasts until the next startDMAChains carries it out.
void clearFrameBuffer() { clearBufferRequest = true; }
void clearFrameBufferAlpha() { clearBufferAlphaRequest = true; }

void initialise_renderer(int numberFrames) {
    RendererStatics* s = rendererStatics();
    Renderer& r = s->renderer;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    vsyncCounter = animVsyncCounter = 0;
    lastVsyncCounter = 0;
    rendererWatchdog_g = 6;
    addedInstances = 0;
    startDMAChainNow = cancellingRenderer = disableDMA = clearBufferRequest = clearBufferAlphaRequest = false;
    usedGif = usedVif = maxUsedGif = maxUsedVif = 0;

    lightColours_g[0] = MAv4(0.1f, 0.1f, 0.1f, 0.0f);
    lightColours_g[1] = MAv4(1.0f, 1.0f, 0.9f, 0.0f);
    r.grow = MAv4(1.0001f, 1.0001f, 1.0001f, 1.0f);
    // A GIF tag with no data, a complete packet of one quadword. setContextInstance uses it when a
    // context brings no GIF packet.
    s->dummyGif[0] = GIF_EOP | 1ull << 60;
    s->dummyGif[1] = 0xF;
    *startFramePending = false;
    static const u32 kBinOrder[kNumBins] = {2, 6, 8, 11, 17, 5, 7, 12, 10, 13, 18, 19, 20, 3, 4, 0, 1, 16, 15, 14, 9};
    std::memcpy(r.binOrder, kBinOrder, sizeof kBinOrder);
    // Has to follow the table copy, since it writes entry 2 of the same table.
    setCameraInCar(false);
    setPauseFlag(false);

    initialiseDisplay();

    // Sets intermittent mode for PATH3 in the GIF, and the line after it masks VIF1's DMA tag
    // mismatch error. cancelRendering writes both again after its resets.
    hw::Write32(hw::GIF_MODE, 4);
    hw::Write32(hw::VIF1_ERR, 2);
    setUpGifChainInterrupts();
    // Without this a second initialisation would leave two handlers, and each blank would be
    // counted twice.
    if (gs_iVsyncHandler > 0) RemoveIntcHandler(INTC_VBLANK_S, gs_iVsyncHandler);
    gs_iVsyncHandler = AddIntcHandler(INTC_VBLANK_S, vsyncHandler, 0);
    EnableIntc(INTC_VBLANK_S);
    std::memset(s->microcodeChain, 0, sizeof s->microcodeChain);
    uploadVU1Code(static_cast<_sceDmaTag*>(const_cast<void*>(vuCodeImage())));

    spareBuffer_g = s->rendererDMA + kSpareBufferOffset;
    // The least number of vertical blanks from one startFrame_renderer to the next.
    r.numberFrames = numberFrames;
    frameCount_renderer_g = 0;
    r.building = &r.displayList[0];
    r.sending = &r.displayList[1];
    r.frame = 0;
    r.renderingGame = false;

    initialiseChainsAndLists();

    initShadow();
    // The shadow passes' bins 2 and 20 are stored bins, remapped through the bin order like the
    // shadow texture chain's own entry 2: the pre-shadow pass opens the volumes' bin (8; added
    // last, it is drawn first there) and the post-shadow and lighting passes follow in bin 9.
    // So nothing but the volumes draws against the inverted Z or into the shadow buffer, and
    // the stencil and lighting act on the whole picture before the shrink (bin 17) halves it.
    makeSetter(0, preShadowPacket(), kPreShadowQwords, static_cast<int>(r.binOrder[2]));
    makeSetter(1, postShadowPacket(), kPostShadowQwords, static_cast<int>(r.binOrder[20]));
    makeSetter(2, lightingPacket(), kLightingQwords, static_cast<int>(r.binOrder[20]));
    makeSetter(3, gsFramebufferShrinkRegs(), kShrinkQwords, 17);
    r.preShadowModel = gs_pSetters[0]->getRendererModel();
    r.postShadowModel = gs_pSetters[1]->getRendererModel();
    r.lightingModel = gs_pSetters[2]->getRendererModel();
    r.shrinkerModel = gs_pSetters[3]->getRendererModel();

    // The state put back after each context instance: 15 quadwords of VU data, refreshed by
    // setPerFrameData_renderer, and 6 of GS registers, refreshed when a list is started.
    contextRestorer.vuData = s->vuContextRestorerData;
    contextRestorer.vuDataSize = 15;
    contextRestorer.gifPacket = s->gsContextRestorerData;
    contextRestorer.gifPacketSize = 6;

    MAm4 identity = MAm4::CreateIdentity();
    MAv4 one(1.0f, 1.0f, 1.0f, 1.0f);
    // setPerFrameData_renderer writes into the building list, so it runs once for each list with a
    // swap in between. The second swap makes list 0 the building one again.
    swapLists();
    setPerFrameData_renderer(3.14159265f / 3.0f, &identity, one, one, one);
    swapLists();
    setPerFrameData_renderer(3.14159265f / 3.0f, &identity, one, one, one);

    for (int i = 0; i < 2; ++i) {
        // renderingGame is still false, so startFrame_renderer returns at once. What remains is
        // the clear request, which makes the first list that is started begin with a full clear.
        clearFrameBuffer();
        startFrame_renderer();
    }
    r.notWobblyText = false;
    addedInstances = 0;
}

// Drops whatever both lists hold, without touching the display, the handler or the service models.
void reinit_renderer() { initialiseChainsAndLists(); }

// Stores the camera and light for the frame and builds the VIF packet inside the building list.
// The lists alternate, so without a new call the next frame would use the data left in its list
// from an earlier one. The fov is in radians: the start-up value of pi/3 gives a
// tanHalfFieldOfView of about 0.577.
void setPerFrameData_renderer(float fov, const MAm4* worldToCamera, MAv4 ambient, MAv4 colour, MAv4 direction) {
    Renderer& r = renderer_m();
    FrameData& f = r.frameData;
    r.mipMapKAdj = mipMapKAdjFromFov(fov);
    fillLightingClut(ambient);
    setShadowAmbient(ambient);
    f.cameraPosition = getCameraPosition(worldToCamera);
    calculateCameraToScreen(&f.cameraToScreen, fov, 4.0f / 3.0f, 512, 512);
    calculateFrustra(f.frustra[0], f.frustra[1], worldToCamera, fov, 4.0f / 3.0f);
    r.fieldOfView = fov;
    r.tanHalfFieldOfView = std::tan(fov * 0.5f);
    // The matrices and lights are stored first because the packet below is built from pointers
    // into this FrameData.
    f.worldToCamera = *worldToCamera;
    f.ambientLightColour = ambient;
    f.globalLightColour = colour;
    f.globalLightDirection = direction;
    setPerFrameVifPacket(&r.building->vuFrameData, &f.worldToCamera, &f.cameraToScreen, f.frustra[1].plane_m, ambient,
                         colour, direction, r.cheats.wireframe != 0);
    // The camera half of the context restorer: the same 15 quadwords as the frame data's start.
    std::memcpy(rendererStatics()->vuContextRestorerData, r.building->vuFrameData.data, 15 * 16);
}

int waitForVsync() {
    // Returns on a change of the counter, so vsyncHandler must be installed and interrupts must be
    // on, or the wait does not end. The result is the GS field bit, 0 or 1.
    u32 v = vsyncCounter;
    while (vsyncCounter == v) hw::Idle();
    return (hw::Read64(hw::GS_CSR) >> 13) & 1;
}

int skipField_renderer() {
    // For this one blank the handler neither hands over a closed frame nor cancels a late one. Its
    // counters, the watchdog among them, go on.
    disableDMA = true;
    int field = waitForVsync();
    disableDMA = false;
    return field;
}

int startFrame_renderer() {
    Renderer& r = renderer_m();
    cancellingRenderer = false;
    // Outside the game nothing is closed, and callers get 1 as the number of elapsed blanks.
    if (!r.renderingGame) return 1;
    while (static_cast<s32>(vsyncCounter) - lastVsyncCounter < r.numberFrames) waitForVsync();
    // The blanks since the last frame. With numberFrames at 2 and the last frame at 100, the wait
    // ends at 102 and gives 2; a frame that was ready only at 105 gives 5.
    int d = static_cast<s32>(vsyncCounter) - lastVsyncCounter;
    lastVsyncCounter = static_cast<s32>(vsyncCounter);
    // The shrink and lighting passes are needed only when the game added something this frame.
    if (addedInstances > 0) {
        addServiceDummy(r.shrinkerModel);
        addServiceDummy(r.lightingModel);
    }
    // Both shadow passes close every frame, volumes or not, so every frame leaves the GS in the
    // state the post-shadow pass restores; without volumes they change no pixel (Z is inverted
    // twice, and no count stamps the stencil). A frame of no instances gets them too, which
    // starts its transfer.
    addServiceDummy(r.postShadowModel);
    addServiceDummy(r.preShadowModel);
    takeShadowVolumesOfFrame();
    r.numDynamicShadows = 0;
    // The building list is looked up after the service models are added, because adding one can
    // start the waiting list and swap the two.
    usedGif = r.building->gifChain.chain->used;
    usedVif = r.building->vif1Chain.chain->used;
    if (usedGif > maxUsedGif) maxUsedGif = usedGif;
    if (usedVif > maxUsedVif) maxUsedVif = usedVif;
    // Both chains must be closed before startFramePending goes up, as the handler may hand the
    // list over on the very next blank.
    finalise(&r.building->gifChain);
    finalise(&r.building->vif1Chain);
    *startFramePending = true;
    rendererWatchdog_g = 6;
    addedInstances = 0;
    return d;
}

int vsyncHandler(int) {
    Renderer& r = renderer_m();
    vsyncCounter += 1;
    // Animation time stands still during a pause, while vsyncCounter keeps the pace of the frames.
    if (!r.pauseFlag) animVsyncCounter += 1;
    r.oddEven = static_cast<s32>((hw::Read64(hw::GS_CSR) >> 13) & 1);
    if (r.renderingGame) setGSPriv(r.oddEven);
    rendererWatchdog_g -= 1;
    // Cancels when a closed frame is waiting, the countdown has run out and the previous list is
    // still being sent.
    if (*startFramePending && !disableDMA && rendererWatchdog_g < 0 && !isFinished(&r.sending->vif1Chain))
        cancelRendering();
    // A cancel just made sets cancellingRenderer and so rules out a handover. The status mask also
    // requires an empty VIF1 FIFO and an idle VIF1 pipeline, since the DMA can end before VIF1 has
    // worked through its data.
    if (!cancellingRenderer && *startFramePending && !disableDMA && isFinished(&r.sending->vif1Chain) &&
        (hw::Read32(hw::VIF1_STAT) & 0x1F000003) == 0) {
        *startFramePending = false;
        hw::Write32(hw::GIF_MODE, 4);
        // The display is switched and the framebuffer copied before startDMAChainNow goes up, so
        // before the next list can draw.
        if (r.renderingGame) {
            setFrameBuffer(r.oddEven);
            setXYOffset(r.oddEven);
            copyFramebuffer();
            clearFrameBufferAlpha();
        }
        startDMAChainNow = true;
    }
    return 0;
}

void cancelRendering() {
    Renderer& r = renderer_m();
    // Stays set until the next startFrame_renderer, and keeps the handler and startDMAChains from
    // starting anything in the meantime.
    cancellingRenderer = true;
    // Both DMA channels are stopped first, so that no data flows into VIF1 and the GIF while they
    // are reset.
    hw::Write32(hw::D1_CHCR, 0);
    hw::Write32(hw::D2_CHCR, 0);
    hw::Write32(hw::VIF1_FBRST, 1);
    hw::Write32(hw::GIF_CTRL, 1);
    hw::vu1::Reset();
    hw::Write32(hw::GIF_MODE, 4);
    hw::Write32(hw::VIF1_ERR, 2);
    *startFramePending = false;
    // The cancelled list and the one waiting behind it are both dropped, with all their instances.
    initialiseChainsAndLists();
    InstanceData data;
    for (int pass = 0; pass < 2; ++pass) {
        // Both lists get the same two models in one frame: each list needs its own partition
        // and batch entries, so the first list's stamps must not make the second skip them.
        forgetFrame(r.lightingModel);
        forgetFrame(r.postShadowModel);
        setDummyInstance(&data);
        // Calls addInstance directly: this runs inside the handler, where a list must not be
        // started, and addedInstances must not change.
        addInstance(r.building, r.lightingModel, &data, r.frame);
        setDummyInstance(&data);
        addInstance(r.building, r.postShadowModel, &data, r.frame);
        if (pass == 0) swapLists();
    }
    for (DisplayList& l : r.displayList) setSplits(&l.gifChain, &l.gifChainSplits);
}

// ---- Instances ----------------------------------------------------------------------------------

void addInstance_renderer(RendererModel* model, InstanceData* data) {
    // A null model or one flagged as never drawn is skipped and not counted.
    if (!model || (model->objectFlags & MODEL_FLAG_NEVER_DRAWN)) return;
    while (*startFramePending) hw::Idle();
    // While startFramePending is up, the building list is still the closed frame, hence the wait
    // above. Once the handler has lowered it, this call swaps the lists, so that the instance goes
    // into the new frame.
    startRendererDMA();
    data->alwaysLit = (model->objectFlags & MODEL_FLAG_ALWAYS_LIT) != 0;
    Renderer& r = renderer_m();
    addInstance(r.building, model, data, r.frame);
    addedInstances += 1;
}

static void clearInstance(InstanceData* data) {
    std::memset(static_cast<void*>(data), 0, sizeof *data);
    // Zero would be a routine number like the others; -1 stands for no preprocessing.
    data->preprocessRoutine = -1;
}

// Base for most instances. It clears the whole record, so the morph, character and context setters
// have to come after it. The matrix is kept as a pointer and must stay valid while the instance is
// added. A null scale means 1 on all axes.
void setNormalInstance(InstanceData* data, const MAm4* instanceToWorld, const MAv4* scale, float closestZ, bool clip) {
    clearInstance(data);
    data->drawingRoutine = clip ? 8 : 6;
    data->drawingInfo.instanceToWorld = instanceToWorld;
    data->drawingInfo.scale = scale ? *scale : MAv4(1.0f, 1.0f, 1.0f, 1.0f);
    data->closestZ = closestZ;
    data->damageAmount = damageAmount_g;
}

void setEnvMapInstance(InstanceData* data, const MAm4* instanceToWorld, const MAv4* scale, float closestZ, bool clip) {
    setNormalInstance(data, instanceToWorld, scale, closestZ, clip);
    // Replaces the 8 or 6 chosen by setNormalInstance; the rest of the record is kept.
    data->drawingRoutine = clip ? 12 : 10;
}

// Has no matrix and uses drawing routine 0. The service models, which carry just a GS register
// packet, are added this way.
void setDummyInstance(InstanceData* data) {
    clearInstance(data);
    data->drawingRoutine = 0;
    data->closestZ = 0.0f;
    data->damageAmount = 1.0f;
}

void setMorphingInstance(InstanceData* data, float value) {
    data->preprocessInfo.morph = value;
    // A plain unclipped instance has a morphing drawing routine of its own, 24. Others, such as a
    // clipped one with routine 8, keep their routine and get preprocessing step 2 instead.
    if (data->drawingRoutine == 6) data->drawingRoutine = 24;
    else data->preprocessRoutine = 2;
}

void setCharacterInstance(InstanceData* data, MAm4** matrices, int count) {
    data->preprocessRoutine = 4;
    // The matrix table is not copied here, just its address and count.
    data->preprocessInfo.matrices = matrices;
    data->preprocessInfo.numberMatrices = count;
}

// Gives the instance its own VU data and GIF packet, plus the data that puts the frame's state
// back afterwards.
void setContextInstance(InstanceData* data, const ContextInstanceData* context) {
    data->contextSwitch = true;
    data->contextSwitchInfo.vuData = context->vuData;
    data->contextSwitchInfo.vuDataSize = context->vuDataSize;
    if (context->gifPacket) {
        data->contextSwitchInfo.gifPacket = context->gifPacket;
        data->contextSwitchInfo.gifPacketSize = context->gifPacketSize;
    } else {
        // A context without GIF data still gets a valid packet, one quadword long.
        data->contextSwitchInfo.gifPacket = rendererStatics()->dummyGif;
        data->contextSwitchInfo.gifPacketSize = 1;
    }
    data->contextRestoreInfo.vuData = contextRestorer.vuData;
    data->contextRestoreInfo.vuDataSize = contextRestorer.vuDataSize;
    data->contextRestoreInfo.gifPacket = contextRestorer.gifPacket;
    data->contextRestoreInfo.gifPacketSize = contextRestorer.gifPacketSize;
}

void setSubstanceId(InstanceData* data, u32 id) { data->substanceId = id; }
void setDamageAmount(InstanceData* data, float amount) { data->damageAmount = amount; }
void setBlendedCluts1(InstanceData* data, unsigned char** cluts) { data->blendCluts1 = cluts; }
void setBlendedCluts2(InstanceData* data, unsigned char** cluts) { data->blendCluts2 = cluts; }

// This and the add functions below fill a record on the stack: first the setter that clears it,
// then the extras, then addInstance_renderer.
void addNormalInstance_renderer(RendererModel* model, const NormalInstanceData* d) {
    InstanceData data;
    setNormalInstance(&data, d->instanceToWorld, d->scale, d->closestZ, d->clip != 0);
    addInstance_renderer(model, &data);
}

void addEnvMapInstance_renderer(RendererModel* model, const EnvMapInstanceData* d) {
    InstanceData data;
    setEnvMapInstance(&data, d->instanceToWorld, d->scale, d->closestZ, d->clip != 0);
    addInstance_renderer(model, &data);
}

void addLitInstance_renderer(RendererModel* model, const LitInstanceData* d) {
    InstanceData data;
    // Lit instances are set up as clipped; routine 14 then replaces the 8 chosen here.
    setNormalInstance(&data, d->instanceToWorld, d->scale, d->closestZ, true);
    data.drawingRoutine = 14;
    const MAv4* lights[7] = {d->light1Direction, d->light2Direction, d->light3Direction, d->light1Colour,
                             d->light2Colour,    d->light3Colour,    d->ambientColour};
    // Copies the seven pointers, not the vectors: three directions, three colours, then the
    // ambient colour.
    std::memcpy(data.drawingInfo.lights, lights, sizeof lights);
    addInstance_renderer(model, &data);
}

void addCharacterInstance_renderer(RendererModel* model, const CharacterInstanceData* d) {
    InstanceData data;
    setNormalInstance(&data, d->instanceToWorldMatrix, d->scale, d->closestZ, d->clip != 0);
    setCharacterInstance(&data, d->animationMatrices, d->numberMatrices);
    addInstance_renderer(model, &data);
}

void addMorphingInstance_renderer(RendererModel* model, const MorphingInstanceData* d) {
    InstanceData data;
    setNormalInstance(&data, d->instanceToWorldMatrix, d->scale, d->closestZ, d->clip != 0);
    setMorphingInstance(&data, d->morphValue);
    addInstance_renderer(model, &data);
}

void addParticleInstance_renderer(RendererModel* model, const ParticleInstanceData* d) {
    InstanceData data;
    clearInstance(&data);
    data.drawingRoutine = 18;
    data.closestZ = d->closestZ;
    // Zero means no limit, so it is replaced by the largest signed value.
    data.drawingInfo.maxX = d->maxX ? d->maxX : 0x7FFFFFFF;
    data.drawingInfo.maxY = d->maxY ? d->maxY : 0x7FFFFFFF;
    addInstance_renderer(model, &data);
}

void addDummyInstance_renderer(RendererModel* model, const DummyInstanceData*) {
    InstanceData data;
    setDummyInstance(&data);
    addInstance_renderer(model, &data);
}

void addContextNormalInstance_renderer(RendererModel* model, const NormalInstanceData* d,
                                       const ContextInstanceData* context) {
    InstanceData data;
    setNormalInstance(&data, d->instanceToWorld, d->scale, d->closestZ, d->clip != 0);
    setContextInstance(&data, context);
    addInstance_renderer(model, &data);
}

void addContextDummyInstance_renderer(RendererModel* model, const DummyInstanceData*,
                                      const ContextInstanceData* context) {
    InstanceData data;
    setDummyInstance(&data);
    setContextInstance(&data, context);
    addInstance_renderer(model, &data);
}

void addTintedInstance_renderer(RendererModel* model, const NormalInstanceData* d, MAv4 tint) {
    // The tint colours and the TEST_1 packet are copied into the chain with the instance, so
    // these buffers only need to live until the call returns.
    alignas(16) float colours[2][4];
    const FrameData& f = renderer_m().frameData;
    for (int i = 0; i < 4; ++i) {
        // The ambient colour is scaled by 128 and the light colour below is not: ambient 0.1 with
        // tint 0.5 gives 6.4, while a light of 1.0 gives 0.5.
        colours[0][i] = f.ambientLightColour[i] * tint[i] * 128.0f;
        colours[1][i] = f.globalLightColour[i] * tint[i];
    }
    alignas(16) u64 gif[2][2];
    // A tag announcing one register write, followed by the value and the register address: two
    // quadwords, as the context states.
    gifTagAD(gif[0], 1, true);
    gif[1][0] = 0x5360D;
    gif[1][1] = GS_TEST_1;
    ContextInstanceData context = {colours, 2, gif, 2};
    InstanceData data;
    setNormalInstance(&data, d->instanceToWorld, d->scale, d->closestZ, d->clip != 0);
    setContextInstance(&data, &context);
    addInstance_renderer(model, &data);
}

// ---- Model and material queries -----------------------------------------------------------------

int getNumberMaterials(const RendererModel* model) { return model->numBuffers; }
// The index is not checked and must be below getNumberMaterials.
Material* getMaterialFromModel(const RendererModel* model, int i) { return model->buffer[i].material.get(); }
int getMaterialType(const Material* material) { return material->materialType; }

// Copies the table of the first texture whose mipFlags are 128 and returns the number of bytes
// copied, or 0 when there is none. The destination must have room for kBlendingClutBytes.
u32 getBlendingClut(unsigned char* dest, const Material* material, int i) {
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (!dest || !material || i < 0 || static_cast<u32>(i) >= material->numSubstances) return 0;
    const Substance* s = (&material->substance[0])[i].get();
    if (!s) return 0;
    for (u32 t = 0; t < s->numTextureReferences; ++t) {
        const Texture* texture = (&s->texture[0])[t].texture.get(); // the record holds them all
        if (!texture || texture->mipFlags != 128) continue;
        const unsigned char* pixels = texture->rawTexture.get();
        if (!pixels) return 0;
        // A table smaller than 256 entries (a 4-bit texture's has 16): only its own bytes.
        const u64 tex0 = texture->TEX0;
        const u32 psm = (tex0 >> 20) & 0x3F, tw = (tex0 >> 26) & 0xF, th = (tex0 >> 30) & 0xF;
        // Half-bytes per pixel: 8 for 32-bit, 6 for 24-bit, 4 for 16-bit, 2 for 8-bit and 1 for
        // 4-bit formats. A 16 by 16 table of 32-bit pixels gives 256 * 8 / 2 = 1024 bytes, and an
        // 8 by 2 one gives 64.
        const u32 f = (psm & 7) < 4 ? 8 - 2 * (psm & 7) : 1;
        const u64 bytes = (u64{1} << tw) * (u64{1} << th) * f / 2;
        const u32 n = bytes < kBlendingClutBytes ? static_cast<u32>(bytes) : kBlendingClutBytes;
        std::memcpy(dest, pixels, n);
        return n;
    }
    return 0;
}

int findRegister(const u64* regs, int count, u64 address) {
    // Quadword 0 is the GIF tag, so the search begins at 1. Each quadword holds the value in its
    // first half and the register address in the low byte of its second: a match at 2 means the
    // address is in regs[5] and the value in regs[4].
    for (int i = 1; i < count; ++i)
        if ((regs[2 * i + 1] & 0xFF) == address) return i;
    return -1;
}

// Changes the register inside the packet of each pass, so the new value stays for later frames.
// Passes without the register are counted and skipped, while the others are still changed.
void setGSRegister(Material* material, u64 address, u64 value) {
    u32 missing = 0;
    for (u32 i = 0; i < material->numSubstances; ++i) {
        Substance* s = material->substance[i].get();
        u64* regs = reinterpret_cast<u64*>(s->gifPacket.packet.get());
        int at = regs ? findRegister(regs, static_cast<int>(s->gifPacket.sizeInQuadWords), address) : -1;
        if (at < 0) {
            ++missing;
            continue;
        }
        regs[2 * at] = value;
    }
    if (missing == 0) return;
    // A damaged set fails the same way every frame: each material and register is reported once.
    static struct {
        const Material* material;
        u64 address;
    } s_reported[16];
    static u32 s_numReported = 0;
    for (u32 i = 0; i < s_numReported; ++i)
        if (s_reported[i].material == material && s_reported[i].address == address) return;
    if (s_numReported == 16) return; // enough said
    s_reported[s_numReported++] = {material, address};
    std::printf("Failed to change register 0x%02X in %u of %u passes of a material\n", static_cast<unsigned>(address),
                static_cast<unsigned>(missing), static_cast<unsigned>(material->numSubstances));
}

// ---- Service models -----------------------------------------------------------------------------

namespace {
// All the records of a one-buffer model in a single block, so that one allocation and one free
// cover them. They point at each other, so the block must not be moved by copying.
struct GSSetterRecords {
    RendererModel model;
    u32 pad0;
    GeometryBuffer geometry;
    u32 pad1;
    Material material;
    Substance substance;
    TexturePartition partition;
};
} // namespace

GSSetter::GSSetter(const VuInstanceGifPacket& packet, int bin) {
    block_m = static_cast<unsigned char*>(HeapAllocate(sizeof(GSSetterRecords), 16, -1, "GSSetter"));
    model_m = nullptr;
    // When the heap is full model_m stays null, and addServiceDummy then skips the model.
    if (!block_m) return;
    std::memset(block_m, 0, sizeof(GSSetterRecords));
    GSSetterRecords* r = reinterpret_cast<GSSetterRecords*>(block_m);
    r->partition.bin = BinId{0, static_cast<u8>(bin)};
    // The first frame is number 0, so a stamp left at zero would look as if the model had already
    // been added.
    r->partition.frame = 0xFFFFFFFFu;
    r->partition.numClumps = 1;
    // The links run from model to geometry to clump to partition, which gives the bin, and from
    // model to material to substance, which gives the GIF packet.
    r->partition.clump[0].partition = &r->partition;
    r->substance.gifPacket = packet;
    r->material.numSubstances = 1;
    r->material.materialType = 0;
    r->material.substance[0] = &r->substance;
    r->geometry.textureClump = &r->partition.clump[0];
    r->geometry.previousInstance.frame = 0xFFFFFFFFu;
    r->model.scale = {1.0f, 1.0f, 1.0f, 1.0f};
    r->model.numBuffers = 1;
    r->model.buffer[0].geometry = &r->geometry;
    r->model.buffer[0].material = &r->material;
    model_m = &r->model;
}

GSSetter::~GSSetter() {
    // Ends the life of the model as well, so pointers from getRendererModel must no longer be in
    // use.
    if (block_m) HeapFree(block_m);
}
