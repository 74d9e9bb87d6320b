// Car: the actor of every vehicle in play. It owns one rigid body, the part tree built from its
// vehicle file, and the control state that turns input into forces. The design choice: a car
// whose model did not load stays inert (no body, no tree, static) and answers every message
// without touching either, so a missing file costs a car, never the game.
#pragma once

#include "Actors/CarControl.h"
#include "Actors/Cosmetic.h"
#include "Actors/VehicleManager.h"
#include "Mission/BaseObject.h"

class Wheel;
class Panel;
class IInputStream;
class ModifiableModel;
class CSfxSparks;
struct tCSfxDebrisCode;
struct OBobject;
struct PHcollisionModel;
struct COLLISIONINFO;
struct _tagJOYPADSCAN;
class IPropStreamIn;
class CDriver;
class CarSound;

struct CAR_DATA {
    float thrust, wheelAngle, wheelSpeed, speed, speedAsSeenByDriveshaft, thrustPostBraking, brakePressure;
    int wheelspin, handbrake, autobrake;
    MAv3 twist, impulse;
    float carSkidAmount;
    int squareIsBrake, squareHeldLastFrame;
    float dropBrakeTimer;
    bool gearchange;
    float radiusOfDrivenWheels;
    TEVo* pOverrides;
    float momenthack;
    MAv3 thisVel, lastVel;
};
struct CAR_DATA_PAST {
    MAv3 vel, angvel;
};
struct CarInstanceData {
    float closestZ;
    bool clip;
};

// Car state bits.
enum : int {
    CAR_SETUP = 0x200,
    CAR_HANDBRAKE = 0x800,
    CAR_HORN = 0x1000000,
    CAR_PARKED = 0x2000000,
    CAR_CULLED = 0x4000000,
    CAR_STATIC = 0x8000000,
    CAR_HEAVY = 0x10000000,
};
// m_iHackFlags bits.
enum : int { HACK_BARREL = 0x1, HACK_LEVEL7 = 0x2, HACK_ICEARENA = 0x4, HACK_ICECAR = 0x8, HACK_DISPLAYONLY = 0x10,
             HACK_AI = 0x20, HACK_RIDERFALLS = 0x80, HACK_SIRENLATCH = 0x100, HACK_PRESET = 0x8000 };
// m_iCarFlags bits.
enum : int { CARFLAG_LEAD = 0x1, CARFLAG_IGNOREOVERTURNED = 0x100, CARFLAG_NOWHEELS = 0x200, CARFLAG_CUSTOMCULL = 0x400,
             CARFLAG_IGNOREDRIVERDETACH = 0x800, CARFLAG_IGNOREDESTROYED = 0x1000 };

constexpr float kMphPerMetrePerSecond = 2.2374f;
constexpr int kCarMaterial = 33;
constexpr unsigned kCarLineCheck = 0x39;
constexpr u32 kCullFrameMargin = 50;

class Car : public CBaseObject {
    DECLARE_CREATECLASS(Car)

public:
    Car();
    ~Car() override;

    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;

    virtual void Update();
    virtual void Destroy();
    virtual void OnInitialUpdate();
    virtual void Create(_tagCREATESTRUCT* pCreate);
    // Messages 130 and 129: a contact about to be resolved, and one resolved with its impulse.
    virtual void BeforeCollision(COLLISIONINFO* ci);
    virtual void AfterCollision(COLLISIONINFO* ci);
    // Sparks from a hard contact, debris and its smoke from a harder one, and the pad's shake
    // (player-model cars).
    void CrashEffects(const COLLISIONINFO& ci, float j);
    // The body damage and the part tree's dents from one impulse at a point in the car's frame.
    void Dent(MAv3& point, MAv3& impulse);
    float QueryDamage();
    // The overturn and rest check of a player-model car: righted where the rules allow, else the
    // stunt fails (4 asleep, 7 overturned).
    void CheckOverturned();
    virtual void ProcessCarPad(SCarControlPacket& packet);

