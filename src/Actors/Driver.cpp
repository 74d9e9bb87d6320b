/*
 * Chooses, poses and draws the figure in a car's driving seat, and turns it into a loose rigid
 * body when it leaves the car. Setting up a car picks a skin by model and mission, counts a use of
 * its shared bank and registers the figure with the car. After that, one update reads the car's
 * controls and accelerations and sets two motions, a phase and a blend weight, which drawing turns
 * into a pose. The update takes one of three paths: ejected, thrown off or seated. Skin banks are
 * static and use-counted, so each load must be matched by one delete.
 */
#include "Actors/Driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Actors/Car.h"
#include "Actors/VehiclePresets.h"
#include "Game/GameInitialisation.h"
#include "Level/BoundingSphere.h"
#include "Mission/Mission.h"
#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "System/Heap/Heap.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "physics/model/mmBuilder.h"
#include "physics/model/mmModels.h"
#include "physics/objects/phObject.h"

// Indexed by skin number and shared by the drivers of all cars. A slot's skin may be used while
// its count is above zero; the last user frees it.
a_ASSkinBank CDriver::m_driverSkinBanks[MAX_DRIVER_SKIN_ENUM];
s_ASSkin* CDriver::m_driverSkinSlots[MAX_DRIVER_SKIN_ENUM];
int CDriver::m_driverSkinRefCount[MAX_DRIVER_SKIN_ENUM];

namespace {

// Equal to MAX_DRIVER_SKIN_ENUM, so a table entry can be returned as a skin without translation.
constexpr u8 kNone = 47;
// Driver skin by model index (0..123); 47 none.
constexpr u8 kModelSkins[124] = {
    0,  1,  2,  3,  4,  3,  7,  8,  9,  10, 5,  6,  12, 33, 35, 13, 13, 6,  14, 13, // 0-19
    1,  1,  0,  27, 10, 0,  0,  3,  0,  0,  12, 1,  17, 17, 18, 5,  17, 19, 20, 39, // 20-39
    kNone, kNone, 21, 15, 22, 23, 17, 24, 25, 26, 23, kNone, kNone, kNone, kNone, 28, 29, 30, 31, 17, // 40-59
    19, 26, 32, 17, 4,  30, kNone, kNone, kNone, kNone, 11, kNone, kNone, 35, 35, 35, kNone, 36, 20, 37, // 60-79
    19, 15, 39, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 2, 27, // 80-99
    16, 33, 35, 1,  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, 17, kNone, kNone, 3,  31, // 100-119
    0,  16, 17, 17, // 120-123
};

// Indexed by skin number, one less than the D number: entry 12 is D13, a truck skeleton. A skin's
// entry decides which row of kSkeletonActions animates it.
constexpr u8 kSkinSkeletons[MAX_DRIVER_SKIN_ENUM] = {
    SALOON_SKELETON,    SALOON_SKELETON,    SALOON_SKELETON,     SALOON_SKELETON,     TRUCK_SKELETON,      // D01-D05
    TRUCK_SKELETON,     SALOON_SKELETON,    SPORTSCAR_SKELETON,  SALOON_SKELETON,     TUK_TUK_SKELETON,    // D06-D10
    SNOWMOBILE_SKELETON, TRUCK_SKELETON,    TRUCK_SKELETON,      SPORTSCAR_SKELETON,  SALOON_SKELETON,     // D11-D15
    SALOON_SKELETON,    SNOWMOBILE_SKELETON, TRUCK_SKELETON,     TRUCK_SKELETON,      SALOON_SKELETON,     // D16-D20
    SALOON_SKELETON,    SALOON_SKELETON,    SALOON_SKELETON,     TRUCK_SKELETON,      TRUCK_SKELETON,      // D21-D25
    SALOON_SKELETON,    TRUCK_SKELETON,     TUK_TUK_SKELETON,    SALOON_SKELETON,     SALOON_SKELETON,     // D26-D30
    TRUCK_SKELETON,     TRUCK_SKELETON,     SALOON_SKELETON,     BIKE_SKELETON,       BIKE_SKELETON,       // D31-D35
    TRUCK_SKELETON,     SPORTSCAR_SKELETON, SALOON_SKELETON,     SALOON_SKELETON,     SALOON_SKELETON,     // D36-D40
    SPORTSCAR_SKELETON, SPORTSCAR_SKELETON, TRUCK_SKELETON,      BIKE_SKELETON,       SNOWMOBILE_SKELETON, // D41-D45
    TUK_TUK_SKELETON,   SALOON_SKELETON,                                                                    // D46-D47
};

// FWD, BWD, LEFT, RIGHT, DRIVE, SPECIAL_A, DETACH, RHS_BWD.
constexpr u8 kSkeletonActions[6][DRIVER_ACTION_MAX] = {
    {9, 11, 7, 8, 10, 10, 25, 12},       // saloon
    {34, 35, 33, 32, 31, 37, 25, 36},    // truck
    {23, 26, 21, 22, 25, 24, 25, 27},    // sports car
    {41, 42, 39, 40, 38, 38, 25, 42},    // tuk-tuk
    {16, 19, 14, 15, 13, 17, 18, 19},    // snowmobile
    {4, 5, 2, 3, 1, 0, 0, 5},            // bike
};

constexpr int kArenaGame = 2, kArenaEditor = 3;

// The figure's rigid body when thrown off.
constexpr unsigned kDriverCollisionGroup = 8;

} // namespace

