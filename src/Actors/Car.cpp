/*
 * Runs one vehicle, driven by the messages it receives. Create clears the fields, ReadProperties
 * chooses the model, and Setup builds the part tree, rests the wheels on the ground and makes the
 * physics body, which stays static until a message wakes it. From then on an update decides on
 * culling, reads the pad on odd frames, adds tyre forces and copies the body's pose back to the
 * mission object, while Render draws the part tree. The state bits and the body pointer tie these
 * steps together, and a car without a body or vehicle must pass through them unharmed.
 */
#include "Actors/Car.h"
#include "Actors/Driver.h"

#include "Actors/CarLog.h"
#include "Actors/CarRender.h"
#include "Actors/CarShadow.h"
#include "Actors/VehicleLoad.h"
#include "Actors/VehicleManager.h"
#include "hw/census.h"
#include "Actors/Panel.h"
#include "Actors/Wheel.h"
#include "Game/PhysMaterialManager.h"
#include "Frontend/FrontendGlobals.h"
#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaGames.h"
#include "Game/LevelList.h"
#include "Mission/PropStreamIn.h"
#include "Mission/PropSeams.h"
#include "Sfx/SfxServices.h"
#include "Sound/ee/CarSound.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"
#include "Sfx/SfxPedShadow.h"
#include "System/Input.h"
#include "System/FontManager.h"
#include "System/InputStream.h"
#include "System/PhysicsSetup.h"
#include "System/Rumble.h"
#include "System/SerialiseFields.h"
#include "System/System.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmModels.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_CREATECLASS(Car, "CBaseObject", 0)

Car* gs_pPlayerCar = nullptr;

namespace {

constexpr int kMaxSettlePoints = 8;

// A vector of no length comes back as zero instead of being divided by zero, so callers can test
// the result of a cross product for degeneracy.
MAv3 Unit(const MAv3& v)
{
    const float l = std::sqrt(v.dot(v));
    return l > 0.0f ? v / l : MAv3(0.0f, 0.0f, 0.0f);
}

// What the settling traversal carries from wheel to wheel. The sum and the hit count take in every
// contact, while the points stop at kMaxSettlePoints, so hits may exceed the number of points
// stored.
struct SettleScan {
    MAm4 pose;
    OBobject* exclude;
    MAv3 points[kMaxSettlePoints];
    MAv3 sum = MAv3(0.0f, 0.0f, 0.0f);
    int hits = 0;
};

void SettleWheel(Part* p, Car*, MAm4* local, void* data)
{
    if (p->Type() != VPART_WHEEL || !g_pPhysicsEngine)
        return;
    auto* scan = static_cast<SettleScan*>(data);
    auto* w = static_cast<Wheel*>(p);
    // The part's matrix is relative to the car, so its translation row is carried through the pose
    // being tried to get the wheel's place in the world.
    MAv3 at = scan->pose * MAv3((*local)[3][0], (*local)[3][1], (*local)[3][2]);
    MAv3 down(0.0f, -1.0f, 0.0f);
    float intercept = 0.0f;
    int material = -1;
    MAv3 normal(0.0f, 1.0f, 0.0f);
    OBobject* hit = nullptr;
    if (phLineCollision(g_pPhysicsEngine, scan->exclude, &at, &down, 5.0f, &intercept, &material, &normal, 0xFF, &hit, 8) != 2)
        return;
    // This is where the wheel's centre would be with its base on the ground. If the ground is 0.9
    // below and the centre stands 0.3 above the base, the centre has to drop by 0.6.
    const MAv3 contact = at + down * (intercept - w->m_distanceFromCentreToBase);
    if (scan->hits < kMaxSettlePoints)
        scan->points[scan->hits] = contact;
    scan->sum += contact - at;
    ++scan->hits;
}

} // namespace

int ArenaGameNumber() { return saGetCurrentArenaGame(); }
int CarMissionType() { return CMission::GetInstance()->GetMissionType(); }

// The flags and the model must be known before Setup, because the part tree is built there and the
// flags decide whether wheels are made. In an arena game the training car replaces the model named
// by the property.
void Car::ReadProperties(IPropStreamIn* in)
{
    _tagTEXTITEM model{};
    if (in->ReadPropTextItem("pCarModel", model))
        vid = static_cast<VEHICLE_ID>(static_cast<s32>(model.iIndex));
    in->ReadPropInt("pCarFlags", m_iCarFlags);
    if (CarMissionType() == kMissionTypeArenaGame)
        vid = static_cast<VEHICLE_ID>(GetTrainingGameCar());
    float radius = 0.0f;
    // Kept squared, since CullPhysics compares it with a squared distance: a property of 40 is
    // stored as 1600.
    if (in->ReadPropFloat("pCustomCullRadius", radius))
        m_fCullRadius = radius * radius;
    pVehicle = garage.Get(vid, &ver);
    if (hw::census::g_bOn && pVehicle) [[unlikely]]
        hw::census::Keep("vehicle", VehicleCensusKind(*this));
    MAm4 orientation = GetObjectOrientation(m_hThisObject);
    // A quaternion can be taken only from a pure rotation, so a scaled or skewed matrix is
    // replaced by the identity.
    const MAq q = orientation.rotationIsOrthonormal(1e-4f) ? MAq(orientation) : MAq(MAm4::CreateIdentity());
    Setup(GetObjectPosition(m_hThisObject), q);
    IInputStream* stream = nullptr;
    if (in->ReadPropInputStream("pInputStream", &stream))
        pInput = stream;
}

