/*
 * Runs a car's marked points as nodes of its part tree: smoke and fire from the exhaust and
 * engine, the seated figures, and what it costs the player when one breaks off. The constructor
 * picks by record type which effect or figure a point owns, and Update and Render test those
 * pointers for null. Damage comes in through Dent, which may call Detach; the PART_DETACHED bit in
 * state then stops the smoke and keeps Detach from repeating the break-off. Initialise, Render,
 * Dent and Delete carry on to child and sibling, while Update handles this point alone.
 */
#include "Actors/Cosmetic.h"

#include "Actors/Car.h"
#include "Actors/CarLog.h"
#include "Actors/Driver.h"
#include "Actors/Passenger.h"
#include "Actors/Panel.h"
#include "Frontend/UserOptions.h"
#include "Mission/Mission.h"
#include "Sfx/SfxServices.h"
#include "System/SerialiseFields.h"
#include "hw/census.h"
#include "physics/objects/phObject.h"

const MAv3 Cosmetic::DEFAULT_CHASE_CAM(8.0f, 1.25f, 0.0f);
const MAv3 Cosmetic::DEFAULT_CHASE_FOCUS(0.0f, 0.0f, 0.0f);
const MAv3 Cosmetic::DEFAULT_DIRECTION(0.0f, 0.0f, 1.0f);

namespace {

Vector3_32 Packed(const MAv3& v) { return Vector3_32(v.x(), v.y(), v.z()); }

// Reasons a stunt fails for.
constexpr unsigned kFailCarWrecked = 4, kFailDriverLost = 6;

// A rider thrown off in a crash pops up off the seat (the car's own velocity comes with it).
const MAv4 kCrashKick(0.0f, 1.0f, 0.0f, 0.25f);

// The census's name of a point with behaviour of its own, as it breaks off; the others, camera
// mounts and such, are not named.
const char* BreakOffName(s32 id, bool rider)
{
    switch (id) {
    case COSMETIC_EXHAUST: return "EXHAUST";
    case COSMETIC_ENGINE: return "ENGINE";
    case COSMETIC_DRIVER_SEAT: return rider ? "RIDER" : "DRIVER";
    case COSMETIC_PASSENGER_SEAT: return "PASSENGER";
    default: return nullptr;
    }
}

} // namespace

bool IsRiderModel(u32 modelIndex)
{
    return modelIndex == 9 || modelIndex == 13 || modelIndex == 24 || modelIndex == 100 || modelIndex == 121;
}

bool RiderFalls(float j, float upY, int hackFlags)
{
    // The further over the vehicle lies, the smaller the blow that throws its rider.
    struct Row {
        float upBelow, jAbove;
    };
    // One matching row is enough, and both comparisons are strict. With upY 0.5 the first two rows
    // do not apply and the third throws the rider above 7000. An upright vehicle at 1.0 matches no
    // row, so it takes more than 15000, or more than 500 with HACK_RIDERFALLS set.
    static constexpr Row kTable[] = {{-0.7f, 300.0f}, {0.2f, 3000.0f}, {0.6f, 7000.0f}, {0.8f, 10000.0f}};
    for (const Row& r : kTable)
        if (upY < r.upBelow && j > r.jAbove)
            return true;
    return j > 15000.0f || ((hackFlags & HACK_RIDERFALLS) && j > 500.0f);
}