// The rules run in order and a later one overrides an earlier one. Model 12 gives skin 12, which
// has the truck skeleton, so in an arena mission it becomes skin 42, also a truck skeleton. The
// level 7 rule comes last and so removes the driver even where an arena skin was chosen.
e_DriverSkin DriverSkinFor(VEHICLE_ID id, int missionType, int stunt, int level)
{
    const u32 m = ModelIndex(id);
    // Models past the table's end have no driver, the same as a 47 in the table.
    e_DriverSkin skin = m < 124 ? kModelSkins[m] : MAX_DRIVER_SKIN_ENUM;
    if (m == 19 && stunt == 23)
        skin = 46;
    if (missionType == kArenaGame || missionType == kArenaEditor) {
        static constexpr e_DriverSkin kArenaSkins[6] = {0, 42, 41, 45, 44, 43};
        // kArenaSkins is ordered by e_DriverSkeleton, and the replacement has the same skeleton as
        // the skin it replaces. A model with no driver of its own gets skin 0 here, so arena cars
        // are not left empty by the table.
        skin = skin == MAX_DRIVER_SKIN_ENUM ? 0 : kArenaSkins[DriverSkinSkeleton(skin)];
    }
    if (IsNonPlayerVehicle(id) && (m == 49 || m == 61) && level == 7)
        skin = MAX_DRIVER_SKIN_ENUM;
    return skin;
}

// Without a system or a mission the values default to 0, which matches none of the special cases,
// so the plain model table decides.
e_DriverSkin GetVehicleDriverType(VEHICLE_ID id)
{
    CMission* mission = CMission::GetInstance();
    const int stunt = g_pSystem ? g_pSystem->GetStuntNum() : 0;
    return DriverSkinFor(id, mission ? mission->GetMissionType() : 0, stunt, mission ? mission->GetMissionLevel() : 0);
}

// A skin outside 0..46, including "none", is answered with the saloon, so the result can index the
// action table.
e_DriverSkeleton DriverSkinSkeleton(e_DriverSkin skin)
{
    return skin >= 0 && skin < MAX_DRIVER_SKIN_ENUM ? static_cast<e_DriverSkeleton>(kSkinSkeletons[skin]) : SALOON_SKELETON;
}

// No range check: DRIVER_ACTION_MAX would read past the row, which is why SetMotions tests for it
// before asking.
int DriverSkeletonAction(e_DriverSkeleton skeleton, e_DriverAction action)
{
    return kSkeletonActions[skeleton][action];
}

void DriverSkinFileName(e_DriverSkin skin, char (&name)[48])
{
    // Skins count from 0 and files from 1: skin 46 gives n = 47 and "drv\driver4\d47.db". The
    // remainder keeps both parts to one digit.
    const unsigned n = static_cast<unsigned>(skin + 1) % 100;
    std::snprintf(name, sizeof name, "drv\\driver%u\\d%u%u.db", n / 10, n / 10, n % 10);
}

