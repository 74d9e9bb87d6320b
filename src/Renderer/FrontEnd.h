// The renderer's front end: one state record, initialisation, pacing to the vertical blank, the
// watchdog, and the instance-adding API. Instances go into the display list being built while
// the other list is sent; the vertical blank that finds the previous transfer done arms the
// next, and the first instance added after it swaps the lists and starts the transfer.
#pragma once

#include "Level/BoundingSphere.h"
#include "Renderer/DisplayList.h"
#include "Renderer/InstanceData.h"
#include "Renderer/Model.h"
#include "system/Maths.h"
#include "system/Types.h"

struct PrivateFrustrum : Frustrum {};

struct FrameData {
    PrivateFrustrum frustra[2]; // culling, clipping
    MAm4 worldToCamera;
    MAm4 cameraToScreen;
    MAv4 cameraPosition;
    MAv4 ambientLightColour;
    MAv4 globalLightColour;
    MAv4 globalLightDirection;
};

struct CheatFlags {
    s32 wireframe;
    s32 vozove2;
    s32 clippedGreen;
};

struct alignas(16) Renderer {
    FrameData frameData;
    u32 frame;
    s32 numberFrames;
    float fieldOfView;
    float tanHalfFieldOfView;
    CheatFlags cheats;
    u32 binOrder[kNumBins];
    s32 numDynamicShadows;
    s32 oddEven;
    s32 lastOddEven;
    s32 renderingGame;
    s32 notWobblyText;
    s32 pauseFlag;
    s32 cameraInCar;
    s32 mipMapKAdj;
    MAv4 grow;
    RendererModel* preShadowModel;
    RendererModel* postShadowModel;
    RendererModel* lightingModel;
    RendererModel* shrinkerModel;
    DisplayList* building;
    DisplayList* sending;
    DisplayList displayList[2];
};

// The DMA buffers of both display lists.
constexpr u32 kRendererDmaBytes = 2760704, kGifChainBytes = 491520, kVifChainBytes = 888832;
constexpr u32 kGifChainOffset[2] = {0, 491520}, kVifChainOffset[2] = {983040, 1871872};
constexpr u32 kSpareBufferOffset = 1347584;
// The spare buffer lies inside display list 0's VIF1 buffer and may use only the rest of it: the
// next bytes are display list 1's VIF1 chain, whose header the vertical-blank handler reads while
// a loading state draws.
constexpr u32 kSpareBufferBytes = kVifChainOffset[0] + kVifChainBytes - kSpareBufferOffset;
static_assert(kSpareBufferOffset + kSpareBufferBytes == kVifChainOffset[1]);

struct ContextInstanceData {
    const void* vuData;
    u32 vuDataSize;
    const void* gifPacket;
    u32 gifPacketSize;
};

// Static records the hardware reads, kept together in main memory.
struct alignas(16) RendererStatics {
    u32 magic;
    u32 pad[3];
    alignas(16) u64 dummyChain[6];
    alignas(16) u64 dummyGif[2];
    alignas(16) TexturePartition dummyPartition[kNumBins];
    alignas(16) u32 vuContextRestorerData[15][4];
    alignas(16) u64 gsContextRestorerData[6][2];
    alignas(16) u32 microcodeChain[5][4];
    alignas(16) Renderer renderer;
    alignas(16) unsigned char rendererDMA[kRendererDmaBytes];
};
RendererStatics* rendererStatics();
inline Renderer& renderer_m() { return rendererStatics()->renderer; }

// Module state.
extern u32 vsyncCounter, animVsyncCounter;
extern s32 lastVsyncCounter, rendererWatchdog_g, addedInstances;
extern bool* startFramePending;
extern bool startDMAChainNow, cancellingRenderer, disableDMA, clearBufferRequest, clearBufferAlphaRequest,
    vifInterruptsAreLegal;
extern s32 usedGif, usedVif, maxUsedGif, maxUsedVif;
extern u32 frameCount_renderer_g;
extern float drawDistance_g, shadowDrawDistance_g, pedDrawDistance_g, windowDamage_g, damageAmount_g;
extern bool drawWorld_g, enableOverlays;
extern s32 waitingTime_g;
extern MAv4 lightColours_g[4];
extern ContextInstanceData contextRestorer;
extern unsigned char* spareBuffer_g;

// Life cycle and frame.
void initialise_renderer(int numberFrames);
void reinit_renderer();
void setPerFrameData_renderer(float fov, const MAm4* worldToCamera, MAv4 ambient, MAv4 colour, MAv4 direction);
int startFrame_renderer();
void clearFrameBuffer();
void clearFrameBufferAlpha();
int waitForVsync();
int skipField_renderer();
void cancelRendering();
void setRenderingGame(bool on);
bool isRenderingGame();
void setPauseFlag(bool on);
void setWobblyTextFlag(bool on);
void setCameraInCar(bool on);
void setRendererCheats(int cheats);
void setDrawDistance(float d);
void setShadowDrawDistance(float d);
void setPedDrawDistance(float d);
int vsyncHandler(int cause);
// Starts the armed transfer (swapping the lists) if the vertical blank armed one.
void startRendererDMA();