Cosmetic::Cosmetic(VEHICLE_PART* record, Car* car)
{
    part = record;
    ver = car->ver;
    cosmetic = hw::ToHost<VEHICLE_COSMETIC>(record->data);
    const s32 id = record->type;
    car->SetCosmetic(id, cosmetic);
    switch (id) {
    case COSMETIC_EXHAUST:
        // Non-player cars get no smoke object, and the point is not registered for updates on its
        // own account.
        if (!car->IsNonPlayer()) {
            m_SfxExhaustSmoke = new CSfxExhaustSmoke(gSfxTsc);
            car->RegisterCosmeticForUpdate(this);
        }
        break;
    case COSMETIC_ENGINE:
        if (!car->IsNonPlayer()) {
            m_SfxEngineSmoke = new CSfxEngineSmoke(gSfxTsc);
            car->RegisterCosmeticForUpdate(this);
            if (VEHICLE_PART* up = record->parent.get())
                up->subType = 14; // the engine panel
        }
        break;
    case COSMETIC_DRIVER_SEAT:
        if (!car->IsGeometricVehicle()) {
            m_Driver = new CDriver;
            car->driverCosmetic = this;
            car->RegisterCosmeticForUpdate(this);
        }
        break;
    case COSMETIC_PASSENGER_SEAT:
        car->RegisterCosmeticForUpdate(this);
        if (!car->IsGeometricVehicle())
            m_Passenger = new CPassenger;
        break;
    default:
        break;
    }
}

Cosmetic::~Cosmetic()
{
    // Frees only what this point made itself; child and sibling are released by Delete.
    delete m_SfxEngineSmoke;
    delete m_SfxExhaustSmoke;
    delete m_Driver;
    delete m_Passenger;
}

bool Cosmetic::FiguresLive(const Car& car)
{
    const int type = CarMissionType();
    return !(car.IsNonPlayer() && (type == kMissionTypeArenaGame || type == kMissionTypeArenaEditor));
}

void Cosmetic::Initialise(Car* car, const MAm4& parentXF)
{
    state = 0;
    blinkTime = 0;
    // Starting again from 0 lets the log report smoke and fire anew after the car is initialised.
    m_iEngineWorst = 0;
    ver = car->ver;
    if (m_Driver)
        m_Driver->Initalise(car, parentXF);
    if (m_Passenger)
        m_Passenger->Initalise(car, parentXF);
    if (child)
        child->Initialise(car, parentXF);
    if (sibling)
        sibling->Initialise(car, parentXF);
}

MAv3 Cosmetic::WorldPosition(const MAm4& carXF)
{
    // The point's position goes through its parent's frame first and then through the car's.
    const MAm4 W = carXF * GetParentXF();
    return W * MAv3(cosmetic->position[0], cosmetic->position[1], cosmetic->position[2]);
}

