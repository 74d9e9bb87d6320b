/*
 * Runs a ring of short-lived light sprites over a shared particle model. init loads the picture
 * and builds the model, update starts flashes at random and steps their countdowns, and render
 * submits the model while a flash is showing. The countdown in each slot is the state these share:
 * it decides whether the slot can be reused, which size the sprite gets and whether anything is
 * drawn.
 */
#include "Game/Arena/CameraFlashes.h"

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Particles.h"
#include "Renderer/Renderer.h"
#include "System/Heap/Heap.h"
#include "system/MathsFunctions.h"

CCameraFlashes* g_pArenaCameraFlashes = nullptr;

// Read from the end backwards: update lowers the countdown before the lookup, so a flash starting
// at 5 takes 2000, 4300, 5000, 4700 and 1024, then size 0 when its slot is freed.
const u16 gFlashSize[5] = {1024, 4700, 5000, 4300, 2000};

namespace {
constexpr float kFlashChance = 0.1f;
constexpr float kFlashColumnHeight = 10.0f;
} // namespace

CCameraFlashes::CCameraFlashes() {
    for (SCameraFlash& f : m_aCameraFlashes) f.countdown = -1;
}

CCameraFlashes::~CCameraFlashes() { release(); }

void CCameraFlashes::release() {
    if (m_model) {
        // The frames in flight may still draw the sprites.
        startFrame_renderer();
        startFrame_renderer();
        delete m_model;
    }
    m_model = nullptr;
    m_rendererModel = nullptr;
    m_hMaterial = nullptr;
    if (m_pTSC) {
        releaseTscFromRenderer(m_pTSC);
        HeapFree(m_pTSC, __LINE__, "CCameraFlashes::m_pTSC");
    }
    m_pTSC = nullptr;
}

void CCameraFlashes::init() {
    // A second init starts over rather than leak the first picture and sprites.
    release();
    m_pTSC = loadTsc(SA_CAMFLASH_TSC);
    m_hMaterial = m_pTSC ? materialFromTsc(m_pTSC, 0) : nullptr;
    if (m_hMaterial) {
        m_model = new Particles(NUM_FLASHES, 0, m_pTSC);
        m_rendererModel = m_model ? static_cast<RendererModel*>(*m_model) : nullptr;
        if (!m_rendererModel) {
            // Dropping the sprites here keeps a rule for the rest of the class: after init,
            // m_model and m_rendererModel are both set or both null.
            delete m_model;
            m_model = nullptr;
        }
    }
    for (unsigned i = 0; i < NUM_FLASHES; ++i) {
        m_aCameraFlashes[i].countdown = -1;
        setSpriteSize(i, 0);
    }
    m_nextFlash = 0;
}

void CCameraFlashes::setSpriteSize(unsigned slot, u16 size) {
    if (m_model) m_model->setSize(slot, {size, size, 0, 0});
}

void CCameraFlashes::startCameraFlash() {
    SCameraFlash& flash = m_aCameraFlashes[m_nextFlash];
    // Only the next slot is tried. When it is busy the index stays put, so slots are always taken
    // in ring order.
    if (flash.countdown != -1) return;
    flash.countdown = FLASH_FRAMES;
    const float r = maRand();
    if (m_model) {
        m_model->setRgba(m_nextFlash, {255, 255, 255, 128});
        m_model->setUv(m_nextFlash, {8, 8, 248, 248});
        m_model->setPosition(m_nextFlash, Vector3_32(0.0f, kFlashColumnHeight * r, 0.0f));
    }
    m_nextFlash = m_nextFlash + 1 >= NUM_FLASHES ? 0 : m_nextFlash + 1;
}

void CCameraFlashes::update() {
    if (maRand() < kFlashChance) startCameraFlash();
    for (unsigned i = 0; i < NUM_FLASHES; ++i) {
        SCameraFlash& flash = m_aCameraFlashes[i];
        if (flash.countdown > 0) {
            --flash.countdown;
            setSpriteSize(i, gFlashSize[flash.countdown]);
        } else if (flash.countdown == 0) {
            flash.countdown = -1;
            setSpriteSize(i, 0);
        }
    }
}

void CCameraFlashes::render() {
    if (!m_rendererModel) return;
    for (const SCameraFlash& flash : m_aCameraFlashes)
        if (flash.countdown > 0) {
            // One instance draws all ten sprites, so the first showing flash is enough; adding one
            // per flash would draw the whole set repeatedly. Free slots have size 0.
            addParticleInstance_renderer(m_rendererModel, &m_instance);
            return;
        }
}

void _saCreateArenaCameraFlashes() {
    _saDestroyArenaCameraFlashes();
    g_pArenaCameraFlashes = new CCameraFlashes;
}

void _saDestroyArenaCameraFlashes() {
    delete g_pArenaCameraFlashes;
    g_pArenaCameraFlashes = nullptr;
}
