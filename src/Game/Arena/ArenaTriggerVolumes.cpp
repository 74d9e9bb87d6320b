/*
 * Places invisible sensor boxes in the world and answers contacts with them by an explosion or a
 * message to the crowd. addVolumeBox builds a collision model, and createVolume makes an actor
 * that receives it through the create message. The actor's initial update turns the model into a
 * physics object, and pre-collision messages then drive the effect. Each effect starts a countdown
 * that update messages run down, and contacts are ignored until it reaches zero. The manager keeps
 * the actors in a fixed array, which also serves to find the toy type behind a physics body.
 */
#include "Game/Arena/ArenaTriggerVolumes.h"

#include <cstdio>

#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/Arena/ArenaUtils.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectWorld.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxExplosion.h"
#include "System/HandleManager.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmBuilder.h"
#include "physics/model/mmModels.h"
#include "physics/objects/phGeoObject.h"
#include "physics/objects/phObject.h"
#include "hw/trace.h"

// createVolume asks for this class by its name in a string, so renaming the class means changing
// that string too.
IMPLEMENT_CREATECLASS(CArenaTriggerVol, "CBaseObject", 0)

CArenaTriggerVolumes* g_pArenaTriggerVolumes = nullptr;

namespace {

constexpr float kPyroSpeed = 20.0f, kExplosionRadius = 30.0f, kExplosionStrength = 1700.0f;
enum { MSG_TRIGGER_RENDER3D = 21, MSG_TRIGGER_PHYSICSOBJECT = 186 };

// The arena's player car, or null (a toy can touch a fuse before the player's car exists).
CArenaCar* PlayerCar() {
    CMission* pMission = CMission::GetInstance();
    _tagHANDLE* h = pMission ? GetLiveHandle(pMission->m_hPlayer) : nullptr;
    CCmdTarget* p = h ? h->pClass : nullptr;
    // The kind check guards the static_cast: a player object of another class gives null instead
    // of a wrongly typed pointer.
    return p && p->IsKindOf(RUNTIME_CLASS(CArenaCar)) ? static_cast<CArenaCar*>(p) : nullptr;
}

// A one-box collision model list in a heap block of its own, or null.
MMmodelList* BuildBox(const MAv3& dims) {
    // The box is assembled in the builder, then copied into a heap block whose size is read before
    // mmDestroy ends the builder. Once mmInit has succeeded, every path reaches mmDestroy. A block
    // whose models do not resolve is freed here, so the caller gets either a usable list or null.
    if (mmInit() != MM_NO_ERROR) return nullptr;
    mmBegin(MM_MODE_SOLIDS);
    mmLoadIdentity();
    mmSolidBox(dims[0], dims[1], dims[2]);
    mmEnd();
    MMmodelList* pList = nullptr;
    const unsigned size = mmSizeOfModels();
    char* pBlock = mmGetError() == MM_NO_ERROR ? static_cast<char*>(HeapAllocate(size, 16, __LINE__, "Unspecified")) : nullptr;
    if (pBlock) {
        mmCopyModels(pBlock);
        if (mmResolveModelsSized(pBlock, size, &pList) != MM_NO_ERROR || !pList) {
            HeapFree(pBlock);
            pList = nullptr;
        }
    }
    mmDestroy();
    return pList;
}

// Moves a point along its heading and keeps its height. With orientY 0.5 and distance 4, o is 0.5,
// so x stays about the same and z drops by 4.
MAv3 Ahead(const MAv3& pos, float orientY, float distance) {
    float o = 1.0f - orientY;
    if (o >= 1.0f) o -= 1.0f;
    float x = 0.0f, z = 0.0f;
    saGetXandZfromOrientY(&x, &z, distance, o);
    return MAv3(pos[0] + x, pos[1], pos[2] + z);
}

} // namespace