Car::Car() : shadowIndex(gSfxCarShadow ? gSfxCarShadow->requestIndex() : -1) {}

Car::~Car()
{
    // A car deleted without Destroy must not leave its sound reading it.
    delete car_snd;
    delete m_SfxSparks;
    DeleteShadowVolumes();
    if (gSfxCarShadow)
        gSfxCarShadow->freeIndex(shadowIndex);
}

bool Car::IsATukTuk() const
{
    const u32 m = ModelIndex(vid);
    return m == 8 || m == 23 || m == 99;
}

bool Car::IsASnowmobile() const
{
    const u32 m = ModelIndex(vid);
    return m == 9 || m == 24 || m == 100 || m == 121;
}

void Car::SetCosmetic(int id, VEHICLE_COSMETIC* c)
{
    // The loader refuses other ids; the table stays guarded all the same.
    if (id >= 5 && id < 5 + kNumCosmetics)
        cosmetics[id - 5] = c;
}

// Once the table holds kNumCosmetics entries, further ones are dropped without notice.
void Car::RegisterCosmeticForUpdate(Cosmetic* c)
{
    if (nCosmeticsToUpdate < kNumCosmetics)
        CosmeticsToUpdate[nCosmeticsToUpdate++] = c;
}

void Car::Create(_tagCREATESTRUCT* pCreate)
{
    pInput = nullptr;
    state = 0;
    body = nullptr;
    pVehicle = nullptr;
    panelCollision = nullptr;
    parts = nullptr;
    cp = CAR_DATA{};
    pastCarData[0] = pastCarData[1] = CAR_DATA_PAST{};
    drivenWheelOnGroundCount = 2;
    FramesToMakeShadowsFor = 2;
    rearFS = frontFS = frictionScale = m_fDragScaler = m_fHackPowerScale = 1.0f;
    damage = damagepending = 0.0f;
    crunchCallback = nullptr;
    m_iKickMeState = 0;
    m_bWayUpHigh = 0.0f;
    m_iCarFlags = m_iHackFlags = 0;
    m_fSpeedForSound = 0.0f;
    counterSteering = allwheelslocked = 0;
    m_BarCrud_accel = m_BarCrud_brake = 0.0f;
    std::memset(cosmetics, 0, sizeof cosmetics);
    std::memset(CosmeticsToUpdate, 0, sizeof CosmeticsToUpdate);
    nCosmeticsToUpdate = 0;
    driverCosmetic = nullptr;
    std::memset(drivenWheels, 0, sizeof drivenWheels);
    if (CMission::GetInstance()->GetMissionLevel() == kNoseDownLevel)
        m_iHackFlags |= HACK_LEVEL7;
    // Kept for CreatePart, which reads the no-wheels bit from it when Setup builds the tree later.
    createFlag = pCreate ? static_cast<u32>(pCreate->iContext) : 0;
}

Part* Car::CreatePart(VEHICLE_PART* record, Part* parentPart)
{
    if (!record)
        return nullptr;
    Part* p = nullptr;
    if (record->type == VPART_WHEEL) {
        // A declined wheel leaves out its subtree and the siblings recorded after it.
        if ((createFlag & VCREATE_NO_WHEELS) || (m_iCarFlags & CARFLAG_NOWHEELS))
            return nullptr;
        p = new Wheel(this, record);
    } else if (record->type == VPART_PANEL || record->type == VPART_PANEL24) {
        p = new Panel(record, this);
    } else {
        p = new Cosmetic(record, this);
    }
    // The records form a tree of first child and next sibling. Children get this part as their
    // parent, siblings share this part's parent, and a null record ends each branch.
    p->parent = parentPart;
    p->child = CreatePart(record->child.get(), p);
    p->sibling = CreatePart(record->sibling.get(), parentPart);
    return p;
}