MAm4 SeatMatrix(const MAm4& parentXF, const VEHICLE_COSMETIC* seat)
{
    // The seat's point lies in the parent's frame: it turns with the car (a translation applied
    // after parentXF would move the figure along the world's axes, whatever the car's heading).
    MAm4 t = MAm4::CreateIdentity();
    // Row 3 holds the translation in these matrices, so the seat's position goes there.
    t[3] = MAv4(seat->position[0], seat->position[1], seat->position[2], 1.0f);
    return parentXF * t;
}

bool SeatedFigureCulled(const MAm4& world)
{
    BoundingSphere sphere{};
    sphere.position_m[1] = 1.5f;
    sphere.radius_m = 3.0f;
    return isCulled_renderer(world, MAv4(1.0f, 1.0f, 1.0f, 1.0f), sphere);
}

// The use is counted even when the bank fails to load. The slot then stays null,
// RenderSeatedFigure draws nothing, and later users do not try the load again until the count has
// gone back to 0.
s_ASSkin* UseSeatedFigureSkin(a_ASSkinBank& bank, s_ASSkin*& slot, int& users, const char* name, const char* who)
{
    if (users == 0) {
        if (asLoadSkinBank(&bank, name))
            slot = asGetSkin(&bank, 0);
        else
            std::printf("%s: skin bank %s not loaded\n", who, name);
    }
    ++users;
    return slot;
}

void DropSeatedFigureSkin(a_ASSkinBank& bank, s_ASSkin*& slot, int& users)
{
    // With two users the first drop goes from 2 to 1 and stops here; the second reaches 0 and
    // frees. A count already at 0 is left alone, so it cannot go negative.
    if (users <= 0 || --users > 0)
        return;
    HeapFree(slot);
    slot = nullptr;
    asReleaseSkinBank(&bank);
}

void RenderSeatedFigure(s_ASSkin* skin, s_ASSkeleton& skeleton, s_ASMotion* base, s_ASMotion* next, float phase,
                        float weight, const MAm4& world)
{
    if (!skin || !base)
        return;
    // The skeleton is posed afresh on each draw from the motions, phase and weight; no pose is
    // carried over from the last frame.
    asTurnHead(&skeleton, 0.0f);
    if (weight > 0.0f && next)
        asBlendMotion(base, next, phase, weight, &skeleton);
    else
        asApplyMotion(base, phase, &skeleton);
    asRenderSkin(skin, &skeleton, world, MAv4(0.011f, 0.011f, 0.011f, 1.0f));
}

CDriver::CDriver() = default;

CDriver::~CDriver() { FreeCollisionModel(); }

// The skin must be 0..46, as it indexes the static arrays directly. Any skin already held has to
// be given up first, or its use would stay counted; Initalise does this through Delete.
void CDriver::LoadDriverSkin(e_DriverSkin skin)
{
    m_currentSkin = skin;
    char name[48];
    DriverSkinFileName(skin, name);
    m_currentSkinPointer =
        UseSeatedFigureSkin(m_driverSkinBanks[skin], m_driverSkinSlots[skin], m_driverSkinRefCount[skin], name, "Driver");
}

// Must follow a change of either action, since drawing reads the motion pointers and not the
// actions. No next action gives a null next motion, which makes RenderSeatedFigure apply the base
// motion alone.
void CDriver::SetMotions()
{
    const e_DriverSkeleton skeleton = DriverSkinSkeleton(m_currentSkin);
    m_currentMotion = DriverSkeletonAction(skeleton, m_currentAction);
    m_currentMotionPointer = asGetMotion(driverMotionDB, static_cast<unsigned>(m_currentMotion));
    m_nextMotionPointer = m_nextAction == DRIVER_ACTION_MAX
                              ? nullptr
                              : asGetMotion(driverMotionDB, static_cast<unsigned>(DriverSkeletonAction(skeleton, m_nextAction)));
}

