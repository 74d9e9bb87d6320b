// CPart: one node of a breakable prop's part tree, a panel or fragment of the prop record. Parts
// take damage from the contacts of the prop's body, dent, come off with their subtrees, fly as
// physics bodies or as spinning debris, and draw themselves. The design choice: every walk over
// the tree (contacts, detaching, updates, drawing, reports, snapshots) is a recursion over child
// and sibling links with the parent's transform passed down, and the prop being walked is known
// through the class statics, so a part never points back at its prop.
#pragma once

#include "Mission/PropTable.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

class CProp;
class ISerialise;
class ModifiableModel;
struct COLLISIONINFO;
struct OBobject;

// What a prop hands its parts on a contact or a break: its body's mass, tensor and transform.
struct _tagPROP_PHYSICS {
    MAv4 vectMassTensor;
    float fMass;
    CProp* prop;
    MAm4 prop2World;
};

class CPart {
    KV_HEAP_NEW

public:
    CPart();
    virtual ~CPart();
    // What the destructor does, callable on a pool slot whose storage stays: gives the two shadow
    // volumes, the child and the sibling back and kills the body.
    void Release();
    CPart(const CPart&) = delete;
    CPart& operator=(const CPart&) = delete;

    int Create(_tagPART* pRecord);
    int GetPartType() const { return m_pPartData ? m_pPartData->type : 0; }
    int GetSubType() const { return m_pPartData ? m_pPartData->subtype : 0; }
    // Only panels and fragments have a panel record: another part's data offset is rebased but
    // never resolved or checked, so it is not read as one.
    _tagPART_PANEL* GetPanel() const {
        return m_pPartData && (m_pPartData->type == Part_Panel || m_pPartData->type == Part_Fragment) ? m_pPartData->pData.get()
                                                                                                        : nullptr;
    }
    int GetPanelFlag() const { return GetPanel() ? GetPanel()->iPanelFlags : 0; }
    bool IsBrokenOff() const { return (status & 2) != 0; }

    void OnCollision(COLLISIONINFO* pContact, const MAm4& L, _tagPROP_PHYSICS* pPhysics, float j);
    int OnDamage(COLLISIONINFO* pContact, const MAm4& L, _tagPROP_PHYSICS* pPhysics, float j);
    int OnDetach(const MAm4& L, _tagPROP_PHYSICS* pPhysics, bool bSiblings, const MAv3& v, float s);
    int CreatePhys(const MAm4& pose, const MAm4& T);
    void waketempphys(const MAm4& pose);
    void sleeptempphys();
    void OnUpdate(CProp* pProp, const MAm4& L);
    void OnRender();
    void RenderPart(const MAm4& world, float fDepth, bool bClip);
    MAm4* ReportPartPosition(MAm4* pOut, MAm4* pEnd, const MAm4& L, const MAm4& propBody);
    void Serialise(ISerialise& s);

    MAm4 m_detachTransform;
    MAv4 m_detachVel;
    MAv4 m_angVel;
    _tagPART* m_pPartData;
    CPart* m_pChild;
    CPart* m_pSibling;
    OBobject* m_pPhysicsObject;
    ModifiableModel* shadowVolumes[2];
    MAv4 shadowScale[2];
    MAv4 shadowTranslate[2];
    int FramesToMakeShadowsFor;
    int m_spinIndex;
    int m_stillAlive;
    int frames_until_crash;
    float damage;
    int status;

    // Written by the prop before it walks its parts.
    static int rndIndex;
    static MAm4 currentParent2World;
    static float propZ;
    static bool propClip;
    static const MAv4* propScale;
    static bool propCulled;

private:
    MAm4 PartTransform(const MAm4& L) const;
    MAm4 BodyFramePose(const MAm4& T, const MAm4& world) const;
    void KillBody();
};

// The part-body budget: the prop clears it before each update walk; one new body per walk.
extern int g_nPartBodiesThisFrame;