// Casts a line down from each wheel, lays a plane through three of the contacts and turns and
// moves the pose so that the car stands on it. Both arguments are left as they came when no plane
// can be found. It reads cp.pOverrides and the part tree, so Setup must fill these first.
void Car::Settle(MAv3& position, MAq& orientation)
{
    MAm4 rotation(orientation, MAv3(0.0f, 0.0f, 0.0f));
    // Rows of the game's row-vector matrices are our columns.
    const MAv3 forward(rotation[2][0], rotation[2][1], rotation[2][2]);
    const MAv3 up(rotation[1][0], rotation[1][1], rotation[1][2]);
    // A forward axis this close to straight up, within about 5 degrees, means the car is stood on
    // its tail; it is left that way.
    if (forward.y() > 0.996f || !parts)
        return;
    SettleScan scan;
    scan.pose = MAm4(orientation, position);
    scan.exclude = body;
    MAm4 identity = MAm4::CreateIdentity();
    parts->TraverseAndTransform(SettleWheel, this, &identity, &scan);
    wheelOnGroundCount = scan.hits;
    // Three points are the least that fix a plane. The contact count has been recorded in
    // wheelOnGroundCount by now even if the pose stays unchanged.
    if (scan.hits < 3)
        return;
    const int n = std::min(scan.hits, kMaxSettlePoints);
    MAv3 best(0.0f, 0.0f, 0.0f);
    float bestLength = 0.0f;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                // With both edges at unit length, the cross product's length is the sine of the
                // angle between them. The largest one belongs to the corner nearest a right angle,
                // which gives a steadier plane than a thin triangle. Four contacts make four
                // triples to compare.
                const MAv3 c = Unit(scan.points[j] - scan.points[i]).cross(Unit(scan.points[k] - scan.points[i]));
                const float l = c.dot(c);
                if (l > bestLength) {
                    bestLength = l;
                    best = c;
                }
            }
    // Collinear contacts give no plane: keep the pose.
    if (!(bestLength > 1e-12f))
        return;
    MAv3 normal = Unit(best);
    // The sign of the cross product depends on the order in which the wheels were visited, so the
    // normal is turned to the side the car's roof is on.
    if (normal.dot(up) < 0.0f)
        normal = -normal;
    const MAv3 side = normal.cross(forward);
    if (!(side.dot(side) > 1e-12f))
        return;
    const MAv3 right = Unit(side);
    // Right cross normal gives the old forward axis flattened into the ground plane, so the car
    // keeps its heading and takes on the slope.
    const MAv3 forward2 = right.cross(normal);
    MAm4 settled = MAm4::CreateIdentity();
    settled[0] = MAv4(right);
    settled[1] = MAv4(normal);
    settled[2] = MAv4(forward2);
    orientation = settled.rotationIsOrthonormal(1e-4f) ? MAq(settled) : MAq(MAm4::CreateIdentity());
    const TEVo* preset = cp.pOverrides;
    const float stiffness = preset ? preset->susStiffness : kSettleDefaultStiffness;
    // The amount taken off the full extension shrinks with more contacts or stiffer springs: at
    // stiffness 1 it is 8.333 / 100 = 0.083 for four wheels and 8.333 / 75 = 0.111 for three.
    const float lift = kWheelMaxExtension - 8.333f / (25.0f * static_cast<float>(scan.hits) * stiffness);
    position += normal * lift + scan.sum / static_cast<float>(scan.hits);
}