void CDriver::Initalise(Car* car, const MAm4&)
{
    m_isDriverEjected = false;
    // The middle of the driving motion, which is the phase Step aims for with the wheel straight.
    m_animationOffset = 0.5f;
    m_blendOffset = 0.0f;
    const int stunt = g_pSystem ? g_pSystem->GetStuntNum() : 0;
    m_leaningAllowed = !(ModelIndex(car->vid) == 19 && stunt == 23);
    const e_DriverSkin skin = GetVehicleDriverType(car->vid);
    m_left_or_right_hand_drive = lhrh_drive[ModelIndex(car->vid) % VEHICLE_COUNT];
    // A car without a driver is told so with a null registration, and the skin stays at "none",
    // which turns Update, Step, Render and Detach into no-ops.
    if (skin == MAX_DRIVER_SKIN_ENUM) {
        m_currentSkin = MAX_DRIVER_SKIN_ENUM;
        car->RegisterDriver(nullptr);
        return;
    }
    // A car set up again keeps its skin's use: one use per figure.
    if (m_currentSkin != MAX_DRIVER_SKIN_ENUM)
        Delete();
    // If this figure was the bank's last user, the Delete above released the bank and it is loaded
    // again here, even for the same skin.
    LoadDriverSkin(skin);
    m_currentAction = DRIVER_DRIVE_ACTION;
    m_nextAction = DRIVER_ACTION_MAX;
    SetMotions();
    car->RegisterDriver(this);
    m_doRenderDriver = true;
    m_driverBody = nullptr;
    m_detached = false;
}

void CDriver::Update(Car& car)
{
    if (m_currentSkin == MAX_DRIVER_SKIN_ENUM)
        return;
    // Zeroed first, so a car without a body reports no acceleration and causes no new lean.
    SDriverInputs in{};
    in.timeNow = GetGameTime();
    in.thrust = car.cp.thrust;
    in.wheelAngle = car.cp.wheelAngle;
    in.handbraking = car.IsHandbraking();
    if (car.body) {
        const MAm4& w = *phObjectTransform(&car.body->head);
        const MAv3 a = car.GetAcceleration();
        // Projects the acceleration on the body's own axes: row 2 is forward and row 0 is to the
        // right. Braking while driving forwards therefore gives a negative forward value.
        in.forwardAcceleration = a.dot(MAv3(w[2]));
        in.sidewaysAcceleration = a.dot(MAv3(w[0]));
    }
    Step(in);
}

// Runs in two stages: the fall plays once at 30 key frames a second, so 60 key frames take two
// seconds, and then the curl is blended in by 0.15 an update, reaching full weight at the seventh.
void CDriver::StepDetached()
{
    if (m_currentAction != DRIVER_DETACH_ACTION)
        return;
    if (m_nextAction == DRIVER_SPECIAL_A_ACTION) {
        m_blendOffset = std::min(m_blendOffset + 0.15f, 1.0f);
        return;
    }
    if (m_currentMotionPointer)
        m_animationOffset += (m_timeNow - m_previousTime) * 30.0f / static_cast<float>(m_currentMotionPointer->nKeyFrames);
    if (m_animationOffset > 1.0f) {
        // Once through the fall, every skeleton curls up.
        m_nextAction = DRIVER_SPECIAL_A_ACTION;
        // Set directly because SetMotions would look up the skeleton's own entry for this action,
        // which for a saloon is 10 and not the curl.
        m_nextMotionPointer = asGetMotion(driverMotionDB, DRIVER_SNOWMOBILE_CURL_DRIVER_SNOWMOBILE);
    }
}

// Plays the exit motion to its end, then blends the next motion in over that motion's own length.
// The phase is held at exactly 1, which keeps the blend branch running on later updates.
void CDriver::StepEjection()
{
    const float dt = m_timeNow - m_previousTime;
    if (m_currentMotionPointer)
        m_animationOffset += dt * 30.0f / static_cast<float>(m_currentMotionPointer->nKeyFrames);
    else
        m_animationOffset = 1.0f; // no exit motion: straight to the launch
    if (m_animationOffset >= 1.0f) {
        m_animationOffset = 1.0f;
        if (m_nextMotionPointer)
            m_blendOffset = std::min(m_blendOffset + dt * 30.0f / static_cast<float>(m_nextMotionPointer->nKeyFrames), 1.0f);
    } else {
        m_blendOffset = 0.0f;
    }
}