    // Control (odd game frames): the pad scan to a packet, the packet to the control state.
    void MakeScan(const _tagJOYPADSCAN& scan, SCarControlPacket& out);
    void ComputeWheelspin(float acceleration);
    // The car-level half of the tyre pass, then each wheel's and registered point's update.
    void AddTyreForces();
    // After the wheels' update: the driven wheels on the ground turn within 0.8 to 1.2 of their
    // mean roll rate, and that mean times their radius is the speed the driveshaft (and the
    // speedometer) sees; with none on the ground it is the drive direction's wheelSpeed.
    void EqualiseDrivenWheelRollRates();
    void ApplyForceAtPoint(const MAv3& force, const MAv3& point);
    // At once, at the centre of gravity: an impulse on the body's momentum, a twist on its
    // angular momentum (the tyre pass's sums wait for the end of the odd frame).
    void ApplyImpulseAtCOG(const MAv3& impulse);
    void ApplyTwistAtCOG(const MAv3& twist);
    // Level-7 stunts: on the first odd frame after the wheels leave the ground the nose is
    // turned down, the harder the higher it points.
    void NoseDown();
    // Bikes and snowmobiles (odd frames): high in the air they are turned back upright, and on
    // landing they lose 30 % of their vertical speed.
    void HappyLandings();
    // The handling on the body, as set-up gives it and message 801 gives it again: the inertia
    // multiplier, the car material's bounce and grip (player-model cars), the mass and the
    // inertia tensor; the defaults without a preset.
    void ApplyPreset(const TEVo* preset);
    // The drag each wheel's share is scaled by: the wheels that drag (a motorcycle's front wheel
    // does not) over those still on, in career and trailer stunts; four over those still on
    // elsewhere; 1 with none on, and for non-player cars.
    float DragScaler() const;
    float GetGreenBarValue() const;
    float GetYellowBarValue() const;

    void SetVehicle(VEHICLE_INIT_POS* pStart, VEHICLE_ID id);
    // A display-only car (CarGeometry.cpp): the part tree of vehicle id, no body; false without a model.
    bool CreateGeometryOnly(VEHICLE_ID id);
    void DeleteGeometricVehicle();
    // Message 4: model, flags, cull radius, then set-up at the object's pose, then the input.
    void ReadProperties(IPropStreamIn* in);
    void Setup(const MAv3& position, const MAq& orientation);
    // Places the car on the ground under its wheels; the pose is left as it is when fewer than
    // three wheels find ground or the car points almost straight up.
    void Settle(MAv3& position, MAq& orientation);
    Part* CreatePart(VEHICLE_PART* record, Part* parent);
    void Render();
    // A fast-spinning car sheds a debris piece every fourth update; the pieces wear its colours.
    void SpinDebris();
    const tCSfxDebrisCode* DebrisCode() const;
    // Shadows (CarShadow.cpp): the two volumes from the vehicle's shadow model, and the frame's
    // projected shadow or, far off, the blob shadow laid on the ground under the car.
    void CreateShadowVolumes();
    void DeleteShadowVolumes();
    // The body's shadow (and the counter set to 2 on the move) before the parts draw theirs;
    // the counter moves on once they have, so that all of them rebuild on the same frames.
    void RenderShadows(const MAm4& world);
    void AdvanceShadowCounter();
    void RenderFakeShadow(const MAm4& world);
    void DisableFakeShadow();
    // The snapshot's parts: the car's own fixed fields (268 bytes) and the control state (144).
    // Reading takes each whole or not at all (0: short, a count outside its table, or a float that
    // is not a number).
    unsigned SerialiseFixed(ISerialise& s);
    unsigned SerialiseFixedFields(ISerialise& s);
    unsigned SerialiseControl(ISerialise& s);
    unsigned SerialiseControlFields(ISerialise& s);
    void RebuildPreset();
    // Distance culling: true when the car is frozen for being far from the player.
    bool CullPhysics();
    bool IsExtremePosition() const;
    // Message 20: position, orientation and speed as three text lines.
    void DrawDebugOverlay();
    // Non-player cars: whether the horn sounds this update.
    bool CheckHorn();
    bool IsOverTurned() const { return extremePosCounter > 100; }
    bool IsSleeping() const { return sleepCounter > 100; }

