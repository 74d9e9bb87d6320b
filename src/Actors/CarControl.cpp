#include "Actors/CarControl.h"

#include "Actors/Car.h"
#include "Actors/Wheel.h"
#include "System/Input.h"
#include "System/InputStream.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

#include <algorithm>
#include <cmath>

float __steerDropoff = 51.0f;
int steerSlewRate = 180;
float player__steerStart = 60.0f;
float player__steerDropoff = 51.9f;
int player__steerSlewRate = 240;
float ffscale = 1.1f;
float rfscale = 2.2f;
int useAnalogue = 1;

namespace {

int Round(float v) { return static_cast<int>(std::floor(v + 0.5f)); }
int Clamp126(int v) { return v >= 127 ? 126 : v <= -127 ? -126 : v; }

} // namespace

float fastExp(float x)
{
    auto poly = [](float y) { return 1.0f + y * (1.0f + y * (0.5f + y * (0.16667f + y * (0.041667f + 0.0083333f * y)))); };
    return x > -1.0f ? poly(x) : 1.0f / poly(-x);
}

int SteerCurve(int c)
{
    if (c <= -9)
        return -SteerCurve(-c);
    if (c < 9)
        return 0;
    const float k = static_cast<float>(static_cast<int>(31.0f * std::sqrt(static_cast<float>(c - 6) / 128.0f))) / 31.0f;
    return static_cast<int>(120.0f * std::pow(k, 3.5f));
}

int SpinDebrisCode(u32 model)
{
    if (model < 32)
        return static_cast<int>(model);
    switch (model) {
    case 35: return 32;
    case 36: return 33;
    case 43: return 34;
    case 58: return 35;
    case 61: return 36;
    case 70: return 37;
    case 74: return 38;
    case 77: return 39;
    default: return 40;
    }
}

void Car::MakeScan(const _tagJOYPADSCAN& scan, SCarControlPacket& out)
{
    const bool ai = (m_iHackFlags & HACK_AI) != 0;
    int cross = scan.iCross * 50 / 90, square = scan.iSquare * 50 / 90;
    if (!IsNonPlayer()) {
        cross = cross * 9 / 10;
        square = square * 9 / 10;
    }
    u8 padData = (scan.iTriangle >= 13 || scan.iCircle >= 13) ? 1 : 0;
    if (std::fabs(cp.speed) > 0.46875f)
        cp.dropBrakeTimer = 0.0f;
    else
        cp.dropBrakeTimer += 0.04f;
    const int stick = Round(scan.fAnalogueRightY * 127.0f);
    const int accel = std::max(cross, stick);
    int brake = std::max(square, -stick);
    int a = ai ? (accel >= 9 ? accel + 8 : 0) : (accel >= 9 ? accel : 0);
    int packetBrake = 0;
    if (brake >= 9) {
        if (cp.squareHeldLastFrame == 0)
            cp.squareIsBrake = cp.wheelSpeed > 0.46875f;
        if (!(cp.dropBrakeTimer < 0.19f && cp.wheelSpeed >= -0.46875f))
            cp.squareIsBrake = 0;
        if (!IsNonPlayer() && (padData & 1) && !cp.squareIsBrake)
            brake = 0;
        if (cp.squareIsBrake)
            packetBrake = ai ? brake / 2 : brake;
        else
            a = ai ? a - 8 - brake : a - brake;
        cp.squareHeldLastFrame = brake != 0;
    } else {
        cp.squareHeldLastFrame = 0;
    }
    if (scan.iR1 != 0)
        padData |= 0x80;
    int s = Round(scan.fAnalogueLeftX * 127.0f);
    if (std::abs(s) <= 7)
        s = 0;
    int d = (static_cast<int>(scan.iRight) - static_cast<int>(scan.iLeft)) / 2;
    if (std::abs(d) <= 7)
        d = 0;
    int c;
    if ((s >= 0) == (d >= 0) || s == 0 || d == 0)
        c = std::abs(s) >= std::abs(d) ? s : d;
    else
        c = s + d;
    c = Clamp126(c);
    out.padData = padData;
    out.steerAngle = static_cast<s8>(SteerCurve(c));
    out.acceleration = static_cast<s8>(Clamp126(a));
    out.brake = static_cast<s8>(Clamp126(packetBrake));
}

