// The car's snapshot: its own fixed part (268 bytes), the control state (an explicit 144-byte
// record), the body, then every part of the tree in walk order. Each field has its stored width
// whatever the host type; the preset pointer is never stored and is rebuilt from the hack bits.
#include "Actors/Car.h"

#include "Mission/ObjectSnapshot.h"
#include "Sound/ee/CarSound.h"
#include "System/MemoryStream.h"
#include "System/SerialiseFields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

unsigned Past(ISerialise& s, CAR_DATA_PAST& p) { return Serialise(s, p.vel) + Serialise(s, p.angvel); }

unsigned Int(ISerialise& s, int& v) { return Serialise(s, reinterpret_cast<s32&>(v)); }

// Where the fixed part stores the counts of the car's tables.
constexpr unsigned kControlSize = 144, kFixedSize = 268, kDrivenWheelCountAt = 4, kWheelCountAt = 136, kCosmeticCountAt = 260;

s32 WordAt(const u8* p, unsigned at)
{
    s32 v;
    std::memcpy(&v, p + at, 4);
    return v;
}

// The fixed part's floats, as runs of {offset, count}: the past velocities, the friction scales,
// the way-up-high height, the power scale, the cull radius, the shadow scales and translations,
// the sound speed, drag scaler, damage and pending damage, the damage factor.
constexpr struct {
    unsigned at, count;
} kFixedFloats[] = {{24, 16}, {88, 3}, {112, 1}, {124, 1}, {132, 1}, {140, 16}, {220, 4}, {264, 1}};

bool AllFinite(const float* p, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

// A float that is not a number, or infinite, would reach the physics engine's forces and every
// float-to-integer step of the car's control: the record is damaged.
bool FloatsFinite(const u8* fixed)
{
    for (const auto& run : kFixedFloats) {
        float f[16];
        std::memcpy(f, fixed + run.at, 4 * run.count);
        if (!AllFinite(f, run.count)) {
            std::fprintf(stderr, "Car: the snapshot is damaged: a value at byte %u of its fixed part is not a number; nothing restored\n", run.at);
            return false;
        }
    }
    return true;
}

// A count outside its table cannot come from any car: the record is damaged. Says which and
// returns false.
bool CountsInTables(const u8* fixed)
{
    struct Count {
        unsigned at;
        s32 table;
        const char* what;
    } counts[] = {{kDrivenWheelCountAt, kMaxDrivenWheels, "driven wheel count"},
                  {kWheelCountAt, kMaxVehicleWheels, "wheel count"},
                  {kCosmeticCountAt, kNumCosmetics, "count of cosmetic points to update"}};
    for (const Count& c : counts) {
        const s32 v = WordAt(fixed, c.at);
        if (v < 0 || v > c.table) {
            std::fprintf(stderr, "Car: the snapshot is damaged: its %s %d is outside 0 to %d; nothing restored\n",
                         c.what, static_cast<int>(v), static_cast<int>(c.table));
            return false;
        }
    }
    return true;
}

} // namespace

unsigned Car::SerialiseFixed(ISerialise& s)
{
    if (s.IsWriting())
        return SerialiseFixedFields(s);
    // Read whole and checked before any field is taken: a short or damaged record changes nothing.
    u8 fixed[kFixedSize];
    if (s.Serialise(fixed, kFixedSize) != kFixedSize) {
        std::fprintf(stderr, "Car: the snapshot ended inside the car's fixed part; nothing restored\n");
        return 0;
    }
    if (!CountsInTables(fixed) || !FloatsFinite(fixed))
        return 0;
    CMemoryStream stream;
    stream.Open(fixed, kFixedSize);
    SerialiseIn in(&stream);
    return SerialiseFixedFields(in);
}

