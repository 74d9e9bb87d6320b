// CTestVolume: a mission actor that turns a region of the world into a sensor. It owns one static
// geometry object in collision group 4 whose callback data is its own handle, so every contact
// arrives as message 130 on the handle and is answered 0: bodies pass through. Logic nodes watch
// it by linking themselves in front of its handle. Pinned ("pAttachTo"), it rides with its target,
// keeping its mission placement as an offset in the target's frame.
#pragma once

#include "Mission/BaseObject.h"
#include "system/Maths.h"

class IPropStreamIn;
struct MMmodelList;
struct PHgeoObject;

class CTestVolume : public CBaseObject {
    DECLARE_CREATECLASS(CTestVolume)

public:
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;

    void OnCreate(_tagCREATESTRUCT* pCreate);
    void OnDestroy();
    void OnInitialUpdate();
    void OnReadProperties(IPropStreamIn* pStream);
    void OnUpdate();
    void OnRender3D(void* pRenderer);

    // The quaternion of a transform's rotation rows, or the identity when they are not a proper
    // rotation: |row0 x row1 - row2|^2 below fCrossTolerance and each column's squared length
    // within 1e-5 of 1.
    static MAq RotationOf(const MAm4& m, float fCrossTolerance);

    HOBJECT m_hPinTarget = nullptr;
    MMmodelList* m_pVolume = nullptr;
    PHgeoObject* m_pPhysicsObject = nullptr;
    MAm4 m_m4ParentTM;
    MAm4 m_m4OffsetTM;
    MAm4 m_m4VolumeTM;
    // An aligned copy of the collision-model block when the mission's is not 16-byte aligned.
    char* m_pVolumeCopy = nullptr;
};

enum {
    MSG_RENDER3D = 21,
    MSG_PHYSICSOBJECT = 186,
    COLLISION_GROUP_VOLUMES = 4,
};
