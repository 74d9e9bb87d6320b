#include "Actors/AnimCar.h"

#include "Actors/Wheel.h"
#include "Mission/ObjectApi.h"
#include "System/PhysicsSetup.h"
#include "System/SerialiseFields.h"
#include "System/SystemUtilities.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(CAnimCar, "Car", 0)

namespace {

// Keys closer in time than this would give velocities beyond any the physics can take.
constexpr float kMinKeyStep = 0.001f;
constexpr float kMaxCoordinate = 100000.0f;

bool Finite(const float* v, int n, float limit)
{
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(v[i]) <= limit))
            return false;
    return true;
}

MAv3 Position(const ANIMCAR_KEY& k) { return MAv3(k.position[0], k.position[1], k.position[2]); }

MAq Orientation(const ANIMCAR_KEY& k)
{
    return MAq(k.orientation[0], k.orientation[1], k.orientation[2], k.orientation[3]).getNormal();
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

} // namespace

int AnimCarCheckPath(const u8* pData, u64 uSize, const char** ppszWhy)
{
    const char* why = nullptr;
    float duration = 0.0f;
    s32 n = 0;
    if (!pData || uSize < kAnimCarHeadSize) {
        why = "an animated car's path is shorter than its 16-byte head";
    } else {
        std::memcpy(&duration, pData + 4, 4);
        std::memcpy(&n, pData + 8, 4);
        if (n < 2)
            why = "an animated car's path has fewer than two keys";
        else if (kAnimCarHeadSize + sizeof(ANIMCAR_KEY) * static_cast<u64>(n) > uSize)
            why = "an animated car's keys run past its data";
        else if (!(duration > 0.0f) || !std::isfinite(duration) || !(duration / static_cast<float>(n - 1) >= kMinKeyStep))
            why = "an animated car's path has no usable duration";
    }
    for (s32 i = 0; !why && i < n; ++i) {
        ANIMCAR_KEY k;
        std::memcpy(&k, pData + kAnimCarHeadSize + sizeof k * static_cast<u64>(i), sizeof k);
        const float q = k.orientation[0] * k.orientation[0] + k.orientation[1] * k.orientation[1] +
                        k.orientation[2] * k.orientation[2] + k.orientation[3] * k.orientation[3];
        if (!Finite(k.position, 3, kMaxCoordinate) || !Finite(k.orientation, 4, 2.0f) || !(q > 1e-6f) ||
            !Finite(k.compression, 4, kMaxCoordinate) || !Finite(&k.steering, 1, kMaxCoordinate))
            why = "an animated car's key is not a finite pose";
    }
    if (ppszWhy)
        *ppszWhy = why ? why : "";
    return why ? 0 : n;
}

ANIMCAR_KEY CAnimCar::Key(int i) const
{
    ANIMCAR_KEY k;
    std::memcpy(&k, AnimData + kAnimCarHeadSize + sizeof k * static_cast<unsigned>(i), sizeof k);
    return k;
}

void CAnimCar::Create(_tagCREATESTRUCT* pCreate)
{
    AnimData = nullptr;
    m_nKeys = 0;
    const u8* pData = pCreate ? static_cast<const u8*>(pCreate->pContext) : nullptr;
    if (pData) {
        const char* why = nullptr;
        m_nKeys = AnimCarCheckPath(pData, pCreate->uContext, &why);
        if (m_nKeys)
            AnimData = pData;
        else
            std::printf("CAnimCar: path refused: %s\n", why);
    }
    Car::Create(pCreate);
}

void CAnimCar::OnInitialUpdate()
{
    Car::OnInitialUpdate();
    cp.wheelspin = 0;
    StartTime = -1.0f;
    BehaveLikeACar = 0;
    m_fAccelPressureForSound = 0;
}

DWORD CAnimCar::MessageHandler(_tagMESSAGE* m)
{
    switch (m->dwMessageID) {
    case MSG_ANIMCAR_START:
        ::SendMessage(m_hThisObject, 386);
        StartTime = GetGameTime();
        break;
    case MSG_ANIMCAR_STOP:
        if (body) {
            MAv3 zero(0.0f, 0.0f, 0.0f);
            phObjectAngularMomentumSet(body, &zero);
            phObjectVelocitySet(body, &zero);
        }
        StartTime = -1.0f;
        break;
    case MSG_PRECOLLISION: {
        // The car's handling wakes a static car and calls BeforeCollision, which may turn this one
        // into an ordinary car; until then every contact is refused.
        const DWORD result = Car::MessageHandler(m);
        return BehaveLikeACar ? result : 0;
    }
    default: break;
    }
    return Car::MessageHandler(m);
}

void CAnimCar::BeforeCollision(COLLISIONINFO* ci)
{
    const Car* player = gs_pPlayerCar;
    if (ci && player && player->body && ci->pOtherObject == &player->body->head) {
        if (!BehaveLikeACar)
            hw::trace::Report("CAnimCar: touched by the player's car at game frame %u: an ordinary car from now on\n",
                        static_cast<unsigned>(CBase::GetGameFrame()));
        BehaveLikeACar = 1;
        // The springs carry on from the pose the path gave them, without a kick.
        for (int i = 0; i < wheelCount; ++i)
            if (wheels[i])
                wheels[i]->oldCompression = wheels[i]->susCompression;
    }
    if (BehaveLikeACar)
        Car::BeforeCollision(ci);
}