unsigned Car::SerialiseFixedFields(ISerialise& s)
{
    // The wheel and cosmetic counts are the tree's, fixed when it was built: a stored count is read
    // past, since one naming more parts than the car has would step entries its tables do not hold.
    int storedWheelCount = wheelCount, storedDrivenWheelCount = drivenWheelCount;
    int storedCosmeticCount = nCosmeticsToUpdate;
    unsigned n = 0;
    n += Int(s, wheelOnGroundCount);
    n += Int(s, storedDrivenWheelCount);
    n += Int(s, drivenWheelOnGroundCount);
    n += Int(s, numCarLods);
    n += Int(s, state);
    n += Serialise(s, createFlag);
    n += Past(s, pastCarData[0]);
    n += Past(s, pastCarData[1]);
    n += Serialise(s, frictionScale);
    n += Serialise(s, frontFS);
    n += Serialise(s, rearFS);
    n += Int(s, counterSteering);
    n += Int(s, allwheelslocked);
    n += Int(s, m_iKickMeState);
    n += Serialise(s, m_bWayUpHigh);
    n += Int(s, m_iHackFlags);
    n += Serialise(s, m_wasL1pressed);
    n += Serialise(s, m_fHackPowerScale);
    n += Int(s, m_iCarFlags);
    n += Serialise(s, m_fCullRadius);
    n += Int(s, storedWheelCount);
    n += Serialise(s, shadowScale[0]);
    n += Serialise(s, shadowScale[1]);
    n += Serialise(s, shadowTranslate[0]);
    n += Serialise(s, shadowTranslate[1]);
    n += Int(s, FramesToMakeShadowsFor);
    // The blob-shadow slot was reserved when this car was made and is freed when it goes: a
    // stored slot belongs to whatever car wrote it, so it is skipped on reading.
    int storedShadowIndex = shadowIndex;
    n += Int(s, storedShadowIndex);
    n += Serialise(s, m_uiSpinDebrisCounter);
    n += Int(s, m_fAccelPressureForSound);
    n += Serialise(s, m_fSpeedForSound);
    n += Serialise(s, m_fDragScaler);
    n += Serialise(s, damage);
    n += Serialise(s, damagepending);
    n += Serialise(s, m_bEjection);
    n += Serialise(s, m_bOpeningDoor);
    n += Int(s, sleepCounter);
    n += Serialise(s, isSirenOn);
    n += Int(s, extremePosCounter);
    n += Int(s, noCollisionCounter);
    n += Int(s, storedCosmeticCount);
    n += Serialise(s, carDamageFactor);
    return n;
}

// The preset pointer is never stored: the hack bits say which special preset the car drives on.
void Car::RebuildPreset()
{
    if (m_iHackFlags & HACK_BARREL) {
        cp.pOverrides = &barrelStuntOverrides;
        m_iHackFlags |= HACK_PRESET;
    } else if (m_iHackFlags & HACK_ICECAR) {
        cp.pOverrides = &iceCarOverrides;
        m_iHackFlags |= HACK_PRESET;
    }
}

unsigned Car::SerialiseControl(ISerialise& s)
{
    // Taken whole or not at all: a short record, or one holding a float that is not a number,
    // leaves the control state as it was.
    const CAR_DATA before = cp;
    const unsigned n = SerialiseControlFields(s);
    if (!s.IsReading())
        return n;
    const float floats[] = {cp.thrust, cp.wheelAngle, cp.wheelSpeed, cp.speed, cp.speedAsSeenByDriveshaft, cp.thrustPostBraking,
                            cp.brakePressure, cp.twist.x(), cp.twist.y(), cp.twist.z(), cp.impulse.x(), cp.impulse.y(),
                            cp.impulse.z(), cp.carSkidAmount, cp.dropBrakeTimer, cp.radiusOfDrivenWheels, cp.momenthack,
                            cp.thisVel.x(), cp.thisVel.y(), cp.thisVel.z(), cp.lastVel.x(), cp.lastVel.y(), cp.lastVel.z()};
    if (n == kControlSize && AllFinite(floats, sizeof floats / sizeof floats[0])) {
        RebuildPreset();
        return n;
    }
    std::fprintf(stderr, "Car: the snapshot's control state is %s; nothing restored\n", n == kControlSize ? "damaged" : "short");
    cp = before;
    return 0;
}

unsigned Car::SerialiseControlFields(ISerialise& s)
{
    unsigned n = 0;
    for (float* f : {&cp.thrust, &cp.wheelAngle, &cp.wheelSpeed, &cp.speed, &cp.speedAsSeenByDriveshaft, &cp.thrustPostBraking,
                     &cp.brakePressure})
        n += Serialise(s, *f);
    n += Int(s, cp.wheelspin);
    n += Int(s, cp.handbrake);
    n += Int(s, cp.autobrake);
    n += SerialisePad(s, 4); // twist is 16-byte aligned at 48
    n += SerialisePad(s, 4);
    n += Serialise(s, cp.twist);
    n += Serialise(s, cp.impulse);
    n += Serialise(s, cp.carSkidAmount);
    n += Int(s, cp.squareIsBrake);
    n += Int(s, cp.squareHeldLastFrame);
    n += Serialise(s, cp.dropBrakeTimer);
    n += Serialise(s, cp.gearchange);
    n += Serialise(s, cp.radiusOfDrivenWheels);
    n += SerialisePad(s, 4); // the preset pointer's slot: written as 0, ignored on reading
    n += Serialise(s, cp.momenthack);
    n += Serialise(s, cp.thisVel);
    n += Serialise(s, cp.lastVel);
    return n;
}

BOOL Car::OnSerialise(ISerialise& s)
{
    const BOOL result = CBaseObject::OnSerialise(s);
    // A fixed part that is refused leaves the rest unread: the records behind it would be read out
    // of step.
    if (SerialiseFixed(s) == 0)
        return 0;
    if (car_snd)
        car_snd->Serialise(s);
    SerialiseControl(s);
    if (body)
        SerialisePhysicsObject(s, body);
    if (parts)
        parts->Traverse([](Part* p, char* data) { p->OnSerialise(*reinterpret_cast<ISerialise*>(data)); },
                        reinterpret_cast<char*>(&s));
    return result;
}
