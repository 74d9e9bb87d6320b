/*
 * Creates, moves, finds and deletes the arena's toy groups, each a set of world objects laid out
 * from a table entry for its type. CArenaObjects owns a fixed pool of groups and an ordering of
 * pointers to them, the active ones in front, and keeps the instance total, the launcher slots and
 * the toy allowances in step as groups come and go. In play, toys with a mission vehicle become
 * real cars and others become props; in the editor all are props. The podium's place is kept at
 * file scope, where the car's start position is read from it even with no CArenaObjects alive.
 */
#include "Game/Arena/ArenaObjects.h"

#include <cmath>
#include <cstdio>

#include "Actors/VehicleManager.h"
#include "Game/Arena/ArenaCarLauncherCar.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/Arena/ArenaTriggerPlanes.h"
#include "Game/Arena/ArenaTriggerVolumes.h"
#include "Game/Arena/ArenaUtils.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"
#include "hw/trace.h"
#include "hw/census.h"

CArenaObjects* g_pArenaObjects = nullptr;

namespace {

enum : DWORD { MSG_CAR_PARK = 384, MSG_CAR_RELEASE = 386 };
constexpr unsigned VCREATE_TOY_CAR = VCREATE_NO_ENGINE_SOUND;
constexpr VEHICLE_ID VEHICLE_GREENBUS = 61;
constexpr float kCarStartHeight = 4.2f;
constexpr float kBusStartAhead = 0.3f;
// How far the billboard sits lowered onto its trailer in play.
constexpr float kLoweredBillboard = 0.073f;

// The podium's turntable: a disc this wide, drawn flush with the floor, with no body of its own.
constexpr float kPodiumRadius = 3.5f, kPodiumDepth = 0.5f;

// The podium of the last podium group made or moved; where the player starts.
MAv3 l_vecPodiumPos(84.56f, 0.0f, 107.84f);
float l_podiumOri = 0.75f;

// Called by the constructor, so that a new arena does not inherit the podium of the one before.
void ResetPodium() {
    l_vecPodiumPos = MAv3(84.56f, 0.0f, 107.84f);
    l_podiumOri = 0.75f;
}

// Headings are kept in [0, 1): one wrap either way.
float WrapOnce(float o) {
    if (o >= 1.0f) return o - 1.0f;
    if (o < 0.0f) return o + 1.0f;
    return o;
}

// Sets the fourth lane explicitly, so that a group's w does not depend on what vector arithmetic
// leaves there.
MAv3 Lanes4(const MAv3& v, float w) {
    MAv3 r(v.x(), v.y(), v.z());
    r[3] = w;
    return r;
}

float Distance(const MAv3& a, const MAv3& b) { return MAv3(a - b).length(); }

PHbaseObj* PhysicsOf(HOBJECT h) {
    OBobject* o = h ? GetPhysicsObject(h) : nullptr;
    return o ? &o->head : nullptr;
}

// Returns null whenever the car cannot be made (no vehicle for the model, no mission, or a failed
// creation), and the caller then places a prop instead.
HOBJECT CreateToyCar(const SAStoyModelType& model, const SAStoyModelInstance& inst, SAETGtoyGroupTypeId type,
                     const MAv3& pos, const MAq& q) {
    const short table = saGetExportVehicleForExportModelId(model.missionVehicle);
    CMission* pMission = CMission::GetInstance();
    if (table < 0 || !pMission) return nullptr;
    const int vehicle = pMission->GetNPCVehicleID(table);
    if (vehicle < 0) return nullptr;
    VEHICLE_INIT_POS start{pos, q, nullptr};
    HOBJECT h = nullptr;
    if (inst.bfFlags & SA_TMI_LAUNCHER) {
        h = CreateVehicle(static_cast<VEHICLE_ID>(vehicle), start, VCREATE_TOY_CAR | VCREATE_ARENA_LAUNCHER);
        CCmdTarget* p = h ? __GetClassPointer(h) : nullptr;
        // Only a launcher car is made static, powered and entered in a firing slot; an object of
        // another class goes on as an ordinary toy car.
        if (auto* pLauncher = dynamic_cast<CArenaCarLauncherCar*>(p)) {
            SendMessage(h, MSG_CAR_RELEASE);
            pLauncher->MakeStatic();
            pLauncher->setLaunchPower(1.0f);
            if (g_pArenaObjects) g_pArenaObjects->setCarLauncherCar(pLauncher);
        }
    } else {
        const unsigned flags = VCREATE_TOY_CAR | (type == SA_ETG_Car_Stack ? VCREATE_NO_WHEELS : 0u);
        h = CreateVehicle(static_cast<VEHICLE_ID>(vehicle), start, flags);
    }
    if (!h) return nullptr;
    if (inst.bfFlags & SA_TMI_PARKED) SendMessage(h, MSG_CAR_PARK, nullptr, 0);
    if (inst.bfFlags & SA_TMI_RELEASED) SendMessage(h, MSG_CAR_RELEASE);
    return h;
}

// Outside play the actor gets no flags at all, so that static, sleeping and lowered toys are plain
// props in the editor. The position is taken by value, which lets the billboard be lowered without
// changing the caller's copy.
HOBJECT CreateToyProp(int modelId, const SAStoyModelInstance& inst, SAETGtoyGroupTypeId type, MAv3 pos, const MAq& q,
                      unsigned playMode) {
    if (!g_pSystem) return nullptr;
    u32 toyFlags = 0;
    if (playMode) {
        toyFlags |= CArenaPropActor::bfPlaymode;
        if (inst.bfFlags & SA_TMI_STATIC) toyFlags |= CArenaPropActor::bfStatic;
        if (inst.bfFlags & SA_TMI_SLEEPING) toyFlags |= CArenaPropActor::bfSleeping;
        if ((inst.bfFlags & SA_TMI_LOWERED) && type == SA_ETG_Billboard_Truck) pos.SetY(pos.y() - kLoweredBillboard);
    }
    SArenaPropActorPlace place;
    place.matOri = MAm3(q);
    place.vecPos = pos;
    _tagCREATESTRUCT cs{};
    cs.uSize = CREATESTRUCT_SIZE_TAG;
    cs.uFlags = 8;
    cs.uContext = toyFlags;
    cs.iGeometry = -1;
    cs.iContext = modelId;
    // The place is a local, so this pointer is good only until the function returns.
    cs.pContext = &place;
    return g_pSystem->CreateActor("CArenaPropActor", &cs);
}

} // namespace

