// CullingSphere: hands the level's zone bounding spheres, stored with the actor in the mission
// file, to the renderer's zone culling. The spheres stay in the mission package; the actor that
// installed them (the controller) is the only one that takes them away again. A block whose
// sphere count runs past its end installs nothing.
#pragma once

#include "Mission/BaseObject.h"
#include "system/Maths.h"

class CullingSphere : public CBaseObject {
    DECLARE_CREATECLASS(CullingSphere)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;

    // The sphere count of a block of uBytes bytes, or -1 (with the reason) when its spheres and
    // zone numbers run past it. The actor and kvcheck read blocks through this.
    static int CheckBlock(const u8* pBlock, u64 uBytes, const char** pWhy);

    BOOL m_bController = 0;
    u8* m_pCopy = nullptr; // an aligned copy of the block when the file's is not aligned

    static int s_iNumSpheres;
    static MAv4* s_lpSpheres;
    static int* s_lpZones;

private:
    void OnCreate(const _tagCREATESTRUCT* pCreate);
    void OnDestroy();
};
