// The car of a car-launcher toy: an ordinary car held static until the launchers are fired, then
// released and shot forward along its own heading with one impulse, once. The car-launcher toy
// registers it with the arena's objects, whose fireArenaCarLauncher fires every registered car.
#pragma once

#include "Actors/Car.h"

class CArenaCarLauncherCar : public Car {
    DECLARE_CREATECLASS(CArenaCarLauncherCar)

public:
    CArenaCarLauncherCar();
    ~CArenaCarLauncherCar() override;

    void MakeStatic();
    void setLaunchPower(float power) { m_power = power; }
    // Launches once, and only with a wheel on the ground (otherwise it stays armed).
    void fire();
    // The impulse of a launch along this forward axis.
    MAv3 LaunchImpulse(const MAv3& forward) const;

    bool m_bFired = false;
    float m_power = 1.0f;
};

