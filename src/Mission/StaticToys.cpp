/*
 * Builds static physics bodies for placed toys from a cache of single-primitive collision models,
 * indexed by mission prop. CreatePropPhysicsObject asks the cache for model after model; the first
 * request for a toy makes all its copies in one heap block, and later placements reuse them.
 * Bodies are handed to the owning arena actor only once all of them exist, so a failure can be
 * undone completely.
 */
#include "Mission/StaticToys.h"

#include "Game/Arena/ArenaPropActor.h"
#include "Game/Arena/ArenaToyTables.h"
#include "Mission/Mission.h"
#include "Mission/PropTable.h"
#include "System/Heap/Heap.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmModels.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

CStaticToysCache g_PropToysCache;

namespace {

// The stride of a block: one model and room for exactly one primitive. Allocation and
// StaticToyCopy must agree on it.
int SlotSize() { return phCMSizeof() + phCMSizeofPrimitive(); }

// The number of static bodies (and cache copies) of a model of n primitives.
int StaticBodies(int n) { return n <= 1 ? 1 : n - 1; }

} // namespace

bool CStaticToysCache::Initialise() {
    // Entries are overwritten without freeing, so any copies held must have gone through Finalise
    // before this runs again.
    for (int i = 0; i < MAX_TOYS; ++i) staticToys[i] = {i, 0, nullptr};
    return true;
}

// Clearing the pointer makes a second call harmless and lets the next request build the copies
// anew.
void CStaticToysCache::Forget(int iToy) {
    CStaticToyCollisionPrimitive* pToy = GetStaticToy(iToy);
    if (!pToy || !pToy->collisionModel) return;
    HeapFree(pToy->collisionModel);
    pToy->collisionModel = nullptr;
    pToy->colModelCount = 0;
}

void CStaticToysCache::Finalise() {
    for (int i = 0; i < MAX_TOYS; ++i) Forget(i);
}

CStaticToyCollisionPrimitive* CStaticToysCache::GetStaticToy(int i) {
    return i >= 0 && i < MAX_TOYS ? &staticToys[i] : nullptr;
}

PHcollisionModel* StaticToyMakeCopies(PHcollisionModel* pModel, s32* pCount, const char* pszTag) {
    const int n = pModel ? phCMGetCount(pModel) : 0;
    if (n < 1) return nullptr;
    const int nCopies = StaticBodies(n);
    // One allocation holds all the copies, so a single HeapFree of the block's start releases them
    // together. On failure *pCount is left untouched.
    char* pBlock = static_cast<char*>(HeapAllocate(static_cast<unsigned>(nCopies * SlotSize()), 16, __LINE__, pszTag));
    if (!pBlock) return nullptr;
    for (int j = 0; j < nCopies; ++j) {
        PHcollisionModel* pCopy = reinterpret_cast<PHcollisionModel*>(pBlock + j * SlotSize());
        phCMCopy(pCopy, pModel);
        phCMSetSinglePrimitive(pCopy);
        // A model of 4 primitives gives 3 copies, holding primitives 1, 2 and 3; a model of 1
        // gives one copy of primitive 0.
        phCMCopyPrimitive(phCMGetPrimitive(pCopy, 0), phCMGetPrimitive(pModel, n == 1 ? 0 : j + 1));
    }
    *pCount = nCopies;
    return reinterpret_cast<PHcollisionModel*>(pBlock);
}

PHcollisionModel* StaticToyCopy(PHcollisionModel* pBlock, int k) {
    return reinterpret_cast<PHcollisionModel*>(reinterpret_cast<char*>(pBlock) + k * SlotSize());
}

PHcollisionModel* CStaticToysCache::GetCollisionModel(int iToy, int k) {
    CStaticToyCollisionPrimitive* pToy = GetStaticToy(iToy);
    if (!pToy) return nullptr;
    if (!pToy->collisionModel) {
        _tagPROP* pProp = CMission::GetInstance()->GetPropRecord(iToy);
        pToy->collisionModel = StaticToyMakeCopies(pProp ? pProp->pCollision.get() : nullptr, &pToy->colModelCount, "StaticToys");
        if (!pToy->collisionModel) return nullptr;
    }
    // Checked only now because the count is not known until the copies exist; a k out of range can
    // therefore still cause them to be made.
    if (k < 0 || k >= pToy->colModelCount) return nullptr;
    return StaticToyCopy(pToy->collisionModel, k);
}

bool CStaticToysCache::IsToyStatic(int iGroup) {
    if (iGroup < 0 || iGroup >= SA_ETG__Final_Group_Variety) return false;
    const SAStoyGroupType& group = saToyGroups[iGroup];
    // Only the first instance is looked at, after the checks for an empty group and a missing
    // table.
    return group.nToyModelInstances > 0 && group.aToyModelInstances && (group.aToyModelInstances[0].bfFlags & SA_TMI_STATIC);
}

OBobject* CreatePropPhysicsObject(PHengine* pEngine, _tagPROP* pProp, MAv3* pPosition, MAq* pOrientation, int iToy,
                                  HOBJECT hOwner) {
    CStaticToyCollisionPrimitive* pToy = g_PropToysCache.GetStaticToy(iToy);
    if (!pEngine || !pProp || !pProp->pCollision.get() || !pToy) return nullptr;
    // Copies that were there before may serve toys already placed, so a failure below may free
    // only those this call made.
    const bool bHadCopies = pToy->collisionModel != nullptr;
    // The count comes from pProp but the models from the mission's record for iToy, so both must
    // be the same prop.
    const int nBodies = StaticBodies(phCMGetCount(pProp->pCollision.get()));
    CArenaPropActor* pOwner = saGetArenaPropActor(hOwner);
    // Bodies after the first belong to the arena actor's list; without one they would be lost.
    if (nBodies > 1 && !pOwner) return nullptr;

    OBobject* bodies[CStaticToysCache::MAX_TOYS] = {};
    int nMade = 0;
    // The local array holds 50 bodies; a larger model fails before any body is made.
    bool bFailed = nBodies > CStaticToysCache::MAX_TOYS;
    for (int i = 0; i < nBodies && !bFailed; ++i) {
        PHcollisionModel* pModel = g_PropToysCache.GetCollisionModel(iToy, i);
        OBobject* o = nullptr;
        if (!pModel || phObjectCreate(pEngine, pModel, pPosition, pOrientation, &o) != PH_succeeded || !o) {
            bFailed = true;
            break;
        }
        phObjectMakeStatic(o);
        phObjectSetLineCheck(&o->head, 1);
        phObjectCollisionGroupSet(&o->head, 2);
        bodies[nMade++] = o;
    }
    if (!bFailed && pOwner) {
        // Room for the whole list is secured before the first body is attached. A single body
        // without an owner skips this and is simply returned.
        bFailed = !pOwner->AllocStaticObject(static_cast<unsigned>(nMade));
        for (int i = 0; i < nMade && !bFailed; ++i) pOwner->AttachGeoObject(&bodies[i]->head);
    }
    if (bFailed) {
        // The bodies go before the models they were created from.
        for (int i = 0; i < nMade; ++i) phObjectKill(&bodies[i]->head);
        if (!bHadCopies) g_PropToysCache.Forget(iToy);
        return nullptr;
    }
    return bodies[0];
}
