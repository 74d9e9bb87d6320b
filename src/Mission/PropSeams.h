// What breakable props and their parts ask of their neighbours, in one place: slots for props,
// parts and shadow volumes; the renderer's visibility tests and instance queue; the shadow
// renderer; and the game's own random numbers. The game's defaults call the real services; tests
// install recording doubles through PropSeam(). Crash sounds and the debris spin steps come from
// the sound and the effects themselves.
//
// The slot functions go to the mission's memory pool (g_pMemPool) while there is one, keeping
// counts and test capacities of their own.
#pragma once

#include "Level/BoundingSphere.h"
#include "system/Maths.h"
#include "system/Types.h"

class CProp;
class CPart;
class ModifiableModel;
struct RendererModel;
struct ShadowModel;

struct PropRenderInstance {
    RendererModel* model;
    MAm4 world;
    MAv4 scale;
    float closestZ;
    bool clip;
    bool morph;   // damageable panel: morph and damage amounts are the part's damage
    float damage;
    bool tinted;
    MAv4 tint;
};

struct PropSeams {
    bool (*IsCulled)(const MAm4& world, MAv4 scale, const BoundingSphere& sphere);
    bool (*IsClipped)(const MAm4& world, MAv4 scale, const BoundingSphere& sphere, float* pClosestZ);
    void (*Queue)(const PropRenderInstance& instance);
    // Draws the shadow of the model at world with the frame parity's volume; rebuilds it while
    // counter >= 0 (the cars' RenderShadow).
    void (*RenderShadow)(const MAm4& world, const ShadowModel* pModel, ModifiableModel* const* ppVolumes,
                         MAv4* pScales, MAv4* pTranslates, int iCounter);
    // Slot capacities: -1 unlimited. Tests lower them to exhaust the pool.
    int nPropSlots;
    int nPartSlots;
};

PropSeams& PropSeam();
PropSeams PropSeamDefault();

CProp* PropPoolNewProp();
void PropPoolDeleteProp(CProp* pProp);
CPart* PropPoolNewPart();
void PropPoolDeletePart(CPart* pPart); // null is ignored; the part's subtree goes with it
ModifiableModel* PropPoolNewShadow(int nBatches);
void PropPoolDeleteShadow(ModifiableModel* pVolume);
int PropPoolLiveProps();
int PropPoolLiveParts();

// The game's own rand(): 15-bit results from a seedable generator, so replays and tests never
// depend on the C library's.
int GameRand();
void GameSrand(u32 uSeed);

// "a x b" of the row-vector convention the prop records are written in: a first, then b.
inline MAm4 PropThen(const MAm4& a, const MAm4& b) { return b * a; }
