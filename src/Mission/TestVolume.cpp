#include "Mission/TestVolume.h"

#include <cstdio>
#include <cstring>

#include "Mission/ObjectApi.h"
#include "Mission/ObjectWorld.h"
#include "Mission/PropStreamIn.h"
#include "System/HandleManager.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "physics/model/mmModels.h"
#include "physics/objects/phGeoObject.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CTestVolume, "CBaseObject", 0)

DWORD CTestVolume::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE:
        OnCreate(static_cast<_tagCREATESTRUCT*>(pMessage->pParam));
        break;
    case MSG_DESTROY:
        OnDestroy();
        break;
    case MSG_INITIALUPDATE:
        OnInitialUpdate();
        break;
    case MSG_READPROPERTIES:
        OnReadProperties(static_cast<IPropStreamIn*>(pMessage->pParam));
        break;
    case MSG_UPDATE:
        OnUpdate();
        break;
    case MSG_RENDER3D:
        OnRender3D(pMessage->pParam);
        break;
    case MSG_CONTACT:
        // Bodies pass through; a watching node may still answer the contact itself.
        return 0;
    case MSG_PHYSICSOBJECT:
        return static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pPhysicsObject));
    default:
        break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

BOOL CTestVolume::OnSerialise(ISerialise& s) {
    // A pinned volume finds its place again from its target: nothing of its own is kept.
    CCmdTarget::OnSerialise(s);
    return 1;
}

void CTestVolume::OnCreate(_tagCREATESTRUCT* pCreate) {
    m_pVolume = nullptr;
    if (!pCreate || !pCreate->pContext) return;
    char* pBlock = static_cast<char*>(pCreate->pContext);
    // The physics library reads models and primitives as 16-byte aligned records, and resolving
    // rewrites the block's offsets as addresses: every volume resolves an aligned copy of its own,
    // so the mission's record stays as loaded for the volume made again when the stunt restarts
    // (its replay among them), which would otherwise find it resolved and stay inert.
    {
        u32 uHeader[2];
        std::memcpy(uHeader, pBlock, sizeof uHeader);
        const u64 uSize = 32 + 16 * u64{uHeader[0]} + 96 * u64{uHeader[1]};
        if (uSize > (1u << 20)) return;
        m_pVolumeCopy = static_cast<char*>(HeapAllocate(static_cast<unsigned>(uSize), 16, __LINE__, "CTestVolume"));
        if (!m_pVolumeCopy) return;
        std::memcpy(m_pVolumeCopy, pBlock, uSize);
        pBlock = m_pVolumeCopy;
    }
    MMmodelList* pList = nullptr;
    mmResolveModels(pBlock, &pList);
    m_pVolume = pList;
}

void CTestVolume::OnDestroy() {
    if (m_pPhysicsObject) phObjectKill(&m_pPhysicsObject->head);
    m_pPhysicsObject = nullptr;
    m_pVolume = nullptr;
    HeapFree(m_pVolumeCopy);
    m_pVolumeCopy = nullptr;
}

void CTestVolume::OnReadProperties(IPropStreamIn* pStream) {
    if (pStream) pStream->ReadPropActorRef("pAttachTo", m_hPinTarget);
}

MAq CTestVolume::RotationOf(const MAm4& m, float fCrossTolerance) {
    const MAv3 r0(m[0]), r1(m[1]), r2(m[2]);
    const MAv3 d = r0.cross(r1) - r2;
    bool bProper = d.dot(d) < fCrossTolerance;
    for (int c = 0; c < 3 && bProper; ++c) {
        const float fLength = m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c];
        bProper = std::fabs(fLength - 1.0f) < 0.00001f;
    }
    return bProper ? MAq(m) : MAq();
}

void CTestVolume::OnInitialUpdate() {
    GetObjectTransform(m_hThisObject, m_m4OffsetTM);
    m_m4VolumeTM = m_m4OffsetTM;
    PHcollisionModel* pModel = m_pVolume ? mmGetModel(m_pVolume, 0) : nullptr;
    if (!pModel || !g_pPhysicsEngine) {
        // Without a shape (or an engine) there is nothing to touch: the volume stays inert.
        if (!pModel) std::printf("CTestVolume: no collision model 0 in the creation context; the volume is inert\n");
        return;
    }
    MAv3 position = GetObjectPosition(m_hThisObject);
    MAm4 orientation = MAm4::CreateIdentity();
    GetObjectOrientation(m_hThisObject, &orientation);
    MAq q = RotationOf(orientation, 0.0001f);
    PHgeoObject* pGeo = nullptr;
    if (phGeoObjectCreate(g_pPhysicsEngine, pModel, &position, &q, &pGeo) != PH_succeeded || !pGeo) return;
    m_pPhysicsObject = pGeo;
    const int iData = GetObjectWorld().pHandles ? GetObjectWorld().pHandles->HandleToCallbackData(m_hThisObject) : 0;
    phObjectCollisionGroupSet(&pGeo->head, COLLISION_GROUP_VOLUMES);
    phObjectSetLineCheck(&pGeo->head, 0);
    phObjectPreCollisionCallBackDataSet(&pGeo->head, iData);
    phObjectPostCollisionCallBackDataSet(&pGeo->head, iData);
}

void CTestVolume::OnUpdate() {
    if (!m_hPinTarget) return;
    // A dead target writes nothing: the volume keeps its last place.
    SendMessage(m_hPinTarget, MSG_GETTRANSFORM, &m_m4ParentTM, 0);
    for (int i = 0; i < 4; ++i) {
        const MAv4& o = m_m4OffsetTM[i];
        m_m4VolumeTM[i] = m_m4ParentTM[0] * o[0] + m_m4ParentTM[1] * o[1] + m_m4ParentTM[2] * o[2] + m_m4ParentTM[3] * o[3];
    }
    MAv3 position(m_m4VolumeTM[3]);
    SetObjectPosition(m_hThisObject, position);
    MAm4 rotation = m_m4VolumeTM;
    rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    SetObjectOrientation(m_hThisObject, &rotation);
    if (!m_pPhysicsObject) return;
    MAq q = RotationOf(m_m4VolumeTM, 1e-10f);
    phObjectPositionSet(&m_pPhysicsObject->head, &position);
    phObjectOrientationSet(&m_pPhysicsObject->head, &q);
}

void CTestVolume::OnRender3D(void*) {
    // In play the mission gives volumes no draw flag; there is no marker model to queue here.
}