void Car::ProcessCarPad(SCarControlPacket& packet)
{
    if (packet.padData & 1) {
        state |= CAR_HANDBRAKE;
    } else {
        state &= ~CAR_HANDBRAKE;
        ComputeWheelspin(packet.acceleration);
    }
    const int A = Clamp126(packet.acceleration * 100 / 30), B = Clamp126(packet.brake * 100 / 30);
    m_BarCrud_accel = static_cast<float>(A) / 126.0f;
    m_BarCrud_brake = static_cast<float>(B) / 126.0f;
    if (A >= 0) {
        cp.thrust = static_cast<float>(std::min(A, 100)) * 2.7669597f;
    } else {
        const float d = -2.75f - std::max(cp.wheelSpeed, -18.2f);
        const float R = d > 0.0f ? (1.0f - d * 0.03125f) * -269.136f : -269.136f;
        cp.thrust = -R * static_cast<float>(A) * 0.0078125f;
    }
    const bool ai = (m_iHackFlags & HACK_AI) != 0;
    cp.brakePressure = static_cast<float>(ai ? packet.brake : B) * 2.1616874f;
    float target = static_cast<float>(packet.steerAngle) * -4.0f;
    if (IsASnowmobile() || ai) {
        cp.wheelAngle = target;
    } else {
        if (!IsNonPlayer() && !IsATukTuk() && !HasASideCar())
            target = target * fastExp(-cp.speed / player__steerDropoff) * player__steerStart / 45.0f;
        else
            target = target * fastExp(-cp.speed / __steerDropoff);
        const float limit = static_cast<float>(IsNonPlayer() ? steerSlewRate : player__steerSlewRate);
        cp.wheelAngle += std::clamp(target - cp.wheelAngle, -limit, limit);
    }
    if (!IsNonPlayer()) {
        if (packet.padData & 0x80)
            state |= CAR_HORN;
        else
            state &= ~CAR_HORN;
    }
    m_fAccelPressureForSound = std::max(std::abs(static_cast<int>(packet.acceleration)), static_cast<int>(packet.brake));
}

void Car::ComputeWheelspin(float acceleration)
{
    float base = 60.0f, fatness = 30.0f, speedScale = 100.0f, kill = 70.0f;
    if (m_iHackFlags & HACK_ICEARENA) {
        base = 0.0f;
        fatness = 50.0f;
        speedScale = 200.0f;
        kill = 200.0f;
    } else if (const TEVo* p = cp.pOverrides) {
        base = p->wsBase;
        fatness = p->wsFatness;
        speedScale = p->wsSpeed;
        kill = p->wsKillSpeed;
    }
    const float mph = cp.wheelSpeed * 2.2371364f;
    // Guards for preset values of zero, which the console's saturating unit absorbs.
    float killFactor;
    if (kill > 0.0f)
        killFactor = std::max(0.0f, 1.0f - std::fabs(cp.speed) / (kill * 0.447f));
    else
        killFactor = cp.speed == 0.0f ? 1.0f : 0.0f;
    float a = acceleration;
    if (!IsNonPlayer() && a > 0.0f) {
        const float t = a / 126.0f;
        a = (t - t * (1.0f - t) * 0.4f) * 126.0f;
    }
    float x;
    bool slopeDead = false;
    float slopeTerm = 0.0f;
    if (speedScale > 0.0f)
        slopeTerm = (100.0f - base) / speedScale * std::max(mph, 0.0f);
    else if (mph > 0.0f)
        slopeDead = true;
    const float numerator = a * 0.78125f - (base + slopeTerm);
    if (slopeDead)
        x = 0.0f;
    else if (fatness > 0.0f)
        x = std::clamp(numerator / fatness, 0.0f, 1.0f);
    else
        x = numerator > 0.0f ? 1.0f : 0.0f;
    // Finite inputs keep this within 0 to 101; a restored speed near the float's limit can make
    // x * 0 of an infinity, which spins no wheel.
    const float spin = x * killFactor * 100.9375f;
    cp.wheelspin = spin == spin ? static_cast<int>(spin) : 0;
}

float Car::GetGreenBarValue() const { return std::min(1.0f, std::max(0.0f, m_BarCrud_accel - 0.1f) * 1.1111112f); }

float Car::GetYellowBarValue() const
{
    return std::min(1.0f, std::max(0.0f, m_BarCrud_brake - 0.1f) * 1.1111112f + std::max(0.0f, -m_BarCrud_accel - 0.1f) * 1.1111112f);
}