// Looking back comes first and shuts out the other leans, then braking, then cornering. All of
// them share m_nextAction and m_blendOffset, so one lean is shown at a time.
void CDriver::StepLeans(const SDriverInputs& in)
{
    // Looking back over the shoulder when reversing.
    if (in.thrust < -0.5f && m_currentAction == DRIVER_DRIVE_ACTION && m_leaningAllowed) {
        // The driver turns towards the middle of the car, so the motion depends on the side the
        // seat is on.
        m_nextAction = m_left_or_right_hand_drive == LEFT_HAND_DRIVE ? DRIVER_ACTION_BWD : DRIVER_ACTION_RHS_BWD;
        m_blendOffset = std::min(m_blendOffset + 0.15f, 1.0f);
        SetMotions();
    }
    if (m_nextAction == DRIVER_ACTION_BWD || m_nextAction == DRIVER_ACTION_RHS_BWD) {
        // Between -0.5 and -0.05 the weight neither grows nor fades, so a thrust hovering near one
        // threshold does not make the head swing back and forth.
        if (in.thrust > -0.05f) {
            m_blendOffset -= 0.15f;
            if (m_blendOffset <= 0.0f) {
                m_blendOffset = 0.0f;
                m_nextAction = DRIVER_ACTION_MAX;
                SetMotions();
            }
        }
        return;
    }
    // Forwards under braking. A forward lean begun in this update does not hold off a corner's
    // lean in the same update: only one already under way does.
    const bool bLeaningForward = m_nextAction == DRIVER_ACTION_FWD;
    // Turns deceleration into a weight: -33.5 gives 0.5, and -67 or stronger gives the full lean.
    // Below 0.1, a deceleration of 6.7, braking starts no lean.
    const float f = in.forwardAcceleration * (-1.0f / 67.0f);
    // A corner lean already under way is not replaced by a braking lean.
    if (m_nextAction != DRIVER_ACTION_LEFT && m_nextAction != DRIVER_ACTION_RIGHT) {
        const float f1 = std::min(f, 1.0f);
        if (f1 >= 0.1f && m_currentAction == DRIVER_DRIVE_ACTION) {
            m_blendOffset = f1;
            m_nextAction = DRIVER_ACTION_FWD;
            SetMotions();
        }
    }
    // Sideways in corners.
    if (bLeaningForward)
        return;
    // Under the handbrake no new corner lean is taken; the stored factor just shrinks by a fifth
    // an update, 1 to 0.8 to 0.64.
    if (in.handbraking) {
        m_left_to_right_lean_factor *= 0.8f;
        return;
    }
    // The lean takes a new sideways acceleration only when it differs by more than the tolerance,
    // so that small wobbles of the body do not rock the figure.
    float L = m_left_to_right_lean_factor;
    if (std::fabs(in.sidewaysAcceleration - L) > 1.75f)
        L = in.sidewaysAcceleration;
    const bool canLean = m_leaningAllowed && m_currentAction == DRIVER_DRIVE_ACTION;
    // Acceleration to the left leans the figure right, and the branch below mirrors it. For
    // -13.25, taking off the 0.75 dead band leaves -12.5, and times 0.04 that is a weight of 0.5.
    if (L < -0.75f) {
        L = std::max((L + 0.75f) * 0.04f, -1.0f);
        const float w = std::min(-L, 1.0f);
        if (w >= 0.0f && canLean) {
            m_nextAction = DRIVER_ACTION_RIGHT;
            m_blendOffset = w;
            SetMotions();
        }
    } else if (L > 0.75f) {
        L = std::min((L - 0.75f) * 0.04f, 1.0f);
        const float w = L;
        if (w >= 0.0f && canLean) {
            m_nextAction = DRIVER_ACTION_LEFT;
            m_blendOffset = w;
            SetMotions();
        }
    }
    // After a lean this holds the scaled value, within -1..1, and the next update compares the raw
    // acceleration with it.
    m_left_to_right_lean_factor = L;
}