void Car::Setup(const MAv3& startPosition, const MAq& startOrientation)
{
    // A model that failed to load leaves an inert car: no body, no tree, static.
    state |= CAR_STATIC;
    if (!pVehicle)
        return;
    ver = garage.GetVehicleVersion(vid);
    cp.pOverrides = garage.GetOverrides(vid);
    cp.radiusOfDrivenWheels = 0.3f;
    // Zeroed before the tree is built, because the part constructors are given the car and
    // drivenWheelCount is read straight after.
    wheelCount = drivenWheelCount = numCarLods = 0;
    parts = CreatePart(pVehicle->parts.get(), nullptr);
    drivenWheelOnGroundCount = drivenWheelCount;

    MAv3 position = startPosition;
    MAq orientation = startOrientation;
    // Settling comes before the body is created, so that the body starts at the settled pose and
    // not at the one the mission asked for.
    Settle(position, orientation);
    if (g_pPhysicsEngine && pVehicle->collision) {
        OBobject* created = nullptr;
        if (phObjectCreate(g_pPhysicsEngine, pVehicle->collision.get(), &position, &orientation, &created) == 2)
            body = created;
    }
    SetPosition(position);
    SetOrientation(orientation);
    if (body)
        phObjectSetLineCheck(&body->head, kCarLineCheck);

    const bool arenaGame3 =
        gs_LevelList.GetLevelIndex() == 3 && CarMissionType() == kMissionTypeArenaGame && ArenaGameNumber() == 3;
    if (arenaGame3) {
        if (!IsAnIceRacingCar())
            m_iHackFlags |= HACK_ICEARENA;
    } else if (IsAnIceRacingCar()) {
        // The ice preset is put in after settling, which has therefore used the garage's
        // stiffness, but before ApplyPreset, which gives the body its mass and inertia.
        m_iHackFlags |= HACK_ICECAR | HACK_PRESET;
        cp.pOverrides = &iceCarOverrides;
    }
    ApplyPreset(cp.pOverrides);
    if (body) {
        MAv3 noGravity(0.0f, 0.0f, 0.0f);
        phObjectGravitySet(body, &noGravity);
    }
    state |= CAR_SETUP;
    if (parts)
        parts->Initialise(this, MAm4::CreateIdentity());
    // Setup can run again through SetVehicle, so a sound that exists is kept; the sparks below are
    // guarded in the same way.
    if (!NoEngineSound() && !car_snd)
        car_snd = new CarSound(this);
    if (!IsNonPlayer() && !m_SfxSparks)
        m_SfxSparks = new CSfxSparks(gSfxTsc);
    CreateShadowVolumes();
    m_uiSpinDebrisCounter = 0;
    if (body) {
        phObjectCollisionGroupSet(&body->head, IsNonPlayer() ? 1 : 3);
        // The handle is turned into an integer that the engine can hold as callback data, so both
        // collision callbacks can be traced to this car's object.
        const int data = g_pSystem ? g_pSystem->m_Handles.HandleToCallbackData(m_hThisObject) : 0;
        phObjectPreCollisionCallBackDataSet(&body->head, data);
        phObjectPostCollisionCallBackDataSet(&body->head, data);
        phObjectMakeStatic(body);
    }
    state |= CAR_STATIC;
}

// Gives the body its mass and inertia, with built-in values when there is no preset: mass 1260,
// 1921.75 * 2.5 = 4804.4 for pitch and yaw, and 384.351 * 2.5 = 960.9 for roll. The material entry
// belongs to the manager and not to one car, so non-player cars leave it alone.
void Car::ApplyPreset(const TEVo* preset)
{
    cp.momenthack = preset ? preset->momenthack : 1.0f;
    if (!IsNonPlayer() && _pCPhysMaterialManager) {
        _pCPhysMaterialManager->Sete(kCarMaterial, preset ? preset->e : 0.55f);
        _pCPhysMaterialManager->SeteT(kCarMaterial, preset ? preset->et : 1.0f);
        _pCPhysMaterialManager->Setmu(kCarMaterial, preset ? preset->mu : 0.84f);
    }
    if (!body)
        return;
    MAv3 tensor;
    if (preset) {
        const float k = preset->momenthack * 2.5f;
        tensor = MAv3(preset->pitchInertia * k, preset->yawInertia * k, preset->rollInertia * k);
        phObjectMassSet(body, preset->mass);
    } else {
        tensor = MAv3(1921.75f * 2.5f, 1921.75f * 2.5f, 384.351f * 2.5f);
        phObjectMassSet(body, 1260.0f);
    }
    phObjectMassTensorSet(body, &tensor);
}

MAv3 Car::GetVelocity() const { return body ? *phObjectVelocity(body) : MAv3(0.0f, 0.0f, 0.0f); }

void Car::SetVelocity(const MAv3& v)
{
    if (!body)
        return;
    MAv3 copy = v;
    phObjectVelocitySet(body, &copy);
}

// Without a start position the car is set up at the origin, unturned, and keeps the input it had.
void Car::SetVehicle(VEHICLE_INIT_POS* pStart, VEHICLE_ID id)
{
    vid = id;
    pVehicle = garage.Get(id, &ver);
    if (hw::census::g_bOn && pVehicle) [[unlikely]]
        hw::census::Keep("vehicle", VehicleCensusKind(*this));
    if (pStart) {
        pInput = pStart->pInputStream;
        Setup(pStart->position, pStart->orientation);
    } else {
        Setup(MAv3(0.0f, 0.0f, 0.0f), MAq(MAm4::CreateIdentity()));
    }
}

// Returns the body to the kind of motion it should have, heavy or ballistic. It does nothing while
// CAR_CULLED is set, so that bit has to be cleared beforehand, and it leaves CAR_STATIC for the
// caller to clear.
void Car::Wake()
{
    if (body && !(state & CAR_CULLED)) {
        if (state & CAR_HEAVY)
            phObjectMakeHackHeavyCar(body);
        else
            phObjectMakeBallistic(body);
    }
}

