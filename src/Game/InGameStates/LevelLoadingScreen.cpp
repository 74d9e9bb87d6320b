/*
 * Loads a picture and an animation strip into separate regions of the renderer's spare buffer,
 * builds one sprite from each, and queues both on every Display. Initialise has to come first, and
 * once it has run, further calls do nothing until Shutdown. The picture index survives Shutdown,
 * so the next load can choose by it. A set that fails to load leaves out just its own sprite.
 */
#include "Game/InGameStates/LevelLoadingScreen.h"

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "System/Heap/Relocated.h"
#include "System/File.h"
#include "System/Input.h"

CLevelLoadingScreen cLoadingScreen;

const char* const CLevelLoadingScreen::m_loadingScreenNames[NUM_PICTURES] = {
    "MEDIA\\LOADING\\2LOAD.TSC", "MEDIA\\LOADING\\1LOAD.TSC", "MEDIA\\LOADING\\WLOAD.TSC"};
const char* const CLevelLoadingScreen::m_animationName = "MEDIA\\LOADING\\LANIM.TSC";

namespace {

// Where the two sets go in the renderer's spare buffer.
constexpr unsigned kAnimOffset = 0x10000, kPictureOffset = 0x20000;

// Converts to fixed point with four fraction bits, rounded to nearest: 32.5 becomes 520.
u16 Fixed(float pixels) { return static_cast<u16>(pixels * 16.0f + 0.5f); }

void SetupSprite(Sprite& s, Material* material, int x0, int y0, int x1, int y1, float u0, float v0, float u1, float v1) {
    s.material = material;
    s.colour = {128, 128, 128, 128};
    s.vertex[0].xyz = {static_cast<s16>(x0 * 16), static_cast<s16>(y0 * 16), 0xFFFFFF};
    s.vertex[1].xyz = {static_cast<s16>(x1 * 16), static_cast<s16>(y1 * 16), 0xFFFFFF};
    s.vertex[0].uv = {Fixed(u0), Fixed(v0)};
    s.vertex[1].uv = {Fixed(u1), Fixed(v1)};
}

} // namespace

SCompiledTsdHeader* loadTscToLocation(const char* pszName, void* buffer, unsigned capacity) {
    if (!buffer) return nullptr;
    CFile file;
    if (!file.Open(pszName, CFILE_READ)) return nullptr;
    unsigned length = file.GetLength();
    // A picture larger than the space left would overwrite whatever follows the buffer.
    if (length == 0 || length > capacity) {
        file.Close();
        return nullptr;
    }
    RelocatedForget(buffer, capacity); // the buffer's last picture is about to be overwritten
    unsigned got = file.Read(buffer, length);
    file.Close();
    // A short read leaves a partial set in the buffer, so its pointers must not be resolved.
    if (got != length) return nullptr;
    return resolvePointers(static_cast<SCompiledTsdHeader*>(buffer), length);
}

void CLevelLoadingScreen::Initialise(int mode) {
    if (m_bInitialised) return;
    // With replays off, repeated mode 1 loads alternate between pictures 1 and 2; with replays on
    // they stay at 1.
    if (mode == 0)
        m_lastLevel = 0;
    else if (mode != -1)
        m_lastLevel = (m_lastLevel == 1 && !ReplaysEnabled()) ? 2 : 1;
    loadingTsc = nullptr;
    tscAnim = nullptr;
    animCounter = 0;
    loadSprite = {};
    loadAnim = {};
    if (spareBuffer_g) {
        loadingTsc = loadTscToLocation(m_loadingScreenNames[m_lastLevel], spareBuffer_g + kPictureOffset,
                                       kSpareBufferBytes - kPictureOffset);
        if (loadingTsc) SetupSprite(loadSprite, materialFromTsc(loadingTsc, 0), 0, 0, 640, 448, 0.5f, 0.5f, 512.5f, 512.5f);
        // The strip may fill only the 0x10000 bytes below the picture, so loading it second cannot
        // overwrite the picture.
        tscAnim = loadTscToLocation(m_animationName, spareBuffer_g + kAnimOffset, kPictureOffset - kAnimOffset);
        if (tscAnim) SetupSprite(loadAnim, materialFromTsc(tscAnim, 0), 598, 32, 630, 64, 0.5f, 0.5f, 32.5f, 32.5f);
    }
    // Set even when a load failed, so the files are not tried again before Shutdown.
    m_bInitialised = true;
}

void CLevelLoadingScreen::Display() {
    if (!m_bInitialised) return;
    if (++animCounter >= MAX_ANIM_FRAMES) animCounter = 0;
    // Each frame is 32 texels wide, so only u moves: counter 3 spans 96.5 to 128.5, and 15 ends at
    // 512.5 before the wrap to 0.
    loadAnim.vertex[0].uv.u = Fixed(32.0f * animCounter + 0.5f);
    loadAnim.vertex[1].uv.u = Fixed(32.0f * animCounter + 32.5f);
    if (tscAnim && loadAnim.material) addSprite_renderer(&loadAnim);
    if (loadingTsc && loadSprite.material) addSprite_renderer(&loadSprite);
}

void CLevelLoadingScreen::Shutdown() {
    // The animation's pointer may stay set, since Display stops at the cleared flag and Initialise
    // resets it.
    loadingTsc = nullptr;
    m_bInitialised = false;
}
