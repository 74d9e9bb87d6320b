// TEMPORARY shell of a breakable prop (the breakable-prop work replaces it): the fields the mission
// memory pool resets, and Destroy, which gives the part tree and the shadows back to the pool.
#pragma once

#include "system/ClassInfo.h" // HOBJECT
#include "Mission/PropTable.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

class CPart;
class ModifiableModel;
struct OBobject;

class CProp {
public:
    KV_HEAP_NEW

    CProp() = default;
    CProp(const CProp&) = delete;
    CProp& operator=(const CProp&) = delete;
    virtual ~CProp() { Destroy(); }

    // Releases the part tree, the shadows and the body; the prop is empty afterwards.
    void Destroy();

    _tagPROP* m_pPropData = nullptr;
    unsigned m_nFlags = 0;
    CPart* m_pRoot = nullptr;
    HOBJECT m_hParent = nullptr;
    OBobject* m_pPhysicsObject = nullptr;
    ModifiableModel* shadowVolumes[2] = {nullptr, nullptr};
    MAv4 shadowScale[2]{};
    MAv4 shadowTranslate[2]{};
    int FramesToMakeShadowsFor = 3;
    int frames_until_crash = 0;
    int m_isGeo = 0;
    int m_isDontDamage = 0;
    int m_isDontBreak = 0;
    int PlayerClose = 0;
    void* m_EffectData = nullptr;
};