DWORD CArenaTriggerVol::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_CREATE:
        // These two fields carry what createVolume put in the create structure. They must be
        // stored now because the initial update needs the model to build the box.
        if (auto* pCreate = static_cast<_tagCREATESTRUCT*>(pMessage->pParam)) {
            m_pVolume = static_cast<MMmodelList*>(pCreate->pContext);
            m_triggerVolEffect = static_cast<ETriggerVolEffect>(pCreate->iContext);
        }
        break;
    case MSG_DESTROY: OnDestroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE:
        // The countdown runs in update messages, so the suppress constants are numbers of updates,
        // not seconds. The test keeps the unsigned value from wrapping below zero.
        if (m_supressTime > 0) --m_supressTime;
        break;
    case MSG_TRIGGER_RENDER3D: OnRender3D(); break;
    case MSG_PRECOLLISION:
        // Handled entirely here: unlike most of the other messages, this one does not go on to the
        // base class.
        OnPreCollision();
        return 0;
    case MSG_TRIGGER_PHYSICSOBJECT: return static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pPhysicsObject));
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void CArenaTriggerVol::OnInitialUpdate() {
    m_supressTime = 0;
    PHcollisionModel* pModel = m_pVolume ? mmGetModel(m_pVolume, 0) : nullptr;
    // An existing physics object ends the call, so a repeated initial update cannot create a
    // second box for the same actor.
    if (!pModel || !g_pPhysicsEngine || m_pPhysicsObject) return;
    MAv3 position = GetObjectPosition(m_hThisObject);
    MAq q(GetObjectOrientation(m_hThisObject));
    PHgeoObject* pGeo = nullptr;
    if (phGeoObjectCreate(g_pPhysicsEngine, pModel, &position, &q, &pGeo) != PH_succeeded || !pGeo) {
        std::printf("CArenaTriggerVol: no geometry object left; the volume is inert\n");
        return;
    }
    m_pPhysicsObject = pGeo;
    // Both collision callbacks get a value derived from this actor's handle, or 0 when the object
    // world has no handle manager.
    const int iData = GetObjectWorld().pHandles ? GetObjectWorld().pHandles->HandleToCallbackData(m_hThisObject) : 0;
    phObjectCollisionGroupSet(&pGeo->head, SA_TRIGGER_VOLUME_COLLISION_GROUP);
    phObjectSetLineCheck(&pGeo->head, 0);
    phObjectPreCollisionCallBackDataSet(&pGeo->head, iData);
    phObjectPostCollisionCallBackDataSet(&pGeo->head, iData);
}

void CArenaTriggerVol::OnDestroy() {
    // The physics object was created from the model in m_pVolume, so it goes first and the model's
    // memory after it. Clearing both pointers makes a second call find no physics object to kill.
    if (m_pPhysicsObject) phObjectKill(&m_pPhysicsObject->head);
    m_pPhysicsObject = nullptr;
    HeapFree(m_pVolume);
    m_pVolume = nullptr;
}

void CArenaTriggerVol::OnRender3D() {
    CMission* pMission = CMission::GetInstance();
    RendererModel* pModel = pMission ? pMission->GetObjectModel(0) : nullptr;
    if (!pModel || !m_pPhysicsObject) return;
    // The renderer reads the instance's matrix and scale when the frame is sent. The box is
    // static: the actor's placement is its physics transform.
    GetObjectTransform(m_hThisObject, m_m4Render);
    m_v4RenderScale = MAv4(4.0f, 0.5f, 0.5f, 1.0f);
    const NormalInstanceData data{&m_m4Render, &m_v4RenderScale, 0.0f, 1};
    addNormalInstance_renderer(pModel, &data);
}

void CArenaTriggerVol::OnPreCollision() {
    // A car in the box can cause contact after contact; without this countdown each one would set
    // the effect off again.
    if (m_supressTime > 0) return;
    CArenaCar* pCar = PlayerCar();
    if (!pCar) return;
    if (m_triggerVolEffect == ETriggerVolEffect_pyro) {
        // Too slow a contact returns without starting the countdown, so a later contact at 20 mph
        // or more can still set the fuse off at once.
        if (pCar->GetRealMilesPerHour() < kPyroSpeed) return;
        MAv3 at = m_pPhysicsObject ? *phObjectPosition(&m_pPhysicsObject->head) : GetObjectPosition(m_hThisObject);
        if (gSfxExplosion) gSfxExplosion->Booom(Vector3_32{at[0], at[1], at[2]});
        if (g_pPhysicsEngine) phSetExplosion(g_pPhysicsEngine, &at, kExplosionRadius, kExplosionStrength);
        if (g_pArenaSpectator) g_pArenaSpectator->TriggerPyro();
        m_supressTime = SA_PYRO_SUPPRESS;
        hw::trace::Report("CArenaTriggerVol: pyro set off at %.1f mph at game frame %u\n",
                    static_cast<double>(pCar->GetRealMilesPerHour()), static_cast<unsigned>(CBase::GetGameFrame()));
    } else {
        if (g_pArenaSpectator) g_pArenaSpectator->TriggerLoopTheLoop(SLoopTrigger{m_matchId});
        m_supressTime = SA_LOOP_SUPPRESS;
        // Bit 15 of the match id tells the halves apart in the log: 0x8003 gives 1 and 0x0003
        // gives 0. The crowd gets the whole id.
        hw::trace::Report("CArenaTriggerVol: loop half %u passed at game frame %u\n", static_cast<unsigned>(m_matchId >> 15 & 1),
                    static_cast<unsigned>(CBase::GetGameFrame()));
    }
}