void Car::OnInitialUpdate()
{
    // The car draws itself through the render message. Flag 32 is the mission's "inactive" mark,
    // which the draw pass skips: set here it would hide every car of every stunt, so it is left
    // to the actor sets that switch actors off.
    AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
    m_bEjection = m_bOpeningDoor = false;
    carDamageFactor = 1.0f;
    if (m_pDoor)
        m_pDoor->fDoorAngle = 0.0f;
}

// Returns true when the car is too far from the player to simulate, which makes Update stop there.
// The body is made static once, on the way out of range, and woken on the way back.
bool Car::CullPhysics()
{
    // No culling in the first frames of a level.
    if (CBase::GetGameFrame() <= kCullFrameMargin || CarMissionType() == kMissionTypeFlyThrough)
        return false;
    CMission* mission = CMission::GetInstance();
    const HOBJECT hPlayer = mission ? mission->m_hPlayer : nullptr;
    // A car with active input, the player's own car, and a car with no player or no body to
    // measure from are not culled.
    bool live = (pInput && pInput->IsActive()) || hPlayer == m_hThisObject || !hPlayer || !body;
    if (!live) {
        const MAv3 d = GetObjectPosition(hPlayer) - *phObjectPosition(&body->head);
        // Both values are squared distances: 900 is a radius of 30.
        const float radius = (m_iCarFlags & CARFLAG_CUSTOMCULL) ? m_fCullRadius : 900.0f;
        if (d.dot(d) > radius) {
            if (!(state & CAR_CULLED)) {
                phObjectMakeStatic(body);
                state |= CAR_CULLED;
            }
            return true;
        }
    }
    if ((state & CAR_CULLED) && !(state & CAR_STATIC) && body) {
        // Cleared before the call because Wake refuses a culled car. A car that is also CAR_STATIC
        // is not woken here and waits for its own message.
        state &= ~CAR_CULLED;
        Wake();
    }
    state &= ~CAR_CULLED;
    return false;
}

void Car::Update()
{
    // A car-to-car contact whose resolution was refused leaves the friction halved: the physics
    // step is over, so it is restored here.
    CarFrictionRestore();
    ++noCollisionCounter;
    if (!body || !pVehicle)
        return;
    if (CullPhysics())
        return;
    sleepCounter = phObjectMotionType(body) == 120 ? sleepCounter + 1 : 0;
    extremePosCounter = IsExtremePosition() ? extremePosCounter + 1 : 0;
    if (!IsNonPlayer())
        CheckOverturned();
    // The pad is read on odd game frames, so lastVel and thisVel are normally two frames apart.
    // The tyre forces further down are added on even frames as well.
    if (CBase::GetGameFrame() & 1) {
        if (pInput) {
            _tagJOYPADSCAN scan{};
            pInput->GetPadData(&scan, 0);
            SCarControlPacket packet{};
            MakeScan(scan, packet);
            ProcessCarPad(packet);
            const u32 m = ModelIndex(vid);
            if (scan.iL1) {
                // The siren changes over on the press alone: m_wasL1pressed stays set while the
                // button is held, so holding it does not switch back and forth.
                if (!m_wasL1pressed && (m == 2 || m == 43 || m == 81 || m == 98))
                    isSirenOn = !isSirenOn;
                m_wasL1pressed = true;
            } else {
                m_wasL1pressed = false;
            }
        } else {
            m_wasL1pressed = false;
        }
        cp.lastVel = cp.thisVel;
        cp.thisVel = *phObjectVelocity(body);
    }
    AddTyreForces();
    if (m_SfxSparks)
        m_SfxSparks->Update();
    SpinDebris();
    LogLoosePartsAtRest(*this);
    // The player's pad feels the ground under the first driven wheel and the wheels spinning;
    // a replay does not shake it.
    if (!IsNonPlayer() && IsRumbleActive() && CMission::GetInstance()->IsRecording()) {
        if (const Wheel* w = GetDrivingWheel(0); w && w->IsTouchingGround())
            Rumbler.SurfaceRumble(w->GetGroundMaterial(), cp.speed);
        if (cp.wheelspin > 50)
            Rumbler.GameEventRumble(CRumbler::RUMBLE_WHEELSPIN, 0.0f, static_cast<unsigned>(-1), 0.0f);
    }
    // The physics body leads and the mission object follows, so code that asks the object for its
    // pose sees the result of the last physics step.
    SetPosition(*phObjectPosition(&body->head));
    SetOrientation(*phObjectOrientation(body));
    UpdateEjection();
    if (IsNonPlayer()) {
        if (CheckHorn())
            state |= CAR_HORN;
        else
            state &= ~CAR_HORN;
    }
}

