// What breakable props and their parts ask of their neighbours, in one place: slots for props,
// parts and shadow volumes; the renderer's visibility tests and instance queue; the shadow
// renderer; the crash sound; the debris spin matrices; and the game's own random numbers. The
// game's defaults call the real services; tests install recording doubles through PropSeam().
//
// The slot functions go to the mission's memory pool (g_pMemPool) while there is one, keeping
// counts and test capacities of their own. TEMPORARY pieces, each to be replaced by its owner's
// code when it lands: CrashSound for make_crash_sound of the sound work; GetSpinMatrix for the
// debris effect of the effects work.
#pragma once

#include "Level/BoundingSphere.h"
#include "system/Maths.h"
#include "system/Types.h"

class CProp;
class CPart;
class ModifiableModel;
struct OBobject;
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
    // make_crash_sound(body, false).
    void (*CrashSound)(OBobject* pBody);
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

// Spin matrix 0 ... 5 of the debris effect: a small turn about one axis per frame.
const MAm4& GetSpinMatrix(int i);

// The game's own rand(): 15-bit results from a seedable generator, so replays and tests never
// depend on the C library's.
int GameRand();
void GameSrand(u32 uSeed);

// "a x b" of the row-vector convention the prop records are written in: a first, then b.
inline MAm4 PropThen(const MAm4& a, const MAm4& b) { return b * a; }
