// The car's answers to its engine sound: the driven wheels' state by driven-wheel index, each
// false or zero for a wheel the car does not have (or has lost).
#include "Actors/Car.h"
#include "Actors/VehiclePresets.h"
#include "Actors/Wheel.h"

namespace {

const Wheel* Driven(const Car& car, int i) {
    if (i < 0 || i >= car.DrivenWheelsHeld()) return nullptr;
    const Wheel* w = car.drivenWheels[i];
    return w && !(w->state & PART_DETACHED) ? w : nullptr;
}

} // namespace

int Car::query_soundbank_offset() const { return cp.pOverrides ? static_cast<int>(cp.pOverrides->soundBank) : -1; }

float Car::query_wheels_angular_speed() const {
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < DrivenWheelsHeld(); ++i)
        if (const Wheel* w = Driven(*this, i)) {
            sum += w->QueryRollRate();
            ++n;
        }
    return n ? sum / static_cast<float>(n) : 0.0f;
}

float Car::query_wheel_skid_amount(int i) const {
    const Wheel* w = Driven(*this, i);
    return w ? std::fabs(w->QuerySkidAmount()) : 0.0f;
}

int Car::query_wheel_on_surface(int i) const {
    const Wheel* w = Driven(*this, i);
    return w ? w->GetGroundMaterial() : -1;
}

bool Car::is_wheel_on_ground(int i) const {
    const Wheel* w = Driven(*this, i);
    return w && w->IsTouchingGround();
}

bool Car::is_wheel_locked(int i) const {
    const Wheel* w = Driven(*this, i);
    return w && w->IsLocked();
}