void Car::DrawDebugOverlay()
{
    if (!body)
        return;
    const MAv3 p = *phObjectPosition(&body->head);
    const MAq q = *phObjectOrientation(body);
    char line[128];
    // The %Lf format reads a long double, hence the casts; a float would be passed as a double and
    // misread.
    std::snprintf(line, sizeof line, "Car Position: %Lf, %Lf, %Lf", static_cast<long double>(p.x()), static_cast<long double>(p.y()),
                  static_cast<long double>(p.z()));
    DrawText(CPoint(50, 50), line);
    std::snprintf(line, sizeof line, "Car Orientation: %Lf, %Lf, %Lf, %Lf", static_cast<long double>(q.m_Quaternion[0]),
                  static_cast<long double>(q.m_Quaternion[1]), static_cast<long double>(q.m_Quaternion[2]), static_cast<long double>(q.m_Quaternion[3]));
    DrawText(CPoint(50, 66), line);
    std::snprintf(line, sizeof line, "%d mph", static_cast<int>(GetMilesPerHour()));
    DrawText(CPoint(50, 82), line);
}

// Decides whether a non-player car sounds its horn or siren in this update. A police car pulses
// when its speed crosses a threshold, with a latch bit remembering the side it was on; other cars
// sound the horn when they and the player are closing head on.
bool Car::CheckHorn()
{
    if (!IsNonPlayer())
        return false;
    if (IsNonPlayerPoliceCar()) {
        // A pulse of one update at each crossing of speed 4.
        if (m_fSpeedForSound > 4.0f && !(m_iHackFlags & HACK_SIRENLATCH)) {
            m_iHackFlags |= HACK_SIRENLATCH;
            return true;
        }
        if (m_fSpeedForSound <= 4.0f && (m_iHackFlags & HACK_SIRENLATCH)) {
            m_iHackFlags &= ~HACK_SIRENLATCH;
            return true;
        }
        return false;
    }
    Car* player = gs_pPlayerCar;
    if (!player || !player->body || !body)
        return false;
    const MAv3 at = *phObjectPosition(&body->head), playerAt = *phObjectPosition(&player->body->head);
    const MAv3 apart = at - playerAt;
    if (apart.dot(apart) > 50.0f * 50.0f)
        return false;
    const MAv3 v = *phObjectVelocity(body), pv = *phObjectVelocity(player->body);
    const float speed = std::sqrt(v.dot(v)), playerSpeed = std::sqrt(pv.dot(pv));
    if (speed < 2.0f || m_fSpeedForSound < 2.0f || playerSpeed < 2.0f || player->m_fSpeedForSound < 2.0f)
        return false;
    if (v.dot(apart) > 0.0f)
        return false; // moving away from the player
    const MAv3 relative = pv - v;
    const float lengths = std::sqrt(apart.dot(apart) * relative.dot(relative));
    // This is the cosine between the line from player to car and the player's motion relative to
    // the car; above 0.995 is within about 6 degrees. With the car 30 ahead and both driving at 10
    // towards each other, it is 30 * 20 / 600 = 1, so the horn sounds.
    return lengths > 0.0f && apart.dot(relative) / lengths > 0.995f;
}

bool Car::IsExtremePosition() const
{
    if (!body || noCollisionCounter > 100)
        return false;
    const MAv3 v = *phObjectVelocity(body);
    const MAm4& xf = *phObjectTransform(&body->head);
    // The y part of the car's up axis is 1 when upright and 0 on its side; below 0.2 it leans by
    // more than about 78 degrees. The car must also be nearly at rest.
    return v.dot(v) <= 1.0f && xf[1][1] < 0.2f;
}

void Car::Render()
{
    if (!pVehicle || !parts)
        return;
    // A car without a body is drawn at the pose of its mission object.
    MAm4 world = body ? *phObjectTransform(&body->head) : MAm4(MAq(GetObjectOrientation(m_hThisObject)), GetObjectPosition(m_hThisObject));
    const MAv3 centre = world * MAv3(pVehicle->boundingSphere[0], pVehicle->boundingSphere[1], pVehicle->boundingSphere[2]);
    float closestZ = 0.0f;
    bool clip = true;
    if (!CarRender().IsSphereVisible(centre, pVehicle->boundingSphere[3], &closestZ, &clip)) {
        DisableFakeShadow(); // the car may move on unseen: no blob may stay behind where it was
        return;
    }
    instance.closestZ = closestZ;
    instance.clip = clip || IsGeometricVehicle();
    int lod = 0;
    if (IsNonPlayer() && numCarLods > 1) {
        // The depth as it looks through the lens: the thresholds hold at the 60-degree view
        // (pi/3 x 0.95493 = 1) and come nearer as the view widens.
        const float d = closestZ * CarRender().ProjectionScale() * 0.95493f;
        // A depth of 40 at the 60-degree view gives level 2. The next line caps the level at what
        // the model has, and the player's car stays at level 0.
        lod = d > 200.0f ? 3 : d > 30.0f ? 2 : d > 18.0f ? 1 : 0;
        lod = std::min(lod, numCarLods);
    }
    RenderShadows(world);
    parts->Render(*this, world, lod);
    AdvanceShadowCounter();
    if (m_SfxSparks)
        m_SfxSparks->Render();
}