BOOL CAnimCar::OnSerialise(ISerialise& s)
{
    Car::OnSerialise(s);
    s32 behave = BehaveLikeACar;
    Serialise(s, behave);
    BehaveLikeACar = behave != 0;
    Serialise(s, StartTime);
    return 1;
}

void CAnimCar::PoseWheels(const ANIMCAR_KEY& a, const ANIMCAR_KEY& b, float f, float rollRate)
{
    for (int w = 0; w < wheelCount; ++w) {
        Wheel* wheel = wheels[w];
        if (!wheel)
            continue;
        wheel->rollRate = rollRate;
        wheel->susCompression = w < 4 ? a.compression[w] * (1.0f - f) + b.compression[w] * f : 0.0f;
    }
}

void CAnimCar::HoldAtLastKey()
{
    const ANIMCAR_KEY k = Key(m_nKeys - 1);
    MAv3 zero(0.0f, 0.0f, 0.0f);
    MAq q = Orientation(k);
    MAv3 at = Position(k);
    phObjectAngularMomentumSet(body, &zero);
    phObjectVelocitySet(body, &zero);
    phObjectOrientationSet(&body->head, &q);
    phObjectPositionSet(&body->head, &at);
    PoseWheels(k, k, 0.0f, 0.0f);
    m_fSpeedForSound = 0.0f;
    m_fAccelPressureForSound = 0;
    cp.wheelAngle = k.steering;
    // The game object stays with the body, as it does while the path plays.
    SetPosition(at);
    SetOrientation(phObjectTransform(&body->head));
}

void CAnimCar::Update()
{
    if (BehaveLikeACar) {
        Car::Update();
        return;
    }
    if (!IsPlaying() || !body)
        return;
    const float D = [this] {
        float d;
        std::memcpy(&d, AnimData + 4, 4);
        return d;
    }();
    const int n = m_nKeys;
    const float nm1 = static_cast<float>(n - 1);
    const float h = D / nm1;
    // A start time ahead of the clock (a restored snapshot) plays from the first key.
    const float t = std::max(GetGameTime() - StartTime, 0.0f);
    if (t >= D) {
        HoldAtLastKey();
        return;
    }
    const float u = t / D;
    // Rounding can bring u x (n - 1) to n - 1 just short of the end: the last pair holds.
    int i = static_cast<int>(u * nm1);
    i = i < 0 ? 0 : i > n - 2 ? n - 2 : i;
    const float f = Clamp((u - static_cast<float>(i) / nm1) * nm1, 0.0f, 1.0f);
    const ANIMCAR_KEY k0 = Key(i), k1 = Key(i + 1);

    const MAv3 d = Position(k1) - Position(k0);
    MAv3 v = d / h;
    const float speed = v.length();
    MAv3 position = Position(k0) + d * f;

    const MAq q0 = Orientation(k0);
    MAq q1 = Orientation(k1);
    MAq q;
    if (f < 1e-05f) {
        q = q0;
    } else if (f > 0.99999f) {
        q = q1;
    } else {
        float c = q0.dot(q1);
        if (c < 0.0f) {
            q1 = q1 * -1.0f;
            c = -c;
        }
        if (c < 0.95f) {
            const float theta = std::acos(Clamp(c, -1.0f, 1.0f));
            q = (q0 * std::sin((1.0f - f) * theta) + q1 * std::sin(f * theta)) * (1.0f / std::sin(theta));
        } else {
            q = (q0 * (1.0f - f) + q1 * f).getNormal();
        }
    }

    // The turn from key i to key i + 1, the short way round as the blend above takes it.
    MAq r = Orientation(k0).getConjugate() * Orientation(k1);
    if (r.getReal() < 0.0f)
        r = r * -1.0f;
    const float alpha = std::acos(Clamp(r.getReal(), -1.0f, 1.0f));
    const bool spins = std::fabs(alpha) > 0.001f;
    const MAv3 spin = spins ? r.getVector() / std::sin(alpha) * (2.0f * alpha / h) : MAv3(0.0f, 0.0f, 0.0f);
    // That turn is about an axis of key i's frame; the body spins about the world's.
    const MAm4 frame(Orientation(k0), MAv3(0.0f, 0.0f, 0.0f));
    const MAv3 omega = MAv3(frame[0]) * spin.x() + MAv3(frame[1]) * spin.y() + MAv3(frame[2]) * spin.z();

    // A car whose driven wheels have no size cannot roll them.
    const float radius = cp.radiusOfDrivenWheels;
    PoseWheels(k0, k1, f, radius != 0.0f ? speed / radius : 0.0f);
    m_fSpeedForSound = speed;
    m_fAccelPressureForSound = 100;
    cp.wheelAngle = k0.steering * (1.0f - f) + k1.steering * f;

    phObjectOrientationSet(&body->head, &q);
    phObjectPositionSet(&body->head, &position);
    // The inertia is taken at the new orientation, so that the spin is the path's whatever the
    // body's pose was before.
    MAv3 momentum = spins ? phObjectInverseMassMatrix(body)->getInverse() * omega : MAv3(0.0f, 0.0f, 0.0f);
    phObjectAngularMomentumSet(body, &momentum);
    phObjectVelocitySet(body, &v);
    SetPosition(position);
    SetOrientation(phObjectTransform(&body->head));

    if (CheckHorn())
        state |= CAR_HORN;
    else
        state &= ~CAR_HORN;
}