void CDriver::Step(const SDriverInputs& in)
{
    if (m_currentSkin == MAX_DRIVER_SKIN_ENUM)
        return;
    m_timeNow = in.timeNow;
    // Tested before the body, because an ejected driver also gets a body at launch and must go on
    // with its exit motions instead of the fall.
    if (m_isDriverEjected) {
        StepEjection();
    } else if (m_driverBody) {
        StepDetached();
    } else {
        StepLeans(in);
        // Steering: the driving motion's phase follows the wheel, a tenth of the range a frame.
        const float target = 0.5f - in.wheelAngle / 512.0f;
        // With the wheel at 128 the target is 0.25; from 0.5 the phase goes 0.4, 0.3, 0.25.
        // Differences under 0.01 are ignored, so the hands do not tremble.
        float delta = target - m_animationOffset;
        if (std::fabs(delta) < 0.01f)
            delta = 0.0f;
        delta = std::clamp(delta, -0.1f, 0.1f);
        m_animationOffset += delta;
        if (m_animationOffset < 0.02f)
            m_animationOffset = 0.01f;
        m_animationOffset = std::min(m_animationOffset, 0.99f);
        // Braking sets the weight anew each update, so this decay shows once braking stops: from
        // 0.5 it takes 48 updates to fall below 0.05 and end the lean.
        if (m_nextAction == DRIVER_ACTION_FWD)
            m_blendOffset *= 0.952381f;
        // Too small a weight returns to the driving motion alone. It also cancels slight corner
        // leans in the update that starts them: sideways acceleration must pass about 2 to give
        // 0.05.
        if (m_blendOffset < 0.05f && m_nextAction != DRIVER_ACTION_MAX) {
            m_blendOffset = 0.0f;
            m_nextAction = DRIVER_ACTION_MAX;
            SetMotions();
        } else if (m_blendOffset < 0.05f) {
            m_blendOffset = 0.0f;
        }
    }
    // Kept up to date while seated too, so the first ejected or detached step advances by one
    // update's time and not by the whole drive.
    m_previousTime = m_timeNow;
}

// Once thrown off, the figure follows its own body and the car's matrix and seat no longer matter.
MAm4 CDriver::WorldMatrix(const MAm4& parentXF, const VEHICLE_COSMETIC* seat) const
{
    return m_driverBody ? *phObjectTransform(&m_driverBody->head) : SeatMatrix(parentXF, seat);
}

void CDriver::Render(Car& car, MAm4& parentXF, int&, VEHICLE_COSMETIC* seat)
{
    if (m_currentSkin == MAX_DRIVER_SKIN_ENUM || !m_doRenderDriver || !seat)
        return;
    // With the camera inside the player's car, the player's own driver is not drawn; other cars'
    // drivers still are.
    if (&car == gs_pPlayerCar && renderer_m().cameraInCar)
        return;
    const MAm4 world = WorldMatrix(parentXF, seat);
    // Tested before drawing, so an off-screen figure costs no motion blending.
    if (SeatedFigureCulled(world))
        return;
    RenderSeatedFigure(m_currentSkinPointer, m_currentSkeleton, m_currentMotionPointer, m_nextMotionPointer, m_animationOffset,
                       m_blendOffset, world);
}

// The body goes first because it uses the collision model. The model itself lies in the list's
// block, so freeing the list frees it and the pointer is merely cleared.
void CDriver::FreeCollisionModel()
{
    if (m_driverBody) {
        phObjectKill(&m_driverBody->head);
        m_driverBody = nullptr;
    }
    pCollisionModel = nullptr;
    HeapFree(pModelList);
    pModelList = nullptr;
}

void CDriver::Delete()
{
    if (m_currentSkin != MAX_DRIVER_SKIN_ENUM)
        DropSeatedFigureSkin(m_driverSkinBanks[m_currentSkin], m_driverSkinSlots[m_currentSkin],
                             m_driverSkinRefCount[m_currentSkin]);
    // Marks the use as given up, so a second call does not lower the count again.
    m_currentSkin = MAX_DRIVER_SKIN_ENUM;
    m_currentSkinPointer = nullptr;
    FreeCollisionModel();
}

