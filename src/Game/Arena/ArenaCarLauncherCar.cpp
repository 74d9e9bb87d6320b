/*
 * Holds a car still until fire() makes it a moving body again and pushes it off along its own
 * heading; the crowd is told, and later calls do nothing.
 */
#include "Game/Arena/ArenaCarLauncherCar.h"

#include <cstdio>

#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Mission/Base.h"
#include "physics/objects/phObject.h"
#include "hw/census.h"
#include "hw/trace.h"

IMPLEMENT_CREATECLASS(CArenaCarLauncherCar, "Car", 0)

namespace {

constexpr float kLaunchImpulse = 50000.0f;

} // namespace

CArenaCarLauncherCar::CArenaCarLauncherCar() = default;

CArenaCarLauncherCar::~CArenaCarLauncherCar() {
    // A car deleted without its toy group (the world torn down first) must not stay registered.
    if (g_pArenaObjects) g_pArenaObjects->forgetCarLauncherCar(this);
}

void CArenaCarLauncherCar::MakeStatic() {
    if (body) phObjectMakeStatic(body);
}

// At power 0.5 a unit forward axis gives an impulse of 25000.
MAv3 CArenaCarLauncherCar::LaunchImpulse(const MAv3& forward) const { return forward * (m_power * kLaunchImpulse); }

void CArenaCarLauncherCar::fire() {
    if (m_bFired) return;
    if (wheelOnGroundCount == 0) {
        hw::census::Note("launcher", "no-wheel-down");
        hw::trace::Report("CArenaCarLauncherCar: no wheel down at game frame %u: it stays armed\n",
                          static_cast<unsigned>(CBase::GetGameFrame()));
        return;
    }
    if (body) {
        // The body is made ballistic first, since a static one would not answer the impulse. Row 2
        // of its matrix is the forward axis.
        phObjectMakeBallistic(body);
        const MAm3& m = *phObjectToWorldMatrix(body);
        ApplyImpulseAtCOG(LaunchImpulse(MAv3(m[2][0], m[2][1], m[2][2])));
    }
    if (g_pArenaSpectator) g_pArenaSpectator->TriggerCarLauncher();
    // Set only here, so a launch refused above can be tried again on a later call.
    m_bFired = true;
    hw::trace::Report("CArenaCarLauncherCar: launched at game frame %u\n", static_cast<unsigned>(CBase::GetGameFrame()));
}