// The second factor is a quarter turn: 0.7071 is the sine and the cosine of 45 degrees, half the
// angle turned. It stands the toy on end in addition to the group's heading.
MAq getToyQuaternion(float orientY, bool bStandsOnEnd) {
    const MAq q = saGetMAqFromOrientY(orientY);
    return bStandsOnEnd ? q * MAq(0.7071068f, 0.0f, 0.0f, -0.7071067f) : q;
}

// Turns the offset about the group's origin by the group's heading, then adds the group's
// position. Standing on end changes an instance's orientation, not its offset.
MAv3 saToyInstancePosition(const MAv3& groupPos, float orientY, const MAv3& offset) {
    MAv3 turned = offset;
    turned.rotate(saGetMAqFromOrientY(orientY));
    return MAv3(groupPos.x() + turned.x(), groupPos.y() + turned.y(), groupPos.z() + turned.z());
}

// Groups.

unsigned CArenaActorGroup::create(SAETGtoyGroupTypeId type, MAv3 pos, float orientY, unsigned int playMode) {
    destroy();
    if (type < 0 || type >= SA_ETG__Final_Group_Variety) return 0;
    const SAStoyGroupType& group = saToyGroups[type];
    const unsigned n = group.nToyModelInstances;
    // Set before the early returns below, so that a group of a valid type knows its type and place
    // even with no instances.
    m_toyGroupTypeId = type;
    m_groupPosition = pos;
    m_groupOrientY = orientY;
    if (n == 0 || !group.aToyModelInstances) return 0;
    m_aWorldInstances = static_cast<HOBJECT*>(HeapAllocate(n * sizeof(HOBJECT), 16, __LINE__, "Unspecified"));
    if (!m_aWorldInstances) return 0;
    if (type == SA_ETG_Podium) {
        l_vecPodiumPos = pos;
        l_podiumOri = orientY;
    }
    for (unsigned i = 0; i < n; ++i) {
        const SAStoyModelInstance& inst = group.aToyModelInstances[i];
        const SAStoyModelType& model = *inst.pToyModelType;
        int modelId = model.exportModelId;
        // 255 marks a model with no separate editor version, which is then shown with its play
        // model.
        if (!playMode && model.exportModelIdEdit != 255) modelId = model.exportModelIdEdit;
        const MAv3 at = saToyInstancePosition(pos, orientY, inst.posOffset);
        const MAq q = getToyQuaternion(orientY, (inst.bfFlags & SA_TMI_ON_END) != 0);
        HOBJECT h = nullptr;
        bool bCar = false;
        if (playMode && model.missionVehicle != ESAMV__invalid) {
            h = CreateToyCar(model, inst, type, at, q);
            bCar = h != nullptr;
        }
        if (!bCar) h = CreateToyProp(modelId, inst, type, at, q, playMode);
        // A failed creation stores null rather than closing the gap: PlaceInstances looks up
        // offset and flags in the table by this same index.
        m_aWorldInstances[i] = h;
    }
    // Raised once every slot is filled, so that the loops over m_nWorldInstances do not read an
    // unset handle.
    m_nWorldInstances = n;
    // In play a toy also sets its gates, fuses and loop cameras.
    if (playMode) addToyGroupTrigger(type, pos, orientY);
    return n;
}