CArenaTriggerVol* createVolume(MAv3 pos, MAq orientation, MMmodelList* pModels, ETriggerVolEffect effect,
                               unsigned int matchId) {
    if (!g_pSystem) return nullptr;
    _tagCREATESTRUCT create{};
    create.uSize = 40;
    create.iGeometry = -1;
    // MSG_CREATE reads the effect and the model list back from these two context fields, so both
    // sides must agree on their types.
    create.iContext = effect;
    create.pContext = pModels;
    HOBJECT h = g_pSystem->CreateActor("CArenaTriggerVol", &create);
    _tagHANDLE* pHandle = GetLiveHandle(h);
    if (!pHandle || !pHandle->pClass) return nullptr;
    auto* pVol = static_cast<CArenaTriggerVol*>(pHandle->pClass);
    SetObjectPosition(h, pos);
    const MAm4 m(orientation, MAv3(0.0f, 0.0f, 0.0f));
    SetObjectOrientation(h, &m);
    // In a running world the actor's initial update came with its creation, before it was
    // placed: its box goes where it now stands.
    if (pVol->m_pPhysicsObject) {
        phObjectPositionSet(&pVol->m_pPhysicsObject->head, &pos);
        phObjectOrientationSet(&pVol->m_pPhysicsObject->head, &orientation);
    }
    // The id is set only after creation, so it still holds its default of 0 while the create
    // message is handled.
    pVol->setMatchId(matchId);
    return pVol;
}

void CArenaTriggerVolumes::cleanAll() {
    for (u32 i = 0; i < m_nArenaTriggerVols; ++i) {
        CArenaTriggerVol* pVol = m_apArenaTriggerVols[i];
        m_apArenaTriggerVols[i] = nullptr;
        // A volume the world has already deleted (the mission went first) is not deleted twice.
        _tagHANDLE* h = pVol ? GetLiveHandle(pVol->getHObject()) : nullptr;
        if (h && h->pClass == pVol && g_pSystem) g_pSystem->DeleteObject(pVol->getHObject());
    }
    m_nArenaTriggerVols = 0;
}

void CArenaTriggerVolumes::addVolumeBox(MAv3 pos, MAv3 dims, float orientY, float distance, ETriggerVolEffect effect,
                                        unsigned int matchId, int iToyType) {
    // Checked before the model is built, so a full array costs no allocation and leaves nothing to
    // free.
    if (m_nArenaTriggerVols >= SA_MAX_TRIGGER_VOLUMES) return;
    MMmodelList* pList = BuildBox(dims);
    if (!pList) return;
    CArenaTriggerVol* pVol = createVolume(Ahead(pos, orientY, distance), saGetMAqFromOrientY(orientY), pList, effect, matchId);
    if (!pVol) {
        HeapFree(pList);
        return;
    }
    pVol->m_iToyType = iToyType;
    m_apArenaTriggerVols[m_nArenaTriggerVols++] = pVol;
}

int CArenaTriggerVolumes::toyTypeOfBody(const PHbaseObj* pBody) const {
    for (u32 i = 0; i < m_nArenaTriggerVols; ++i) {
        const CArenaTriggerVol* pVol = m_apArenaTriggerVols[i];
        // A body is recognised by the address of its head, so a volume without a physics object
        // never matches.
        if (pVol && pVol->m_pPhysicsObject && &pVol->m_pPhysicsObject->head == pBody) return pVol->m_iToyType;
    }
    return -1;
}

void _saCreateArenaTriggerVolumes() { g_pArenaTriggerVolumes = new CArenaTriggerVolumes; }
void _saDestroyArenaTriggerVolumes() {
    // The destructor runs cleanAll, so volumes still alive in the world are deleted along with
    // their list.
    delete g_pArenaTriggerVolumes;
    g_pArenaTriggerVolumes = nullptr;
}
