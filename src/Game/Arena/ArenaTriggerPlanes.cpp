/*
 * Detects when a movement segment passes a vertical gate and turns that into crowd reactions and
 * the car's ramp trigger. addTriggerToWorld claims a plane from the manager's fixed array and
 * fills it through set. testAll then hands the segment to each claimed plane, whose test runs its
 * action when testPlane accepts it. The manager must exist before gates are added, and planes keep
 * no memory of a passage, so the segments passed in alone decide when a gate fires.
 */
#include "Game/Arena/ArenaTriggerPlanes.h"

#include <cstdio>

#include "Game/Arena/ArenaCar.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/Arena/ArenaToyTables.h"
#include "Game/Arena/ArenaUtils.h"
#include "Mission/Base.h"
#include "hw/census.h"
#include "hw/trace.h"

CTriggerPlaneManager* g_pArenaTriggerPlanes = nullptr;

namespace {
constexpr float kRampSpeed = 30.0f, kSmallRampSpeed = 25.0f;

// Each gate a car passes, and whether the crowd heard of it: the log of a drive shows its stunts.
void LogGate(const char* pszGate, float speed, bool bCounted) {
    hw::trace::Report("CTriggerPlane: %s gate passed at %.1f mph%s at game frame %u\n", pszGate, static_cast<double>(speed),
                bCounted ? "" : ", too slow to count", static_cast<unsigned>(CBase::GetGameFrame()));
}
} // namespace

void CTriggerPlane::set(float xCentre, float zCentre, float radius, float orientY, float yLow, float yHigh,
                        SATDtriggerDirection direction, SATAtriggerAction action) {
    float x = 0.0f, z = 0.0f;
    saGetXandZfromOrientY(&x, &z, radius, orientY);
    // Negating x makes the normal follow the heading: orientY 0.25 with radius 5 gives x = 5 and z
    // about 0, hence a normal of about (-5, 0, 0).
    m_normal = MAv3(-x, 0.0f, z);
    m_normalMagSquared = x * x + z * z;
    m_xCentre = xCentre;
    m_zCentre = zCentre;
    m_yLow = yLow;
    m_yHigh = yHigh;
    m_triggerDirection = direction;
    m_triggerAction = action;
}

bool CTriggerPlane::testPlane(const MAv3* pA, const MAv3* pB) const {
    const MAv3& a = *pA;
    const MAv3& b = *pB;
    // The segment's midpoint, not its exact crossing point, is held against the height band and
    // the radius.
    const MAv3 mid = (a + b) * 0.5f;
    if (mid[1] < m_yLow || mid[1] > m_yHigh) return false;
    const float dx = mid[0] - m_xCentre, dz = mid[2] - m_zCentre;
    if (dx * dx + dz * dz > m_normalMagSquared) return false;
    const float sa = (a[0] - m_xCentre) * m_normal[0] + (a[2] - m_zCentre) * m_normal[2];
    const float sb = (b[0] - m_xCentre) * m_normal[0] + (b[2] - m_zCentre) * m_normal[2];
    // A step that ends exactly on the plane does not count, but the next one, starting there and
    // moving forward, does: a one-way crossing fires once.
    if (m_triggerDirection == SATDoneWay) return sa <= 0.0f && sb > 0.0f;
    return sa == 0.0f || (sa > 0.0f && sb <= 0.0f) || (sa < 0.0f && sb >= 0.0f);
}

void CTriggerPlane::test(const MAv3* pA, const MAv3* pB) const {
    if (!testPlane(pA, pB)) return;
    CArenaCar* pCar = saGetArenaPlayerCar();
    // Without a player car the speed reads 0 and the ramp actions are skipped, while the hoop
    // still fires.
    const float speed = pCar ? pCar->GetRealMilesPerHour() : 0.0f;
    switch (m_triggerAction) {
    case SATAramp:
        LogGate("ramp", speed, pCar && speed >= kRampSpeed);
        if (pCar && speed >= kRampSpeed) {
            if (g_pArenaSpectator) g_pArenaSpectator->TriggerRamp();
            pCar->rampTrigger();
        }
        break;
    case SATArampSmall:
        LogGate("small ramp", speed, pCar && speed >= kSmallRampSpeed);
        if (pCar && speed >= kSmallRampSpeed && g_pArenaSpectator) g_pArenaSpectator->TriggerSmallRamp();
        break;
    case SATAthroughHoop:
        LogGate("hoop", speed, true);
        // The hoop's ring stands clear of the car's path: its gate is the only touch it has.
        hw::census::Note("toy-ridden", static_cast<int>(SA_ETG_Hoop));
        if (g_pArenaSpectator) g_pArenaSpectator->TriggerHoop();
        break;
    }
}

CTriggerPlane* CTriggerPlaneManager::getNext() {
    if (m_numPlanes >= SA_MAX_TRIGGER_PLANES) return nullptr;
    return &m_aTriggerPlanes[m_numPlanes++];
}

void CTriggerPlaneManager::testAll(const MAv3* pA, const MAv3* pB) const {
    for (u32 i = 0; i < m_numPlanes; ++i) m_aTriggerPlanes[i].test(pA, pB);
}

bool addTriggerToWorld(MAv3 pos, float orientY, bool bReverse, float distance, float radius, float yLow, float yHigh,
                       SATDtriggerDirection direction, SATAtriggerAction action) {
    CTriggerPlane* pPlane = g_pArenaTriggerPlanes ? g_pArenaTriggerPlanes->getNext() : nullptr;
    if (!pPlane) return false;
    // The mirrored heading makes the offset run along the forward axis: orientY 0.25 gives o =
    // 0.75, so a distance of 10 moves the gate to about pos x - 10. bReverse changes only the
    // facing, not this offset.
    float o = 1.0f - orientY;
    if (o >= 1.0f) o -= 1.0f;
    float x = 0.0f, z = 0.0f;
    saGetXandZfromOrientY(&x, &z, distance, o);
    float heading = orientY;
    if (bReverse) {
        heading += 0.5f;
        if (heading >= 1.0f) heading -= 1.0f;
    }
    pPlane->set(pos[0] + x, pos[2] + z, radius, heading, yLow, yHigh, direction, action);
    return true;
}

void _saCreateArenaTriggerPlanes() { g_pArenaTriggerPlanes = new CTriggerPlaneManager; }
void _saDestroyArenaTriggerPlanes() {
    delete g_pArenaTriggerPlanes;
    g_pArenaTriggerPlanes = nullptr;
}