// Resets the count along with the array, so a second call has no instances to delete. Type,
// position and heading stay as they were.
void CArenaActorGroup::destroy() {
    for (unsigned i = 0; i < m_nWorldInstances; ++i)
        if (m_aWorldInstances[i] && g_pSystem) g_pSystem->DeleteObject(m_aWorldInstances[i]);
    HeapFree(m_aWorldInstances);
    m_aWorldInstances = nullptr;
    m_nWorldInstances = 0;
}

// Places instances from the group's own position and heading instead of shifting them by the last
// step, so rounding does not build up between the parts of a toy over many small moves.
void CArenaActorGroup::PlaceInstances() {
    const SAStoyGroupType& group = saToyGroups[m_toyGroupTypeId];
    for (unsigned i = 0; i < m_nWorldInstances; ++i) {
        HOBJECT h = m_aWorldInstances[i];
        if (!h) continue;
        const SAStoyModelInstance& inst = group.aToyModelInstances[i];
        SetObjectOrientation(h, getToyQuaternion(m_groupOrientY, (inst.bfFlags & SA_TMI_ON_END) != 0));
        SetObjectPosition(h, saToyInstancePosition(m_groupPosition, m_groupOrientY, inst.posOffset));
    }
}

void CArenaActorGroup::moveBy(MAv3 delta, float deltaOrientY) {
    // A group with no instances stays where it is, stored position included.
    if (m_nWorldInstances == 0) return;
    m_groupPosition = Lanes4(m_groupPosition + delta, m_groupPosition[3] + delta[3]);
    m_groupOrientY = WrapOnce(m_groupOrientY + deltaOrientY);
    PlaceInstances();
    // Keeps the car's start position with the podium as it is moved.
    if (m_toyGroupTypeId == SA_ETG_Podium) {
        l_vecPodiumPos = m_groupPosition;
        l_podiumOri = m_groupOrientY;
    }
}

// Expressed as a relative move, so that moveBy alone updates the stored place and the podium.
// Going from heading 0.9 to 0.1 gives -0.8, wrapped to 0.2; moveBy then adds it to reach 1.1,
// wrapped to 0.1.
void CArenaActorGroup::moveTo(MAv3 pos, float orientY) {
    const MAv3 delta = Lanes4(pos - m_groupPosition, pos[3] - m_groupPosition[3]);
    moveBy(delta, WrapOnce(orientY - m_groupOrientY));
}

// Returns the first instance that intersects the body, in table order, not the nearest one.
// Instances without a physics object are passed over.
HOBJECT CArenaActorGroup::checkCollisionAgainst(PHbaseObj* pObject) const {
    if (!pObject) return nullptr;
    for (unsigned i = 0; i < m_nWorldInstances; ++i) {
        PHbaseObj* p = PhysicsOf(m_aWorldInstances[i]);
        if (p && phObjectsIntersect(p, pObject)) return m_aWorldInstances[i];
    }
    return nullptr;
}