    // Queries.
    OBobject* GetBody() const { return body; }
    VEHICLE* GetVehicle() const { return pVehicle; }
    Part* GetParts() const { return parts; }
    VEHICLE_ID getVehicleId() const { return vid; }
    int GetWheelCount() const { return wheelCount; }
    int DrivenWheelsHeld() const { return drivenWheelCount < kMaxDrivenWheels ? drivenWheelCount : kMaxDrivenWheels; }
    Wheel* GetWheel(int index) const;
    Wheel* GetDrivingWheel(int index) const;
    int GetTotalAttachWheels();
    const MAv3* GetCosmeticPosition(int id, bool bNoDefault) const;
    const MAv3* GetCosmeticDirection(int id, bool bNoDefault) const;
    float GetChaseCameraDist() const;
    float GetChaseCameraHeight() const;
    // atan2 of the x and z of the car's forward axis.
    float Heading() const;
    // The point the zooming cameras aim at: 0.8 up the car's up axis from its origin.
    MAv3 Focus() const;
    float GetMilesPerHour() const { return cp.speed * kMphPerMetrePerSecond; }
    // The body's velocity (zero without a body).
    MAv3 GetVelocity() const;
    void SetVelocity(const MAv3& v);
    int GetNumWheelsOnGround() const { return wheelOnGroundCount; }
    bool IsLead() const { return (m_iCarFlags & CARFLAG_LEAD) != 0; }
    // The drive direction's wheel speed (metres per second, negative in reverse).
    float query_wheel_speed() const { return cp.wheelSpeed; }
    // A car driven by the car AI reads its scan the AI's way (MakeScan, ProcessCarPad).
    void MarkAsAIControlled() { m_iHackFlags |= HACK_AI; }
    bool IsAIControlled() const { return (m_iHackFlags & HACK_AI) != 0; }
    bool RiderFallsEasily() const { return (m_iHackFlags & HACK_RIDERFALLS) != 0; }
    // Mission switches over the player's failures: an overturned or long-resting car, a driver
    // thrown off, a car wrecked by damage or its engine torn off no longer fail the stunt.
    void IgnoreOverturned(bool b) { SetCarFlag(CARFLAG_IGNOREOVERTURNED, b); }
    bool IsIgnoreOverturned() const { return (m_iCarFlags & CARFLAG_IGNOREOVERTURNED) != 0; }
    void IgnoreDriverDetach(bool b) { SetCarFlag(CARFLAG_IGNOREDRIVERDETACH, b); }
    bool IsIgnoreDriverDetach() const { return (m_iCarFlags & CARFLAG_IGNOREDRIVERDETACH) != 0; }
    void IgnoreCarDestroyed(bool b) { SetCarFlag(CARFLAG_IGNOREDESTROYED, b); }
    bool IsIgnoreCarDestroyed() const { return (m_iCarFlags & CARFLAG_IGNOREDESTROYED) != 0; }
    void SetCarFlag(int iFlag, bool b) { m_iCarFlags = b ? (m_iCarFlags | iFlag) : (m_iCarFlags & ~iFlag); }
    bool IsGeometricVehicle() const { return (m_iHackFlags & HACK_DISPLAYONLY) != 0; }
    bool IsNonPlayer() const { return IsNonPlayerVehicle(vid); }
    bool IsStatic() const { return (state & CAR_STATIC) != 0; }
    // The driver figure (null when the car has none) and what its leans read.
    void RegisterDriver(CDriver* d) { m_pDriver = d; }
    CDriver* GetDriver() const { return m_pDriver; }
    // The body's change of velocity over the two frames between control updates, per second.
    MAv3 GetAcceleration() const { return (cp.thisVel - cp.lastVel) * 25.0f; }
    bool IsHandbraking() const { return (state & CAR_HANDBRAKE) != 0; }
    // What the engine sound reads (CarSoundQueries.cpp); a wheel index counts driven wheels.
    bool NoEngineSound() const { return (createFlag & 2) != 0; }
    float query_speed() const { return m_fSpeedForSound; }
    float queryThrust() const { return cp.thrust; }
    float query_wheelspin() const { return static_cast<float>(cp.wheelspin) * 0.01f; }
    float query_wheels_radius() const { return cp.radiusOfDrivenWheels; }
    int query_accel_pressure() const { return m_fAccelPressureForSound; }
    int query_soundbank_offset() const;
    float query_wheels_angular_speed() const;
    float query_wheel_skid_amount(int i) const;
    int query_wheel_on_surface(int i) const;
    bool is_wheel_on_ground(int i) const;
    bool is_wheel_locked(int i) const;
    bool is_horn_sounding() const { return (state & CAR_HORN) != 0; }
    void set_gearchange(bool b) { cp.gearchange = b; }
    void setCrunchCallback(void (*cb)(float, Wheel*)) { crunchCallback = cb; }
    // Message 806: the stunt's scripted ejection of the driver.
    void EjectDriver();
    // Update's last step for the driver: the launch once the exit motion reaches its trigger,
    // and the door swinging open.
    void UpdateEjection();
    void RegisterRoof(Panel* p) { m_pRoof = p; }
    void RegisterDoor(Panel* p) { m_pDoor = p; }
    void RegisterCosmeticForUpdate(Cosmetic* c);
    void SetCosmetic(int id, VEHICLE_COSMETIC* c);

    // Model predicates by model index (vid & 127).
    bool IsATukTuk() const;
    bool IsASnowmobile() const;
    bool IsAnIceRacingCar() const { return ModelIndex(vid) == 29; }
    bool HasASideCar() const { return ModelIndex(vid) == 13; }
    bool HasMonsterWheels() const { return ModelIndex(vid) == 28 || ModelIndex(vid) == 119; }
    bool IsADetachAllCar() const { return ModelIndex(vid) == 16 || ModelIndex(vid) == 19; }
    bool IsATransitOpenDoor() const { return ModelIndex(vid) == 116; }
    bool IsNonPlayerPoliceCar() const { return ModelIndex(vid) == 43 || ModelIndex(vid) == 98; }