// Instances.
struct NormalInstanceData {
    const MAm4* instanceToWorld;
    const MAv4* scale;
    float closestZ;
    char clip;
};
typedef NormalInstanceData EnvMapInstanceData;
struct LitInstanceData {
    const MAm4* instanceToWorld;
    const MAv4* scale;
    const MAv4 *light1Direction, *light2Direction, *light3Direction;
    const MAv4 *light1Colour, *light2Colour, *light3Colour;
    const MAv4* ambientColour;
    float closestZ;
    char clip;
};
struct CharacterInstanceData {
    int numberMatrices;
    MAm4** animationMatrices;
    const MAm4* instanceToWorldMatrix;
    const MAv4* scale;
    float closestZ;
    char clip;
};
struct MorphingInstanceData {
    float morphValue;
    const MAm4* instanceToWorldMatrix;
    const MAv4* scale;
    float closestZ;
    char clip;
};
struct ParticleInstanceData {
    float closestZ;
    char clip;
    u32 maxX, maxY;
};
struct DummyInstanceData {};

void addInstance_renderer(RendererModel* model, InstanceData* data);
void addNormalInstance_renderer(RendererModel* model, const NormalInstanceData* data);
void addLitInstance_renderer(RendererModel* model, const LitInstanceData* data);
void addEnvMapInstance_renderer(RendererModel* model, const EnvMapInstanceData* data);
void addCharacterInstance_renderer(RendererModel* model, const CharacterInstanceData* data);
void addMorphingInstance_renderer(RendererModel* model, const MorphingInstanceData* data);
void addParticleInstance_renderer(RendererModel* model, const ParticleInstanceData* data);
void addDummyInstance_renderer(RendererModel* model, const DummyInstanceData* data);
void addContextNormalInstance_renderer(RendererModel* model, const NormalInstanceData* data,
                                       const ContextInstanceData* context);
void addContextDummyInstance_renderer(RendererModel* model, const DummyInstanceData* data,
                                      const ContextInstanceData* context);
void addTintedInstance_renderer(RendererModel* model, const NormalInstanceData* data, MAv4 tint);

void setNormalInstance(InstanceData* data, const MAm4* instanceToWorld, const MAv4* scale, float closestZ, bool clip);
// The environment-map pass: routine 12 when clipped, else 10.
void setEnvMapInstance(InstanceData* data, const MAm4* instanceToWorld, const MAv4* scale, float closestZ, bool clip);
void setDummyInstance(InstanceData* data);
void setMorphingInstance(InstanceData* data, float value);
void setCharacterInstance(InstanceData* data, MAm4** matrices, int count);
void setContextInstance(InstanceData* data, const ContextInstanceData* context);
void setSubstanceId(InstanceData* data, u32 id);
// Blend colour tables, one entry per model buffer (null: the buffer's own): a texture marked as
// a blend table (mipFlags 128) uploads the entry instead of its own pixels, as many bytes as
// the texture holds. The tables are read when the frame is sent (after the next frame start),
// so they must be in main memory and live until then. Per buffer, the first set's entry wins
// over the second's.
void setBlendedCluts1(InstanceData* data, unsigned char** cluts);
void setBlendedCluts2(InstanceData* data, unsigned char** cluts);
void setDamageAmount(InstanceData* data, float amount);

// Model and material queries.
int getNumberMaterials(const RendererModel* model);
Material* getMaterialFromModel(const RendererModel* model, int i);
int getMaterialType(const Material* material);
constexpr u32 kBlendingClutBytes = 1024;
// Copies the blend table of substance i (its first texture marked mipFlags 128) into dest, at
// most kBlendingClutBytes and no more than the texture holds; returns the bytes copied, 0 (dest
// untouched) when the material has no substance i or it has no blend table.
u32 getBlendingClut(unsigned char* dest, const Material* material, int i);
// Index of the A+D entry writing a register (from entry 1), or -1.
int findRegister(const u64* regs, int count, u64 address);
void setGSRegister(Material* material, u64 address, u64 value);

// A model whose one substance sends a fixed GIF packet at its bin's place in the frame.
class GSSetter {
public:
    GSSetter(const VuInstanceGifPacket& packet, int bin);
    ~GSSetter();
    RendererModel* getRendererModel() { return model_m; }

private:
    RendererModel* model_m;
    unsigned char* block_m;
};