// Tests every instance here against every instance of the other group until one pair meets.
// Passing the group itself would test its bodies against themselves, so callers leave it out.
int CArenaActorGroup::checkCollisionAgainst(const CArenaActorGroup* pOther) const {
    if (!pOther) return 0;
    for (unsigned i = 0; i < m_nWorldInstances; ++i) {
        PHbaseObj* p = PhysicsOf(m_aWorldInstances[i]);
        if (p && pOther->checkCollisionAgainst(p)) return 1;
    }
    return 0;
}

void CArenaActorGroup::setToyColourState(SA_ETCS_toyColourState state) {
    for (unsigned i = 0; i < m_nWorldInstances; ++i) SendMessage(m_aWorldInstances[i], MSG_ARENA_SETTINT, nullptr, state);
}

void CArenaActorGroup::updateObject() {
    for (unsigned i = 0; i < m_nWorldInstances; ++i) SendMessage(m_aWorldInstances[i], MSG_UPDATE);
}

// The arena's groups.

CArenaObjects::CArenaObjects() {
    RebuildPool();
    ResetPodium();
}

// Goes over the whole pool instead of the active part; groups not in use have a count of zero and
// so nothing to delete.
CArenaObjects::~CArenaObjects() {
    for (CArenaActorGroup& g : m_aGroups) g.destroy();
}

// The list always holds each pool group once: the first m_nActive entries are in use, the rest are
// free. This marks all as free without deleting their objects, so groups in use must be destroyed
// beforehand.
void CArenaObjects::RebuildPool() {
    for (unsigned i = 0; i < MAX_GROUPS; ++i) m_apList[i] = &m_aGroups[i];
    m_nActive = 0;
    m_iReadNext = 0;
}

void CArenaObjects::initialise() {
    deleteAllToyGroups();
    m_arenaWorldInstances = 0;
    RebuildPool();
    for (CArenaCarLauncherCar*& p : m_apCarLauncherCars) p = nullptr;
    // The toys' own camera zones go with them.
    if (g_pArenaReplayCameras) g_pArenaReplayCameras->cleanTempCamLists();
}

// Returns null, with nothing changed, for an unknown type, for a toy that would exceed the
// instance limit, or when the pool is used up.
CArenaActorGroup* CArenaObjects::createToyGroup(SAETGtoyGroupTypeId type, MAv3 pos, float orientY, unsigned int playMode) {
    if (type < 0 || type >= SA_ETG__Final_Group_Variety) return nullptr;
    if (m_arenaWorldInstances + saToyGroups[type].nToyModelInstances > MAX_WORLD_INSTANCES) return nullptr;
    if (m_nActive >= MAX_GROUPS) return nullptr;
    CArenaActorGroup* pGroup = m_apList[m_nActive++];
    // Counts what was really made. A group whose creation returned 0 adds nothing here, yet it
    // holds its pool slot and counts in the allowances below.
    m_arenaWorldInstances += pGroup->create(type, pos, orientY, playMode);
    if (g_pArenaToyAllowances) g_pArenaToyAllowances->addToyToWorldTotal(type);
    hw::census::Note("toy", static_cast<int>(type));
    return pGroup;
}

void CArenaObjects::deleteToyGroup(CArenaActorGroup* pGroup) {
    unsigned at = 0;
    while (at < m_nActive && m_apList[at] != pGroup) ++at;
    if (at == m_nActive) return; // not an active group of this arena
    // Read before destroy, which sets the instance count to zero; both values are needed for the
    // totals afterwards.
    const SAETGtoyGroupTypeId type = pGroup->getToyGroupType();
    const unsigned n = pGroup->GetInstanceCount();
    // Its launcher cars go with it: a slot left pointing at one would fire a deleted car.
    for (unsigned i = 0; i < n; ++i) {
        CCmdTarget* p = pGroup->GetInstance(i) ? __GetClassPointer(pGroup->GetInstance(i)) : nullptr;
        for (CArenaCarLauncherCar*& l : m_apCarLauncherCars)
            if (p && static_cast<CCmdTarget*>(l) == p) l = nullptr;
    }
    pGroup->destroy();
    const unsigned last = m_nActive - 1;
    if (at < m_iReadNext) {
        // The reader has passed the hole: the entry just before its cursor fills it, and the
        // cursor steps back, so that the reader still meets every remaining group once.
        const unsigned before = --m_iReadNext;
        m_apList[at] = m_apList[before];
        m_apList[before] = m_apList[last];
    } else {
        // The hole has not been read yet, so the last group can fill it and will still be met.
        m_apList[at] = m_apList[last];
    }
    // The freed group goes just behind the active ones, where createToyGroup takes its next slot.
    m_apList[last] = pGroup;
    m_nActive = last;
    // Held at zero, since an unsigned total would wrap to a huge number and block every later toy.
    m_arenaWorldInstances -= n <= m_arenaWorldInstances ? n : m_arenaWorldInstances;
    if (g_pArenaToyAllowances) g_pArenaToyAllowances->removeToyFromWorldTotal(type);
}