// Deletes the tree and clears the driver, cosmetic and wheel pointers with it, since they point at
// parts that are now gone.
void Car::DeletePartTree()
{
    if (parts)
        parts->Delete();
    parts = nullptr;
    m_pDriver = nullptr;
    driverCosmetic = nullptr;
    wheelCount = drivenWheelCount = 0;
    std::memset(wheels, 0, sizeof wheels);
    std::memset(drivenWheels, 0, sizeof drivenWheels);
}

void Car::Destroy()
{
    freeShadowCache();
    if (pVehicle) {
        // The frames in flight may still draw the car's and its parts' volumes.
        startFrame_renderer();
        startFrame_renderer();
        DeleteShadowVolumes();
        DeletePartTree();
        // The parts were built from the garage's records, so the tree is deleted before the
        // vehicle is given back.
        garage.Release(vid);
        pVehicle = nullptr;
    }
    delete car_snd;
    // Cleared because the destructor deletes the sound as well, and deleting null does nothing.
    car_snd = nullptr;
    if (body)
        phObjectKill(&body->head);
    body = nullptr;
}

Wheel* Car::GetWheel(int index) const
{
    assert(index >= 0 && index < wheelCount && "(index >= 0) && (index < wheelCount)");
    if (index < 0 || index >= wheelCount)
        return nullptr;
    return wheels[index];
}

// Gives null for a wheel that has come off, so callers must test the result. The assertion lets 0
// and 1 through even when fewer wheels are driven; the range test then answers null.
Wheel* Car::GetDrivingWheel(int index) const
{
    assert(index >= 0 && (index < drivenWheelCount || index < 2) && "index >= 0 && (index < drivenWheelCount || index<2)");
    if (index < 0 || index >= DrivenWheelsHeld())
        return nullptr;
    Wheel* w = drivenWheels[index];
    return w && !(w->state & PART_DETACHED) ? w : nullptr;
}

int Car::GetTotalAttachWheels()
{
    int n = 0;
    // Traverse passes its data as a char pointer, so the counter travels as one and is cast back
    // in the callback, where the comparison adds 1 for a wheel and 0 otherwise.
    if (parts)
        parts->Traverse([](Part* p, char* data) { *reinterpret_cast<int*>(data) += p->Type() == VPART_WHEEL; },
                        reinterpret_cast<char*>(&n));
    return n;
}

// Cosmetic ids start at 5, so id 7 is slot 2. The result points at one static vector shared by
// every car and overwritten by the next successful call: copy it before asking again.
const MAv3* Car::GetCosmeticPosition(int id, bool bNoDefault) const
{
    static MAv3 s_position;
    const VEHICLE_COSMETIC* c = id >= 5 && id < 5 + kNumCosmetics ? cosmetics[id - 5] : nullptr;
    if (c) {
        s_position = MAv3(c->position[0], c->position[1], c->position[2]);
        return &s_position;
    }
    if (bNoDefault)
        return nullptr;
    return id == COSMETIC_CHASE_OFFSET ? &Cosmetic::DEFAULT_CHASE_CAM : &Cosmetic::DEFAULT_CHASE_FOCUS;
}

const MAv3* Car::GetCosmeticDirection(int id, bool bNoDefault) const
{
    static MAv3 s_direction;
    const VEHICLE_COSMETIC* c = id >= 5 && id < 5 + kNumCosmetics ? cosmetics[id - 5] : nullptr;
    if (c) {
        s_direction = MAv3(c->direction[0], c->direction[1], c->direction[2]);
        return &s_direction;
    }
    return bNoDefault ? nullptr : &Cosmetic::DEFAULT_DIRECTION;
}

float Car::GetChaseCameraDist() const { return cosmetics[COSMETIC_CHASE_OFFSET - 5] ? cosmetics[COSMETIC_CHASE_OFFSET - 5]->position[0] : 0.0f; }
float Car::Heading() const
{
    const MAm4 m = ::GetObjectOrientation(m_hThisObject);
    // Taken from the forward row: 0 along +z and pi / 2 along +x.
    return std::atan2(m[2][0], m[2][2]);
}
MAv3 Car::Focus() const
{
    const MAm4 m = ::GetObjectOrientation(m_hThisObject);
    return ::GetObjectPosition(m_hThisObject) + MAv3(m[1][0], m[1][1], m[1][2]) * 0.8f;
}
float Car::GetChaseCameraHeight() const { return cosmetics[COSMETIC_CHASE_OFFSET - 5] ? cosmetics[COSMETIC_CHASE_OFFSET - 5]->position[1] : 0.0f; }