MAv3 Cosmetic::WorldDirection(const MAm4& carXF)
{
    MAm4 W = carXF * GetParentXF();
    // Dropping the translation leaves the rotation alone, so the car's place in the world does not
    // shift the direction.
    W[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    return W * MAv3(cosmetic->direction[0], cosmetic->direction[1], cosmetic->direction[2]);
}

float Cosmetic::ParentPanelDamage() const
{
    if (!parent)
        return 1.0f;
    const s32 t = parent->Type();
    return t == VPART_PANEL || t == VPART_PANEL24 ? static_cast<const Panel*>(parent)->damage : 1.0f;
}

void Cosmetic::UpdateExhaust(float mph, const MAm4& carXF)
{
    // Emission is switched off on every update and back on only if the conditions still hold, so
    // it ends by itself once the car speeds up or the point breaks off.
    m_SfxExhaustSmoke->StopEmittingSmoke();
    if (!(state & PART_DETACHED) && mph <= 5.0f) {
        m_SfxExhaustSmoke->SetPosition(Packed(WorldPosition(carXF)));
        m_SfxExhaustSmoke->SetDirection(Packed(WorldDirection(carXF)));
        // Full strength at a standstill, 0.5 at 2.5 mph and 0 at 5 mph, where the test above cuts
        // off, so the smoke fades out without a jump.
        m_SfxExhaustSmoke->SetAlphaRatio(1.0f - mph * 0.2f);
        m_SfxExhaustSmoke->StartEmittingSmoke();
    }
    m_SfxExhaustSmoke->Update();
}

void Cosmetic::UpdateEngine(Car& car, float mph, const MAm4& carXF)
{
    m_SfxEngineSmoke->StopEmittingSmoke();
    m_SfxEngineSmoke->StopEmittingFire();
    // Lower means worse: 1 is a whole panel. Smoke starts below 0.9 and gives way to fire below
    // 0.1; an engine that hangs from no panel reads 1 and never smokes.
    const float g = ParentPanelDamage();
    if (!(state & PART_DETACHED) && g < 0.9f && mph <= 50.0f) {
        m_SfxEngineSmoke->SetPosition(Packed(WorldPosition(carXF)));
        m_SfxEngineSmoke->SetDirection(Packed(WorldDirection(carXF)));
        // Speed thins the smoke and damage thickens it: at 25 mph with the panel at 0.5 the ratio
        // is 0.5 * 0.5 = 0.25.
        m_SfxEngineSmoke->SetAlphaRatio((1.0f - mph * 0.02f) * (1.0f - g));
        if (g < 0.1f)
            m_SfxEngineSmoke->StartEmittingFire();
        else
            m_SfxEngineSmoke->StartEmittingSmoke();
        const int shown = g < 0.1f ? 2 : 1;
        // Only a worsening is logged. An engine that goes straight to fire logs the fire alone,
        // and a later return to smoke logs nothing.
        if (shown > m_iEngineWorst) {
            m_iEngineWorst = shown;
            LogCarEvent(car, shown == 2 ? "the engine catches fire" : "the engine smokes");
        }
    }
    m_SfxEngineSmoke->Update();
}

void Cosmetic::Update(Car& car, MAm4& carXF, MAv3&, MAv3&)
{
    // A restored snapshot may hold any count: it wraps rather than overflows.
    blinkTime = static_cast<int>(static_cast<unsigned>(blinkTime) + 1u);
    const float mph = car.GetMilesPerHour();
    if (m_SfxExhaustSmoke)
        UpdateExhaust(mph, carXF);
    if (m_SfxEngineSmoke)
        UpdateEngine(car, mph, carXF);
    if ((m_Driver || m_Passenger) && FiguresLive(car)) {
        if (m_Driver)
            m_Driver->Update(car);
        if (m_Passenger)
            m_Passenger->Update(car);
    }
}

void Cosmetic::Render(Car& car, MAm4& parentXF, int lod)
{
    if (m_SfxEngineSmoke)
        m_SfxEngineSmoke->Render();
    if (m_SfxExhaustSmoke)
        m_SfxExhaustSmoke->Render();
    if ((m_Driver || m_Passenger) && FiguresLive(car)) {
        if (m_Driver)
            m_Driver->Render(car, parentXF, lod, cosmetic);
        if (m_Passenger)
            m_Passenger->Render(car, parentXF, lod, cosmetic);
    }
    // Distant or negative detail levels drop the children of undamaged non-player cars. Siblings
    // are still visited, since they hang from the parent and not from this point.
    const bool skipChildren = (lod < 0 || lod >= 2) && car.damage <= 0.0f && car.IsNonPlayer();
    if (child && !skipChildren)
        child->Render(car, parentXF, lod);
    if (sibling)
        sibling->Render(car, parentXF, lod);
}

// m_iEngineWorst is not stored, so restoring a snapshot does not change what the log counts as
// already reported.
void Cosmetic::OnSerialise(ISerialise& s)
{
    Serialise(s, state);
    Serialise(s, blinkTime);
}

void Cosmetic::Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse)
{
    if (part->type == COSMETIC_DRIVER_SEAT && IsRiderModel(ModelIndex(car.vid))) {
        // Element [1][1] is the height of the body's up axis: 1 upright, 0 on its side, -1 on its
        // roof. A car without a body counts as upright, the hardest case for a fall.
        const float upY = car.body ? (*phObjectTransform(&car.body->head))[1][1] : 1.0f;
        // The blow is measured by referenceImpulse, not impulse. Further blows after the fall are
        // harmless because Detach checks the flag.
        if (RiderFalls(referenceImpulse.length(), upY, car.m_iHackFlags))
            Detach(car, parentXF, 0);
    }
    if (child)
        child->Dent(car, parentXF, point, impulse, referenceImpulse);
    if (sibling)
        sibling->Dent(car, parentXF, point, impulse, referenceImpulse);
}