void CArenaObjects::deleteAllToyGroups() {
    if (g_pArenaTriggerPlanes) g_pArenaTriggerPlanes->cleanAll();
    if (g_pArenaTriggerVolumes) g_pArenaTriggerVolumes->cleanAll();
    // Runs before RebuildPool, which resets the count and the order that this loop goes by.
    for (unsigned i = 0; i < m_nActive; ++i) m_apList[i]->destroy();
    RebuildPool();
    m_arenaWorldInstances = 0;
    for (CArenaCarLauncherCar*& p : m_apCarLauncherCars) p = nullptr;
    if (g_pArenaToyAllowances) g_pArenaToyAllowances->cleanWorldTotal();
}

// Of the groups touching the body, picks the one whose origin is nearest to the body's position;
// -1 stands for none found yet. With bColour the active groups go back to normal during the walk,
// which undoes the last pick, and the new pick is tinted once the walk is over. A null body finds
// nothing but still resets the colours.
CArenaActorGroup* CArenaObjects::checkCollisionAgainst(PHbaseObj* pObject, bool bColour) {
    CArenaActorGroup* pBest = nullptr;
    float bestDistance = -1.0f;
    MAv3 at(0.0f, 0.0f, 0.0f);
    if (pObject) at = *phObjectPosition(pObject);
    for (unsigned i = 0; i < m_nActive; ++i) {
        CArenaActorGroup* g = m_apList[i];
        if (bColour) g->setToyColourState(SA_ETCS_toyColourState_normal);
        if (!g->checkCollisionAgainst(pObject)) continue;
        const float d = Distance(g->GetPosition(), at);
        if (bestDistance == -1.0f || d < bestDistance) {
            pBest = g;
            bestDistance = d;
        }
    }
    if (bColour && pBest) pBest->setToyColourState(SA_ETCS_toyColourState_selectable);
    return pBest;
}

// Finds the nearest group touching the moving one, which is itself skipped because it is in the
// list too. Colouring applies to the moving group alone, whether or not it touches anything.
CArenaActorGroup* CArenaObjects::checkCollisionAgainst(CArenaActorGroup* pMoving, bool bColour) {
    CArenaActorGroup* pBest = nullptr;
    float bestDistance = -1.0f;
    if (!pMoving) return nullptr;
    for (unsigned i = 0; i < m_nActive; ++i) {
        CArenaActorGroup* g = m_apList[i];
        if (g == pMoving || !g->checkCollisionAgainst(pMoving)) continue;
        const float d = Distance(g->GetPosition(), pMoving->GetPosition());
        if (bestDistance == -1.0f || d < bestDistance) {
            pBest = g;
            bestDistance = d;
        }
    }
    if (bColour) pMoving->setToyColourState(SA_ETCS_toyColourState_selected);
    return pBest;
}

// Tries several routes from a body to its toy: the owner named by its callback data, the
// instance's own physics object, the extra bodies of a static prop, and last the trigger volumes.
// Returns -1 if none of them knows the body.
int CArenaObjects::toyTypeOfBody(const PHbaseObj* pBody) const {
    if (!pBody) return -1;
    // A body names its owner through its callback data (a car's body is not its handle's
    // physics object).
    const int iData = phObjectPreCollisionCallBackData(const_cast<PHbaseObj*>(pBody));
    // Zero callback data means no owner; the null handle cannot match below, because h is tested
    // first.
    const HOBJECT hOwner = iData && g_pSystem ? g_pSystem->m_Handles.CallbackDataToHandle(iData) : nullptr;
    for (unsigned i = 0; i < m_nActive; ++i) {
        const CArenaActorGroup* g = m_apList[i];
        for (unsigned k = 0; k < g->GetInstanceCount(); ++k) {
            const HOBJECT h = g->GetInstance(k);
            if (h && (h == hOwner || PhysicsOf(h) == pBody)) return static_cast<int>(g->getToyGroupType());
            // A static toy's bodies after the first carry no owner: only its actor's list knows them.
            const CArenaPropActor* pProp = h ? saGetArenaPropActor(h) : nullptr;
            for (unsigned b = 0; pProp && b < pProp->m_nStaticObjects; ++b)
                if (pProp->m_ppStaticObjects[b] == pBody) return static_cast<int>(g->getToyGroupType());
        }
    }
    return g_pArenaTriggerVolumes ? g_pArenaTriggerVolumes->toyTypeOfBody(pBody) : -1;
}