// Cases that return keep the message from the base class and give their own answer, while those
// that break are passed on to CBaseObject afterwards.
DWORD Car::MessageHandler(_tagMESSAGE* m)
{
    switch (m->dwMessageID) {
    case MSG_CREATE: Create(static_cast<_tagCREATESTRUCT*>(m->pParam)); break;
    case MSG_DESTROY: Destroy(); break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_READPROPERTIES:
        if (m->pParam)
            ReadProperties(static_cast<IPropStreamIn*>(m->pParam));
        break;
    case MSG_UPDATE:
        if (!(state & CAR_STATIC))
            Update();
        break;
    case 20: DrawDebugOverlay(); break;
    case 21: Render(); break;
    case 130:
        // A contact wakes a static car before the collision is handled, so that the body can move
        // in response to it.
        if (state & CAR_STATIC) {
            Wake();
            state &= ~CAR_STATIC;
        }
        BeforeCollision(static_cast<COLLISIONINFO*>(m->pParam));
        break;
    case 129: AfterCollision(static_cast<COLLISIONINFO*>(m->pParam)); break;
    case 131: AddObjectFlags(m_hThisObject, 8); break;
    case 132: RemoveObjectFlags(m_hThisObject, 8); break;
    case 161: return IsLead() ? 1 : 0;
    case 184:
        if (m->pParam)
            *static_cast<float*>(m->pParam) = QueryDamage();
        return 0;
    case 185: return static_cast<DWORD>(static_cast<s64>(cp.speed * kMphPerMetrePerSecond));
    case 186: return reinterpret_cast<DWORD>(body);
    case 187: return reinterpret_cast<DWORD>(pInput);
    case 188: return static_cast<DWORD>(static_cast<s64>(cp.wheelspin));
    case 189: {
        if (!pInput)
            return 0;
        _tagJOYPADSCAN scan{};
        pInput->GetPadData(&scan, 0);
        return scan.iL1;
    }
    case 259:
        // On a static or culled car neither the body nor the CAR_HEAVY bit changes, so the request
        // is lost and a later Wake uses the earlier setting. Message 260 follows the same rule.
        if (!(state & (CAR_STATIC | CAR_CULLED)) && body)
            phObjectMakeHackHeavyCar(body);
        if (!(state & (CAR_STATIC | CAR_CULLED)))
            state |= CAR_HEAVY;
        break;
    case 260:
        if (!(state & (CAR_STATIC | CAR_CULLED)) && body)
            phObjectMakeBallistic(body);
        if (!(state & (CAR_STATIC | CAR_CULLED)))
            state &= ~CAR_HEAVY;
        break;
    case 384: {
        const DWORD previous = (state & CAR_PARKED) ? 1 : 0;
        if (m->dwParam)
            state |= CAR_PARKED;
        else
            state &= ~CAR_PARKED;
        return previous;
    }
    case 385:
        if (body)
            phObjectMakeStatic(body);
        state |= CAR_STATIC;
        break;
    case 386:
        if (state & CAR_STATIC) {
            Wake();
            state &= ~CAR_STATIC;
        }
        break;
    case 785:
        carDamageFactor = 0.3f;
        // Also a squared distance, about 316 units, and CullPhysics uses it only when the car has
        // CARFLAG_CUSTOMCULL.
        m_fCullRadius = 100000.0f;
        break;
    case 801:
        if (m->dwParam) {
            m_iHackFlags |= HACK_BARREL | HACK_PRESET;
            cp.pOverrides = &barrelStuntOverrides;
        } else {
            cp.pOverrides = garage.GetOverrides(vid);
            m_iHackFlags = (m_iHackFlags & ~HACK_BARREL) | HACK_PRESET;
        }
        return 0;
    case 804:
        m_iHackFlags = m->dwParam ? (m_iHackFlags | HACK_LEVEL7) : (m_iHackFlags & ~HACK_LEVEL7);
        return 0;
    case 805: m_iHackFlags |= HACK_RIDERFALLS; break;
    case 806: EjectDriver(); break;
    case 807: isSirenOn = m->dwParam != 0; break;
    case 809:
        if (m_pDriver)
            m_pDriver->m_doRenderDriver = m->dwParam != 0;
        break;
    case 32769:
        if (m->pParam)
            m_fHackPowerScale = *static_cast<float*>(m->pParam);
        return 0;
    case MSG_CAR_SETVEHICLE: SetVehicle(static_cast<VEHICLE_INIT_POS*>(m->pParam), static_cast<VEHICLE_ID>(m->dwParam)); break;
    default: break;
    }
    return CBaseObject::MessageHandler(m);
}