    // The first 18 wheels, stepped every frame; the first six driven ones among them. Wheels past
    // the 18th are built, drawn, dented and knocked off with the tree but never stepped.
    // drivenWheelCount counts every driven wheel stepped (each takes its share of the power),
    // DrivenWheelsHeld() those in the table.
    Wheel* wheels[kMaxVehicleWheels] = {};
    Wheel* drivenWheels[kMaxDrivenWheels] = {};
    VEHICLE* pVehicle = nullptr;
    OBobject* body = nullptr;
    PHcollisionModel* panelCollision = nullptr;
    int wheelCount = 0, drivenWheelCount = 0, drivenWheelOnGroundCount = 0;
    void (*crunchCallback)(float, Wheel*) = nullptr;
    int numCarLods = 0;
    int state = 0;
    Part* parts = nullptr;
    ModifiableModel* shadowVolumes[2] = {};
    MAv4 shadowScale[2] = {MAv4(1, 1, 1, 1), MAv4(1, 1, 1, 1)};
    MAv4 shadowTranslate[2] = {MAv4(0, 0, 0, 0), MAv4(0, 0, 0, 0)};
    int FramesToMakeShadowsFor = 2;
    int shadowIndex = 0;
    bool m_bProjectedShadow = false; // this frame: the car and its attached parts cast projected shadows
    VEHICLE_COSMETIC* cosmetics[kNumCosmetics] = {};
    u32 createFlag = 0;
    int m_iCarFlags = 0, m_iHackFlags = 0;
    bool m_wasL1pressed = false;
    IInputStream* pInput = nullptr;
    VEHICLE_ID vid = 0;
    unsigned m_uiSpinDebrisCounter = 0;
    int m_fAccelPressureForSound = 0;
    int m_iKickMeState = 0;
    float m_fSpeedForSound = 0, m_fCullRadius = 900.0f, m_fHackPowerScale = 1.0f, m_fDragScaler = 1.0f, m_bWayUpHigh = 0;
    float frictionScale = 1.0f, frontFS = 1.0f, rearFS = 1.0f;
    int counterSteering = 0, allwheelslocked = 0;
    float damage = 0, damagepending = 0;
    CDriver* m_pDriver = nullptr;
    Panel* m_pRoof = nullptr;
    Panel* m_pDoor = nullptr;
    bool m_bEjection = false, m_bOpeningDoor = false;
    int wheelOnGroundCount = 0;
    CAR_DATA cp{};
    CAR_DATA_PAST pastCarData[2]{};
    MAv4 m_vectScale = MAv4(1, 1, 1, 1);
    CarInstanceData instance{};
    int ver = 0;
    int sleepCounter = 0;
    bool isSirenOn = false;
    int extremePosCounter = 0, noCollisionCounter = 0;
    Cosmetic* driverCosmetic = nullptr;
    Cosmetic* CosmeticsToUpdate[kNumCosmetics] = {};
    int nCosmeticsToUpdate = 0;
    float carDamageFactor = 1.0f;
    float m_BarCrud_accel = 0, m_BarCrud_brake = 0;
    CSfxSparks* m_SfxSparks = nullptr; // player-model cars' collision sparks
    CarSound* car_snd = nullptr;       // engine, pops, horn and crunches; none with NoEngineSound

private:
    void Wake();
    void DeletePartTree();
};

// The arena game being played (the arena's current game, 0 none), read in arena-game missions.
int ArenaGameNumber();
// The current mission's type (0 while no mission is loaded).
int CarMissionType();
constexpr int kMissionTypeCareer = 1, kMissionTypeArenaGame = 2, kMissionTypeArenaEditor = 3, kMissionTypeFlyThrough = 5,
              kMissionTypeTrailer = 6;
// The mission level whose stunts turn a kicked car's nose down (hack bit 0x2).
constexpr int kNoseDownLevel = 7;

// The impact angle in degrees (0 to 360) of a contact at (x, z) in the car's frame; a contact at
// the centre (x = z = 0) reads 0.
float ImpactAngle(float x, float z);

// Car-to-car contacts halve the friction of the car materials for the contact; the halving is
// undone from the saved values, never by doubling, so an unpaired contact cannot compound it.
void CarFrictionHalve();
void CarFrictionRestore();
bool CarFrictionIsHalved();

// The player's car (set by the game states).
extern Car* gs_pPlayerCar;

// In-air righting of bikes and snowmobiles: how hard, and the share of vertical speed a landing
// takes away.
extern float howMuchRighting;
extern float howMuchVelocityKilling;

// The settling pass's stiffness when the model has no preset.
constexpr float kSettleDefaultStiffness = 1.066f;
