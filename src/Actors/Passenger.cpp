/*
 * Seats an animated passenger who sits in a driving motion and is blended towards a lean when the
 * car is jolted. Initalise chooses a skin by vehicle and takes a reference on it, which Delete
 * gives back. Update splits the car's acceleration along its own axes, and Step turns the parts
 * into a next action and a blend weight that then fades; Render just draws that state. A skin of
 * MAX_PASSENGER_SKIN_ENUM means nobody is seated, and Update, Step and Render then return at once.
 */
#include "Actors/Passenger.h"

#include <algorithm>

#include "Actors/Car.h"
#include "Actors/CarLog.h"
#include "Game/GameInitialisation.h"
#include "Mission/Mission.h"
#include "System/Heap/Heap.h"
#include "System/SystemUtilities.h"
#include "physics/objects/phObject.h"

a_ASSkinBank CPassenger::m_passengerSkinBanks[MAX_PASSENGER_SKIN_ENUM];
s_ASSkin* CPassenger::m_passengerSkinSlots[MAX_PASSENGER_SKIN_ENUM];
// Banks, slots and counts are indexed by skin and shared by every passenger, so each use of a skin
// needs one matching drop.
int CPassenger::m_passengerSkinRefCount[MAX_PASSENGER_SKIN_ENUM];

namespace {

constexpr u8 kSkinSkeletons[MAX_PASSENGER_SKIN_ENUM] = {PASSENGER_SALOON_SKELETON, PASSENGER_TRUCK_SKELETON,
                                                         PASSENGER_SALOON_SKELETON, PASSENGER_SALOON_SKELETON};
// FWD, LEFT, RIGHT, DRIVE.
constexpr u8 kSkeletonActions[2][PASSENGER_ACTION_MAX] = {{3, 1, 2, 0}, {7, 5, 6, 4}};

} // namespace

e_PassengerSkin PassengerSkinFor(VEHICLE_ID id, int missionType)
{
    if (missionType == kMissionTypeArenaGame || missionType == kMissionTypeArenaEditor)
        return MAX_PASSENGER_SKIN_ENUM;
    switch (ModelIndex(id)) {
    case 3: case 5: case 26: return 0;
    case 4: case 10: return 1;
    case 17: return 2;
    case 1: case 20: case 21: case 103: return 3;
    default: return MAX_PASSENGER_SKIN_ENUM;
    }
}

e_PassengerSkin GetVehiclePassengerType(VEHICLE_ID id)
{
    CMission* mission = CMission::GetInstance();
    return PassengerSkinFor(id, mission ? mission->GetMissionType() : 0);
}

// The second skeleton's motions lie four after the first's: driving is 0 or 4, the forward throw 3
// or 7. The skin must be a real one, as MAX_PASSENGER_SKIN_ENUM lies past the end of the table.
int PassengerSkeletonAction(e_PassengerSkin skin, e_PassengerAction action)
{
    return kSkeletonActions[kSkinSkeletons[skin]][action];
}

void PassengerSkinFileName(e_PassengerSkin skin, char (&name)[48])
{
    // Skin 0 gives drv\pass0\p01.db and skin 3 gives p04.db in the same folder. The remainder
    // keeps the number to two digits.
    const unsigned n = static_cast<unsigned>(skin + 1) % 100;
    std::snprintf(name, sizeof name, "drv\\pass%u\\p%u%u.db", n / 10, n / 10, n % 10);
}

// Has to follow each change of action or skin, because Render draws from the pointers and not from
// the actions. With no next action the second pointer is null.
void CPassenger::SetMotions()
{
    m_currentMotion = PassengerSkeletonAction(m_currentSkin, m_currentAction);
    m_currentMotionPointer = asGetMotion(passengerMotionDB, static_cast<unsigned>(m_currentMotion));
    m_nextMotionPointer = m_nextAction == PASSENGER_ACTION_MAX
                              ? nullptr
                              : asGetMotion(passengerMotionDB, static_cast<unsigned>(PassengerSkeletonAction(m_currentSkin, m_nextAction)));
}

void CPassenger::Initalise(Car* car, const MAm4&)
{
    m_animationOffset = 0.0f;
    m_blendOffset = 0.0f;
    const e_PassengerSkin skin = GetVehiclePassengerType(car->vid);
    // The old skin is given back even when the new vehicle carries no passenger, so seating again
    // does not leave its count too high.
    if (m_currentSkin != MAX_PASSENGER_SKIN_ENUM)
        Delete();
    if (skin == MAX_PASSENGER_SKIN_ENUM)
        return;
    m_currentSkin = skin;
    char name[48];
    PassengerSkinFileName(skin, name);
    m_currentSkinPointer = UseSeatedFigureSkin(m_passengerSkinBanks[skin], m_passengerSkinSlots[skin],
                                               m_passengerSkinRefCount[skin], name, "Passenger");
    m_currentAction = PASSENGER_DRIVE_ACTION;
    m_nextAction = PASSENGER_ACTION_MAX;
    SetMotions();
}