void Car::EqualiseDrivenWheelRollRates()
{
    float sum = 0.0f;
    int n = 0;
    const int held = DrivenWheelsHeld();
    for (int i = 0; i < held; ++i) {
        const Wheel* w = drivenWheels[i];
        // A wheel that has come off keeps the compression it had; it no longer turns the driveshaft.
        if (w && !(w->state & PART_DETACHED) && w->susCompression > 0.0f) {
            sum += w->rollRate;
            ++n;
        }
    }
    if (n == 0) {
        cp.speedAsSeenByDriveshaft = cp.wheelSpeed;
        return;
    }
    const float mean = sum / static_cast<float>(n);
    // Reversing gives a negative mean, whose 0.8 lies above its 1.2.
    const float lo = std::min(0.8f * mean, 1.2f * mean), hi = std::max(0.8f * mean, 1.2f * mean);
    for (int i = 0; i < held; ++i)
        if (Wheel* w = drivenWheels[i]; w && w->state == 0)
            w->rollRate = std::clamp(w->rollRate, lo, hi);
    cp.speedAsSeenByDriveshaft = mean * cp.radiusOfDrivenWheels;
}

void Car::ApplyForceAtPoint(const MAv3& force, const MAv3& point)
{
    cp.twist += point.cross(force) * cp.momenthack;
    cp.impulse += force;
}

void Car::ApplyImpulseAtCOG(const MAv3& impulse)
{
    if (!body)
        return;
    MAv3 j = impulse;
    phObjectApplyImpulseAtCOG(body, &j, nullptr);
}

void Car::ApplyTwistAtCOG(const MAv3& twist)
{
    if (!body)
        return;
    MAv3 t = twist;
    phObjectApplyImpulseAtCOG(body, nullptr, &t);
}

void Car::NoseDown()
{
    if (!body)
        return;
    // The turn is about the car's own right axis at a rate growing with how far the nose points
    // up: the pitch inertia times that rate. (Built from the world's axes instead, the same twist
    // would lift the nose of a car heading the other way and yaw and roll it as well.)
    const MAm4& xf = *phObjectTransform(&body->head);
    const float s = std::max(0.0f, 0.882353f * xf[2][1]);
    const MAv3 right(xf[0][0], xf[0][1], xf[0][2]);
    ApplyTwistAtCOG(right * (phObjectMassTensor(body)->x() * s));
}

float Car::DragScaler() const
{
    if (IsNonPlayer())
        return 1.0f;
    int n = 0, m = 0;
    for (int i = 0; i < wheelCount; ++i) {
        // The motorcycle's front wheel has no drag of its own.
        if (!wheels[i] || (HasASideCar() && wheels[i]->wheel->transform[14] > 0.0f))
            continue;
        ++n;
        m += !(wheels[i]->state & PART_DETACHED);
    }
    if (m == 0)
        return 1.0f;
    const int type = CarMissionType();
    const bool byWheels = type == kMissionTypeCareer || type == kMissionTypeTrailer;
    return static_cast<float>(byWheels ? n : 4) / static_cast<float>(m);
}