// Builds a two-box figure with the model builder and copies it into a heap block owned by this
// driver. On failure pCollisionModel stays null. Mass and tensor are worked out from the small
// boxes, before the shape is enlarged below.
MAv3 CDriver::CreateCollisionModel(float& mass)
{
    FreeCollisionModel();
    MAv3 tensor(0.0f, 0.0f, 0.0f);
    mass = 0.0f;
    if (mmInit() != MM_NO_ERROR)
        return tensor;
    mmBegin(MM_MODE_SOLIDS);
    mmSolidBox(0.35f, 0.65f, 0.2f);
    mmTranslate(0.0f, -0.6f, 0.1f);
    mmSolidBox(0.6f, 0.2f, 0.2f);
    MAm4 frame;
    mmFixCoordFrame(&frame, &tensor, &mass, 1000.0f);
    mmEnd();
    const unsigned size = mmSizeOfModels();
    char* block = mmGetError() == MM_NO_ERROR ? static_cast<char*>(HeapAllocate(size, 16, __LINE__, "Driver")) : nullptr;
    if (block) {
        mmCopyModels(block);
        MMmodelList* list = nullptr;
        if (mmResolveModelsSized(block, size, &list) == MM_NO_ERROR && list) {
            pModelList = list;
            pCollisionModel = mmGetModel(list, 0);
        } else {
            // No pointer to the block was kept, so it has to be freed here.
            HeapFree(block);
        }
    }
    // Closes the builder after the copy; the heap block does not depend on it.
    mmDestroy();
    if (pCollisionModel && pCollisionModel->count >= 2) {
        // A looser, larger shape than the figure itself, so the body tumbles rather than slides.
        PHprimitive* box = phCMGetPrimitive(pCollisionModel, 0);
        box->dimensions = MAv3(2.0f, 2.0f, 2.0f);
        PHprimitive* legs = phCMGetPrimitive(pCollisionModel, 1);
        // Tilts the second box by 0.8 radians, about 46 degrees, around the side axis.
        const float c = std::cos(0.8f), s = std::sin(0.8f);
        legs->transform = MAm4::CreateIdentity();
        legs->transform[1] = MAv4(0.0f, c, s, 0.0f);
        legs->transform[2] = MAv4(0.0f, -s, c, 0.0f);
        legs->transform[3] = MAv4(0.0f, 0.2f, 0.1f, 1.0f);
    }
    return tensor * 20.0f;
}

// Needs a driver still in the seat; a second call does nothing. From the moment m_driverBody is
// set, Step takes the detached path and WorldMatrix follows the body.
void CDriver::Detach(Car& car, MAm4& xf, MAv4 kick, int)
{
    if (m_currentSkin == MAX_DRIVER_SKIN_ENUM || m_driverBody)
        return;
    float mass = 0.0f;
    const MAv3 tensor = CreateCollisionModel(mass);
    const float t[4] = {tensor.x(), tensor.y(), tensor.z(), 0.0f};
    m_driverBody = PartMakeLooseBody(xf, pCollisionModel, kDriverCollisionGroup, mass, t);
    if (!m_driverBody) {
        // The pool is full: the driver stays in the seat.
        FreeCollisionModel();
        return;
    }
    m_detached = true;
    MAv3 dir(kick.x(), kick.y(), kick.z());
    const float len = dir.length();
    // A kick without direction adds nothing, and the division by zero is avoided.
    if (len > 0.0f)
        dir = dir * (1.0f / len);
    // A kick of (0, 3, 4) with w 0.5 has the unit direction (0, 0.6, 0.8) and adds a speed of 4:
    // (0, 2.4, 3.2) on top of the car's velocity.
    MAv3 v = car.GetVelocity() + dir * (kick.w() * 8.0f);
    phObjectVelocitySet(m_driverBody, &v);
    // An ejected driver keeps the motions given to StartEjectDriverAnimation.
    if (!m_isDriverEjected) {
        m_currentAction = DRIVER_DETACH_ACTION;
        m_nextAction = DRIVER_ACTION_MAX;
        m_animationOffset = 0.0f;
        m_blendOffset = 0.0f;
        SetMotions();
    }
}

// Sets the motions by number, past the action table. Calling SetMotions afterwards would overwrite
// them; the ejected path in Step does not.
void CDriver::StartEjectDriverAnimation(e_DriverMotion exitMotion, e_DriverMotion nextMotion, float trigger)
{
    m_currentMotion = exitMotion;
    m_currentMotionPointer = asGetMotion(driverMotionDB, exitMotion);
    m_nextMotionPointer = asGetMotion(driverMotionDB, nextMotion);
    m_isDriverEjected = true;
    m_AnimationOffsetTrigger = trigger;
    m_animationOffset = 0.0f;
    m_blendOffset = 0.0f;
}

// The trigger is a phase of the exit motion: 0.5 on 60 key frames is reached after one second. It
// should not exceed 1, where StepEjection holds the phase. The answer stays true until Initalise
// clears the ejection.
bool CDriver::IsEjectDriverAnimationFinished() const
{
    return m_isDriverEjected && m_AnimationOffsetTrigger <= m_animationOffset;
}
