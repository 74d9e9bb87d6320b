/*
 * Connects props to the renderer and to storage through one replaceable set of functions and
 * limits. Drawing goes through PropSeam(), while the pool functions check its slot limits, keep
 * the live counts and choose between the memory pool and the heap. The game's random sequence is
 * kept here too.
 */
#include "Mission/PropSeams.h"

#include <cmath>

#include "Actors/CarShadow.h"
#include "Mission/MemPool.h"
#include "Mission/Prop.h"
#include "Mission/PropPart.h"
#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"

namespace {

int s_nLiveProps = 0, s_nLiveParts = 0;
u32 s_uRand = 1;

void DefaultQueue(const PropRenderInstance& i) {
    if (!i.model) return;
    // Tinted instances use a separate renderer call and leave early; the rest share one path, with
    // damage added for morphing ones.
    if (i.tinted && !i.morph) {
        const NormalInstanceData normal{&i.world, &i.scale, i.closestZ, static_cast<char>(i.clip)};
        addTintedInstance_renderer(i.model, &normal, i.tint);
        return;
    }
    InstanceData data;
    setNormalInstance(&data, &i.world, &i.scale, i.closestZ, i.clip);
    if (i.morph) {
        setMorphingInstance(&data, i.damage);
        setDamageAmount(&data, i.damage);
    }
    addInstance_renderer(i.model, &data);
}

} // namespace

PropSeams PropSeamDefault() {
    // A negative slot limit means no limit.
    return {isCulled_renderer, isClipped_renderer, DefaultQueue, RenderShadow, -1, -1};
}

// Returned by reference, so a change made through it holds for all later callers.
PropSeams& PropSeam() {
    static PropSeams s = PropSeamDefault();
    return s;
}

// Slots come from the mission's memory pool while there is one (it falls back on the heap
// itself), else from the heap.
CProp* PropPoolNewProp() {
    if (PropSeam().nPropSlots >= 0 && s_nLiveProps >= PropSeam().nPropSlots) return nullptr;
    CProp* p = g_pMemPool ? g_pMemPool->NewProp() : new CProp;
    if (p) ++s_nLiveProps;
    return p;
}

void PropPoolDeleteProp(CProp* pProp) {
    if (!pProp) return;
    --s_nLiveProps;
    // The route depends on g_pMemPool now, not on where the slot came from, so the pool must not
    // appear or vanish while props are live.
    if (g_pMemPool)
        g_pMemPool->DeleteProp(pProp);
    else
        delete pProp;
}

CPart* PropPoolNewPart() {
    if (PropSeam().nPartSlots >= 0 && s_nLiveParts >= PropSeam().nPartSlots) return nullptr;
    CPart* p = g_pMemPool ? g_pMemPool->NewPart() : new CPart;
    if (p) ++s_nLiveParts;
    return p;
}

void PropPoolDeletePart(CPart* pPart) {
    if (!pPart) return;
    --s_nLiveParts;
    if (g_pMemPool)
        g_pMemPool->DeletePart(pPart);
    else
        delete pPart;
}

ModifiableModel* PropPoolNewShadow(int nBatches) {
    if (nBatches <= 0) return nullptr;
    return g_pMemPool ? g_pMemPool->NewShadow(nBatches) : createShadowVolumeModel(static_cast<unsigned>(nBatches));
}

void PropPoolDeleteShadow(ModifiableModel* pVolume) {
    if (!pVolume) return;
    if (g_pMemPool)
        g_pMemPool->DeleteShadow(pVolume);
    else
        deleteShadowVolumeModel(pVolume);
}

int PropPoolLiveProps() { return s_nLiveProps; }
int PropPoolLiveParts() { return s_nLiveParts; }

int GameRand() {
    // Unsigned arithmetic wraps, as the generator needs. Results run from 0 to 32767; a seed of 1
    // gives 16838 first.
    s_uRand = s_uRand * 1103515245u + 12345u;
    return static_cast<int>((s_uRand >> 16) & 0x7FFF);
}

void GameSrand(u32 uSeed) { s_uRand = uSeed; }
