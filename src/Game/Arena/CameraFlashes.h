// CCameraFlashes: the crowd's camera flashes, a sprite effect of ten slots. A flash starts at
// random (one frame in ten on average) in the next slot when that slot is free, swells and fades
// over five frames, and is drawn as a sprite of the "Media\camflash.tsc" picture. The arena makes
// and deletes the object with its instance; nothing in the arena's frame drives it yet, so it
// stays empty until init is called.
#pragma once

#include "Renderer/FrontEnd.h"
#include "System/Heap/HeapNew.h"
#include "system/Types.h"

class Particles;
struct Material;
struct RendererModel;
struct SCompiledTsdHeader;

constexpr const char* SA_CAMFLASH_TSC = "Media\\camflash.tsc";

struct SCameraFlash {
    s32 countdown; // -1 free, 0 ending, 1-5 showing
};

// The sprite's width and height by countdown value 0-4.
extern const u16 gFlashSize[5];

class CCameraFlashes {
    KV_HEAP_NEW

public:
    enum { NUM_FLASHES = 10, FLASH_FRAMES = 5 };

    CCameraFlashes();
    ~CCameraFlashes();
    CCameraFlashes(const CCameraFlashes&) = delete;
    CCameraFlashes& operator=(const CCameraFlashes&) = delete;

    // Loads the picture and builds the sprites, every flash free. Without the picture the flashes
    // still count down but nothing is drawn.
    void init();
    void update();
    void render();
    // Starts a flash in the next slot when it is free; nothing otherwise.
    void startCameraFlash();

    SCompiledTsdHeader* m_pTSC = nullptr;
    Material* m_hMaterial = nullptr;
    // The sprites (a point-sprite model in batches of 25) and its renderer model.
    Particles* m_model = nullptr;
    RendererModel* m_rendererModel = nullptr;
    SCameraFlash m_aCameraFlashes[NUM_FLASHES];
    u32 m_nextFlash = 0;

private:
    void release();
    void setSpriteSize(unsigned slot, u16 size);
    ParticleInstanceData m_instance{0.0f, 1, 128, 128};
};

extern CCameraFlashes* g_pArenaCameraFlashes;
void _saCreateArenaCameraFlashes();
void _saDestroyArenaCameraFlashes();