void CPassenger::Update(Car& car)
{
    if (m_currentSkin == MAX_PASSENGER_SKIN_ENUM)
        return;
    // The inputs start at zero, so a car without a body causes no lean while an earlier one still
    // fades.
    SDriverInputs in{};
    in.timeNow = GetGameTime();
    if (car.body) {
        const MAm4& w = *phObjectTransform(&car.body->head);
        const MAv3 a = car.GetAcceleration();
        in.forwardAcceleration = a.dot(MAv3(w[2]));
        in.sidewaysAcceleration = a.dot(MAv3(w[0]));
    }
    // Comparing with the action before the step logs a throw when it starts and not on each update
    // while it fades. Step has already faded the weight once, so reaching 0.5 here takes about
    // 0.545 at the start, a forward acceleration near -164.
    const e_PassengerAction before = m_nextAction;
    Step(in);
    // A lean that starts at half weight or more is no cornering sway: the passenger is thrown.
    if (m_nextAction != before && m_nextAction != PASSENGER_ACTION_MAX && m_blendOffset >= 0.5f) {
        static const char* const kThrown[] = {"the passenger is thrown forwards", "the passenger is thrown to the left",
                                              "the passenger is thrown to the right"};
        if (m_nextAction < PASSENGER_DRIVE_ACTION)
            LogCarEvent(car, kThrown[m_nextAction]);
    }
}

void CPassenger::Step(const SDriverInputs& in)
{
    if (m_currentSkin == MAX_PASSENGER_SKIN_ENUM)
        return;
    m_timeNow = in.timeNow;
    const bool sitting = m_currentAction == PASSENGER_DRIVE_ACTION;
    const float a = in.forwardAcceleration;
    // A forward throw this update: a weaker sideways jolt in the same update does not undo it (in
    // a head-on crash the car always slews a little, and the passenger would barely move).
    float thrown = -1.0f;
    // A forward throw waits until an earlier lean has faded below 0.15. An acceleration of -150
    // gives a weight of 0.5, and -300 or beyond the full 1.
    if (m_blendOffset < 0.15f && a < -50.0f) {
        const float w = std::min(a * (-1.0f / 300.0f), 1.0f);
        if (w >= 0.0f && sitting) {
            m_nextAction = PASSENGER_ACTION_FWD;
            m_blendOffset = w;
            thrown = w;
            SetMotions();
        }
    }
    const float s = in.sidewaysAcceleration;
    // The weight is negative up to 5, so a value of -4.5 does nothing, -15 gives 0.5 and -25 the
    // full 1. The present weight is not tested, so a steady corner sets it anew on each update and
    // holds the lean.
    if (s < -4.0f) {
        const float w = std::min(-std::max((s + 5.0f) * 0.05f, -1.0f), 1.0f);
        if (w >= 0.0f && sitting && w > thrown) {
            m_nextAction = PASSENGER_ACTION_RIGHT;
            m_blendOffset = w;
            SetMotions();
        }
    } else if (s > 4.0f) {
        const float w = std::min((s - 5.0f) * 0.05f, 1.0f);
        if (w >= 0.0f && sitting && w > thrown) {
            m_nextAction = PASSENGER_ACTION_LEFT;
            m_blendOffset = w;
            SetMotions();
        }
    }
    // The fade goes by calls, not by elapsed time: a full throw drops below 0.05 after 35 steps,
    // and then the next action is cleared. A sideways 6 starts at just 0.05 and is dropped in the
    // same step.
    m_blendOffset *= 0.917431f;
    if (m_blendOffset < 0.05f) {
        m_blendOffset = 0.0f;
        if (m_nextAction != PASSENGER_ACTION_MAX) {
            m_nextAction = PASSENGER_ACTION_MAX;
            SetMotions();
        }
    }
    m_previousTime = m_timeNow;
}

void CPassenger::Render(Car&, MAm4& parentXF, int&, VEHICLE_COSMETIC* seat)
{
    if (m_currentSkin == MAX_PASSENGER_SKIN_ENUM || !seat)
        return;
    const MAm4 world = SeatMatrix(parentXF, seat);
    if (SeatedFigureCulled(world))
        return;
    RenderSeatedFigure(m_currentSkinPointer, m_currentSkeleton, m_currentMotionPointer, m_nextMotionPointer, m_animationOffset,
                       m_blendOffset, world);
}

void CPassenger::Delete()
{
    if (m_currentSkin != MAX_PASSENGER_SKIN_ENUM)
        DropSeatedFigureSkin(m_passengerSkinBanks[m_currentSkin], m_passengerSkinSlots[m_currentSkin],
                             m_passengerSkinRefCount[m_currentSkin]);
    // Marking the seat empty keeps a second Delete from giving the same reference back twice.
    m_currentSkin = MAX_PASSENGER_SKIN_ENUM;
    m_currentSkinPointer = nullptr;
}
