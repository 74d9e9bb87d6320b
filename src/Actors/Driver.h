// The driver figure on a car's driver's seat: a skinned figure posed by blending two motions of the
// driver motion database. The driving motion's playback position follows the steering; a lean
// (forwards under braking, sideways in corners, looking back when reversing) is blended in by a
// weight. Skins come from banks chosen by model and shared between cars by use counts. The driver
// can be thrown off (a rider in a crash) or ejected by a stunt: an exit motion plays, then the
// figure is launched as a small rigid body of its own.
#pragma once

#include "Animation/Motion.h"
#include "Animation/Skin.h"
#include "Actors/VehicleManager.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

class Car;
class ISerialise;
struct OBobject;
struct PHcollisionModel;
struct MMmodelList;
struct VEHICLE_COSMETIC;

enum e_DriverAction {
    DRIVER_ACTION_FWD = 0,
    DRIVER_ACTION_BWD = 1,
    DRIVER_ACTION_LEFT = 2,
    DRIVER_ACTION_RIGHT = 3,
    DRIVER_DRIVE_ACTION = 4,
    DRIVER_SPECIAL_A_ACTION = 5,
    DRIVER_DETACH_ACTION = 6,
    DRIVER_ACTION_RHS_BWD = 7,
    DRIVER_ACTION_MAX = 8,
};

enum e_DriverSkeleton { SALOON_SKELETON, TRUCK_SKELETON, SPORTSCAR_SKELETON, TUK_TUK_SKELETON, SNOWMOBILE_SKELETON, BIKE_SKELETON };

// Motion numbers in "Motions\\Driver.db" (those the code names).
enum e_DriverMotion {
    DRIVER_SALOON_BWD_DRIVER_SALOON = 11,
    DRIVER_SALOON_BWD_RHS_DRIVER_SALOON = 12,
    DRIVER_SNOWMOBILE_CURL_DRIVER_SNOWMOBILE = 17,
    DRIVER_BALE_SNOWMOBILE_DRIVER_SNOWMOBILE = 20,
    DRIVER_BALE_SPORTS_DRIVER_SPORTS = 28,
    DRIVER_SPORTS_LAND_DRIVER_SPORTS = 29,
    TRUCK_DRIVER_BALE_DRIVER_TRUCK = 37,
    MAX_DRIVER_MOTION_ENUM = 43,
};

// Skins D01..D47 are 0..46.
typedef int e_DriverSkin;
constexpr e_DriverSkin MAX_DRIVER_SKIN_ENUM = 47;

// The driver's skin for a car: by model, replaced by the skeleton's arena skin in the arena
// mission types, none for the level-7 non-player cars of models 49 and 61, D47 for model 19 in
// stunt 23. GetVehicleDriverType asks the running mission for the last three.
e_DriverSkin DriverSkinFor(VEHICLE_ID id, int missionType, int stunt, int level);
e_DriverSkin GetVehicleDriverType(VEHICLE_ID id);
e_DriverSkeleton DriverSkinSkeleton(e_DriverSkin skin);
int DriverSkeletonAction(e_DriverSkeleton skeleton, e_DriverAction action);
// "drv\\driverT\\dTU.db" for skin s, with T and U the digits of s + 1.
void DriverSkinFileName(e_DriverSkin skin, char (&name)[48]);

// What one update reads of the car.
struct SDriverInputs {
    float timeNow;
    float thrust;
    float forwardAcceleration;  // the car's acceleration along its forward axis
    float sidewaysAcceleration; // along its right axis
    bool handbraking;
    float wheelAngle;
};

class CDriver {
public:
    // The figures live with their car, on the game heap.
    KV_HEAP_NEW
    CDriver();
    virtual ~CDriver();

    void LoadDriverSkin(e_DriverSkin skin);
    void Initalise(Car* car, const MAm4& xf);
    void Update(Car& car);
    // The per-frame rules on what the car gave.
    void Step(const SDriverInputs& in);
    void Render(Car& car, MAm4& parentXF, int& lod, VEHICLE_COSMETIC* seat);
    void Delete();
    // Thrown off: a body of its own at xf, flying with the car's velocity plus the kick (x, y, z
    // a direction, w the speed factor).
    void Detach(Car& car, MAm4& xf, MAv4 kick, int n);
    void OnSerialise(ISerialise& s);
    MAv3 CreateCollisionModel(float& mass);
    void StartEjectDriverAnimation(e_DriverMotion exitMotion, e_DriverMotion nextMotion, float trigger);
    bool IsEjectDriverAnimationFinished() const;

    // The motions of the current and next actions of the skin's skeleton.
    void SetMotions();
    // The pose for the current phases and weight; false without a motion to pose from.
    bool Pose();
    // The world matrix the figure is drawn with.
    MAm4 WorldMatrix(const MAm4& parentXF, const VEHICLE_COSMETIC* seat) const;

    e_DriverAction m_currentAction = DRIVER_DRIVE_ACTION;
    e_DriverAction m_nextAction = DRIVER_ACTION_MAX;
    int m_currentMotion = 0;
    e_DriverSkin m_currentSkin = MAX_DRIVER_SKIN_ENUM;
    float m_animationOffset = 0.5f;
    float m_blendOffset = 0.0f;
    s_ASSkeleton m_currentSkeleton{};
    bool m_isDriverEjected = false;
    s_ASSkin* m_currentSkinPointer = nullptr;
    s_ASMotion* m_nextMotionPointer = nullptr;
    s_ASMotion* m_currentMotionPointer = nullptr;
    float m_timeNow = 0.0f, m_previousTime = 0.0f;
    float m_left_to_right_lean_factor = 0.0f;
    bool m_leaningAllowed = true;
    VEHICLE_DRIVE_SIDE m_left_or_right_hand_drive = LEFT_HAND_DRIVE;
    float m_AnimationOffsetTrigger = 0.0f;
    OBobject* m_driverBody = nullptr;
    PHcollisionModel* pCollisionModel = nullptr;
    MMmodelList* pModelList = nullptr;
    bool m_detached = false;
    bool m_doRenderDriver = false;

    static a_ASSkinBank m_driverSkinBanks[MAX_DRIVER_SKIN_ENUM];
    static s_ASSkin* m_driverSkinSlots[MAX_DRIVER_SKIN_ENUM];
    static int m_driverSkinRefCount[MAX_DRIVER_SKIN_ENUM];

private:
    void StepDetached();
    void StepEjection();
    void StepLeans(const SDriverInputs& in);
    void FreeCollisionModel();
};

// The seat's frame: translation(position) x parentXF.
MAm4 SeatMatrix(const MAm4& parentXF, const VEHICLE_COSMETIC* seat);
// Poses and draws a figure at world: the blend of base and next at phase with weight, or the base
// alone; nothing without a skin or a base motion.
void RenderSeatedFigure(s_ASSkin* skin, s_ASSkeleton& skeleton, s_ASMotion* base, s_ASMotion* next, float phase,
                        float weight, const MAm4& world);
// Whether the figure's sphere, centre (0, 1.5, 0) radius 3 at unit scale, is off the screen.
bool SeatedFigureCulled(const MAm4& world);
// A skin bank shared by every figure wearing it: loaded (skin 0 taken into slot) by its first
// user, freed by its last. who names the figure kind in the log when the bank cannot be loaded.
s_ASSkin* UseSeatedFigureSkin(a_ASSkinBank& bank, s_ASSkin*& slot, int& users, const char* name, const char* who);
void DropSeatedFigureSkin(a_ASSkinBank& bank, s_ASSkin*& slot, int& users);
