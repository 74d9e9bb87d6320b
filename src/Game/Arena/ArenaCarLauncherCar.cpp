#include "Game/Arena/ArenaCarLauncherCar.h"

#include "Game/Arena/ArenaSpectator.h"
#include "physics/objects/phObject.h"

IMPLEMENT_CREATECLASS(CArenaCarLauncherCar, "Car", 0)

namespace {

constexpr float kLaunchImpulse = 50000.0f;

// Only the car-launcher toy makes these cars; the first five made are the ones that fire.
CArenaCarLauncherCar* s_apLaunchers[kMaxArenaCarLaunchers] = {};

} // namespace

CArenaCarLauncherCar::CArenaCarLauncherCar() {
    for (CArenaCarLauncherCar*& p : s_apLaunchers)
        if (!p) {
            p = this;
            break;
        }
}

CArenaCarLauncherCar::~CArenaCarLauncherCar() {
    for (CArenaCarLauncherCar*& p : s_apLaunchers)
        if (p == this) p = nullptr;
}

void CArenaCarLauncherCar::MakeStatic() {
    if (body) phObjectMakeStatic(body);
}

MAv3 CArenaCarLauncherCar::LaunchImpulse(const MAv3& forward) const { return forward * (m_power * kLaunchImpulse); }

void CArenaCarLauncherCar::fire() {
    if (m_bFired || wheelOnGroundCount == 0) return;
    if (body) {
        phObjectMakeBallistic(body);
        const MAm3& m = *phObjectToWorldMatrix(body);
        ApplyImpulseAtCOG(LaunchImpulse(MAv3(m[2][0], m[2][1], m[2][2])));
    }
    if (g_pArenaSpectator) g_pArenaSpectator->TriggerCarLauncher();
    m_bFired = true;
}

CArenaCarLauncherCar* saGetArenaCarLauncher(int i) {
    return i >= 0 && i < kMaxArenaCarLaunchers ? s_apLaunchers[i] : nullptr;
}

void saFireArenaCarLaunchers() {
    for (CArenaCarLauncherCar* p : s_apLaunchers)
        if (p) p->fire();
}