void Cosmetic::Detach(Car& car, MAm4& parentXF, int recursive)
{
    // Everything in this block happens once per point; a repeated call only goes on to the
    // siblings.
    if (!(state & PART_DETACHED)) {
        const bool player = !car.IsNonPlayer();
        if (const char* name = BreakOffName(part->type, IsRiderModel(ModelIndex(car.vid))))
            hw::census::Note("cosmetic-off", name);
        // Losing the engine fails the stunt whatever DamageOn says, whereas losing the driver
        // below also depends on it. Each has its own car flag that waives the failure.
        if (part->type == COSMETIC_ENGINE && player && !(car.m_iCarFlags & CARFLAG_IGNOREDESTROYED))
            CMission::GetInstance()->StuntFailed(kFailCarWrecked);
        if (part->type == COSMETIC_DRIVER_SEAT) {
            DetachDriver(car, parentXF, kCrashKick);
            if (m_Driver)
                LogCarEvent(car, "the driver is thrown off");
        }
        if (part->type == COSMETIC_DRIVER_SEAT && player && DamageOn() && !(car.m_iCarFlags & CARFLAG_IGNOREDRIVERDETACH))
            CMission::GetInstance()->StuntFailed(kFailDriverLost);
        state |= PART_DETACHED;
    }
    // Children stay with the point's parent.
    if (recursive && sibling)
        sibling->Detach(car, parentXF, 1);
}

void Cosmetic::DetachDriver(Car& car, const MAm4& seatParentXF, MAv4 kick)
{
    if (!m_Driver)
        return;
    // Without a body the car's frame is taken as the world's, so the driver comes off around the
    // origin.
    const MAm4 carWorld = car.body ? *phObjectTransform(&car.body->head) : MAm4::CreateIdentity();
    MAm4 xf = SeatMatrix(carWorld * seatParentXF, cosmetic);
    m_Driver->Detach(car, xf, kick, 0);
}

void Cosmetic::IndividualDetach(Car& car, MAv4 kick, int n)
{
    (void)n;
    const MAm4 parentXF = parent ? parent->GetPanel2CarTransform() : MAm4::CreateIdentity();
    // The kick's direction is given in the car's frame.
    MAv3 dir(kick.x(), kick.y(), kick.z());
    // Scales the direction to unit length, so (3, 0, 4) becomes (0.6, 0, 0.8). A zero kick stays
    // zero, which avoids dividing by zero; w passes through unchanged.
    const float len = dir.length();
    if (len > 0.0f)
        dir = dir * (1.0f / len);
    if (car.body) {
        MAm4 rotation = *phObjectTransform(&car.body->head);
        // Only the body's rotation may act on the kick, as it is a direction and not a place.
        rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
        dir = rotation * dir;
    }
    DetachDriver(car, parentXF, MAv4(dir.x(), dir.y(), dir.z(), kick.w()));
    // Unlike Detach, this path neither tests the flag first nor fails the stunt. Setting it makes
    // a later Detach skip this point.
    state |= PART_DETACHED;
}

// The figures' own Delete runs before the destructor frees them, and the subtrees go before the
// node itself. The node must have been made with new, and no pointer to it may be used afterwards.
void Cosmetic::Delete()
{
    if (m_Passenger)
        m_Passenger->Delete();
    if (m_Driver)
        m_Driver->Delete();
    if (sibling)
        sibling->Delete();
    if (child)
        child->Delete();
    delete this;
}

void Cosmetic::TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data)
{
    // The point has no transform to multiply in, so the parent's matrix serves as its own frame
    // too.
    TraverseInFrame(callback, car, parentXF, *parentXF, data);
}

// A point beneath another point passes the question up the tree until a part answers with its own
// frame, or the top yields identity.
MAm4 Cosmetic::GetParentXF() { return parent ? parent->GetParentXF() : MAm4::CreateIdentity(); }