void Car::AddTyreForces()
{
    if (!body)
        return;
    const MAm4 xf = *phObjectTransform(&body->head);
    MAv3 velocity = *phObjectVelocity(body);
    MAv3 angular = *phObjectAngularVelocity(body);
    const TEVo* preset = cp.pOverrides;
    if (preset && (m_iHackFlags & HACK_PRESET)) {
        ApplyPreset(preset);
        m_iHackFlags &= ~HACK_PRESET;
    }
    const bool odd = (CBase::GetGameFrame() & 1) != 0;
    if (odd) {
        MAv3 zero(0.0f, 0.0f, 0.0f);
        phObjectGravitySet(body, &zero);
        if (std::fabs(cp.wheelSpeed) <= 1.875f)
            cp.thrustPostBraking = cp.thrust;
        else
            cp.thrustPostBraking = cp.thrust - (cp.wheelSpeed > 0.0f ? 1.0f : -1.0f) * cp.brakePressure;
        cp.impulse = MAv3(0.0f, preset ? -preset->mass * 0.33332f : -419.983f, 0.0f);
        cp.speed = std::sqrt(velocity.dot(velocity));
        cp.twist = MAv3(0.0f, 0.0f, 0.0f);
        float f = cp.speed < 4.0f ? 0.90234375f - 0.140625f * cp.speed : 0.34765625f - 0.001953125f * cp.speed;
        frictionScale = std::min(f, 0.8056640625f) * 1260.0f;
        counterSteering = 0;
        frontFS = cp.thrustPostBraking > 0.0f ? 0.2f : cp.thrustPostBraking == 0.0f ? 0.229f : 0.355f;
        if (preset)
            frontFS = (frontFS - 0.2f) * preset->frictionShift + 0.2f;
        const bool handbrake = (state & CAR_HANDBRAKE) != 0;
        if (handbrake)
            cp.wheelspin = 0;
        if (cp.wheelSpeed > 0.0f && cp.autobrake > 0) {
            float k = 1.0f;
            if (preset) {
                const float w = static_cast<float>(cp.wheelspin) * 0.01f;
                k = preset->autobrakeSF * (1.0f - w) + w;
            }
            frontFS += static_cast<float>(cp.autobrake) * k * 0.0000356445f;
        }
        const bool ai = (m_iHackFlags & HACK_AI) != 0;
        allwheelslocked = cp.brakePressure * 0.00361407f > (ai ? 0.3f : 0.6f);
        if (m_iHackFlags & 0x40)
            allwheelslocked = 1;
        if (handbrake) {
            if (cp.thrustPostBraking >= 0.0f)
                cp.thrustPostBraking = 0.0f;
            frontFS += cp.wheelSpeed > 0.0f ? 0.16f : -0.092f;
            cp.wheelspin = 0;
        } else {
            frontFS += std::clamp(static_cast<float>(cp.wheelspin) * 0.01f, 0.0f, 1.0f) * 0.146f;
        }
        if (cp.wheelSpeed < 0.0f && cp.thrustPostBraking >= 0.0f && !handbrake)
            frontFS -= 0.098f;
        rearFS = 0.469f - frontFS;
        frontFS *= 1.09375f;
        if (allwheelslocked) {
            frontFS *= 1.1428571f;
            rearFS *= 1.25f;
        }
        frontFS = std::max(frontFS, 0.0f);
        rearFS = std::max(rearFS, 0.0f);
        if (allwheelslocked || handbrake) {
            if (HasASideCar()) {
                frontFS = 0.3f;
                rearFS = 0.4f;
            } else {
                rearFS = frontFS * 0.25f;
            }
        }
        if (HasASideCar()) {
            frontFS *= ffscale;
            rearFS *= rfscale;
        }
        if (preset) {
            const float e = fastExp(preset->frictionOffset);
            frontFS *= e;
            rearFS /= e;
        }
        frontFS = std::max(frontFS, 0.002f);
        rearFS = std::max(rearFS, 0.002f);
        cp.wheelSpeed = cp.thrustPostBraking > 0.0f ? 52.5f : cp.thrustPostBraking < 0.0f ? -37.5f : 0.0f;
        wheelOnGroundCount = 0;
        drivenWheelOnGroundCount = 0;
        m_fSpeedForSound = cp.speed;
        m_iKickMeState = std::min(m_iKickMeState + 1, 10);
    }
    cp.carSkidAmount = 0.0f;
    m_fDragScaler = DragScaler();
    MAm4 bodyXF = xf;
    for (int i = 0; i < wheelCount; ++i)
        if (wheels[i])
            wheels[i]->Update(*this, bodyXF, velocity, angular);
    for (int i = 0; i < nCosmeticsToUpdate; ++i)
        CosmeticsToUpdate[i]->Update(*this, bodyXF, velocity, angular);
    EqualiseDrivenWheelRollRates();
    if (!odd)
        return;
    if (m_iKickMeState == 1 && (m_iHackFlags & HACK_LEVEL7))
        NoseDown();
    const float steer = std::fabs(cp.wheelAngle);
    if (steer > 3.0f && counterSteering == 0) {
        // Limited before it becomes an integer: a snapshot's steering angle may be any float.
        const int g = static_cast<int>(std::min(steer, 270.0f));
        cp.autobrake = std::min(cp.autobrake + g * 4096 / 3510, g * 4096 / 270);
    } else {
        cp.autobrake = 0;
    }
    const MAv3 T = *phObjectMassTensor(body);
    const MAv3 fwd(xf[2][0], xf[2][1], xf[2][2]);
    const float k = wheelOnGroundCount >= 3 ? 0.03125f : 0.0f;
    cp.twist += MAv3(-k * T.y() * angular.x(), -k * T.y() * angular.y(), -k * T.y() * angular.z()) -
                fwd * (k * (T.x() - T.y()) * fwd.dot(angular));
    if (wheelOnGroundCount >= 1) {
        phObjectApplyImpulseAtCOG(body, &cp.impulse, &cp.twist);
    } else {
        MAv3 gravity(0.0f, -9.81f, 0.0f);
        phObjectGravitySet(body, &gravity);
    }
    if (HasASideCar() || IsASnowmobile())
        HappyLandings();
    MAv3* L = phObjectAngularMomentum(body);
    const float maxT = std::max({T.x(), T.y(), T.z()});
    const float len = std::sqrt(L->dot(*L));
    if (maxT > 0.0f && len / (12.0f * maxT) > 1.0f) {
        MAv3 capped = *L * (12.0f * maxT / len);
        phObjectAngularMomentumSet(body, &capped);
    }
}
