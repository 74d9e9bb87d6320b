// TEMPORARY shell of a prop part (the breakable-prop work replaces it): the fields the mission memory
// pool resets and the destructor's hand-back of the part's links and shadows to the pool.
#pragma once

#include "Mission/PropTable.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"

class ModifiableModel;
struct OBobject;

class CPart {
public:
    KV_HEAP_NEW

    CPart() = default;
    CPart(const CPart&) = delete;
    CPart& operator=(const CPart&) = delete;
    virtual ~CPart() { Release(); }

    // What the destructor does, callable on a pool slot whose storage stays: gives the two shadow
    // volumes, the child and the sibling back to the pool and kills the body.
    void Release();

    MAm4 m_detachTransform{};
    MAv4 m_detachVel{};
    MAv4 m_angVel{};
    _tagPART* m_pPartData = nullptr;
    CPart* m_pChild = nullptr;
    CPart* m_pSibling = nullptr;
    OBobject* m_pPhysicsObject = nullptr;
    ModifiableModel* shadowVolumes[2] = {nullptr, nullptr};
    MAv4 shadowScale[2]{};
    MAv4 shadowTranslate[2]{};
    int FramesToMakeShadowsFor = 3;
    int m_spinIndex = 0;
    int m_stillAlive = 0;
    int frames_until_crash = 0;
    float damage = 1.0f;
    int status = 0;
};