// Compares squared lengths on the floor plane, which saves a square root. At 3 and 1.5 away the
// sum is 11.25, within 3.5 * 3.5 = 12.25; at 3 and 2 it is 13 and off the disc. Height may differ
// by kPodiumDepth up or down.
bool saIsOnPodium(const MAv3& at) {
    const float dx = at.x() - l_vecPodiumPos.x(), dz = at.z() - l_vecPodiumPos.z();
    return dx * dx + dz * dz <= kPodiumRadius * kPodiumRadius && std::fabs(at.y() - l_vecPodiumPos.y()) <= kPodiumDepth;
}

void saNoteToyRidden(const PHbaseObj* pBody) {
    const int type = g_pArenaObjects ? g_pArenaObjects->toyTypeOfBody(pBody) : -1;
    if (type >= 0) hw::census::Keep("toy-ridden", type);
}

// The type is kept in the layout pack's global, not in this object, so it outlasts the arena.
void CArenaObjects::setCarType(SAECTcarTypeId type) { saArenaCarType = type; }
SAECTcarTypeId CArenaObjects::getCarType() const { return static_cast<SAECTcarTypeId>(saArenaCarType); }

MAv3 CArenaObjects::getPodiumPos() const { return l_vecPodiumPos; }
float CArenaObjects::getPodiumOri() const { return l_podiumOri; }

void CArenaObjects::getCarStartPos(MAv3* pPos, float* pOrientY, VEHICLE_ID vehicle) const {
    saGetArenaCarStartPos(pPos, pOrientY, vehicle);
}

// Starts the car kCarStartHeight above the podium, facing its heading: with the default podium, at
// (84.56, 4.2, 107.84). VEHICLE_GREENBUS is also shifted by kBusStartAhead along the floor. Either
// output pointer may be null.
void saGetArenaCarStartPos(MAv3* pPos, float* pOrientY, VEHICLE_ID vehicle) {
    float x = 0.0f, z = 0.0f;
    if (vehicle == VEHICLE_GREENBUS) saGetXandZfromOrientY(&x, &z, kBusStartAhead, 1.0f - l_podiumOri);
    if (pOrientY) *pOrientY = l_podiumOri;
    if (pPos) *pPos = MAv3(l_vecPodiumPos.x() + x, l_vecPodiumPos.y() + kCarStartHeight, l_vecPodiumPos.z() + z);
}

// Takes the first empty slot. With none left the car is reported and not stored, so
// fireArenaCarLauncher does not reach it.
void CArenaObjects::setCarLauncherCar(CArenaCarLauncherCar* pCar) {
    for (CArenaCarLauncherCar*& p : m_apCarLauncherCars)
        if (!p) {
            p = pCar;
            return;
        }
    hw::trace::Report("CArenaObjects: a sixth car launcher stays parked\n");
}

// Empties any slot that holds this car, so that a later firing does not call into it.
void CArenaObjects::forgetCarLauncherCar(const CArenaCarLauncherCar* pCar) {
    for (CArenaCarLauncherCar*& p : m_apCarLauncherCars)
        if (p == pCar) p = nullptr;
}

void CArenaObjects::fireArenaCarLauncher() {
    for (CArenaCarLauncherCar* p : m_apCarLauncherCars)
        if (p) p->fire();
}

void saCreateArenaObjects() { g_pArenaObjects = new CArenaObjects; }

void saDestroyArenaObjects() {
    // The global still points at the object while its destructor deletes the toys, and is cleared
    // afterwards.
    delete g_pArenaObjects;
    g_pArenaObjects = nullptr;
}
