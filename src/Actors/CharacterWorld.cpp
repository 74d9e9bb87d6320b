/*
 * Answers what characters ask of their surroundings through a table of three functions: a line
 * cast, the two cars to watch and a body's speed. CharacterWorld gives callers one shared,
 * writable table that starts with the defaults, so replacing an entry redirects all later calls
 * made through it. The defaults query the physics engine and the game objects afresh on each call.
 */
#include "Actors/CharacterWorld.h"

#include "Actors/Car.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {

// Enough samples of the terrain that a 12.8 m probe does not step over a kerb.
constexpr int kTerrainSteps = 16;
constexpr DWORD kMsgQueryBody = 186;

SCharacterLineHit CastWorldLine(OBobject* pExclude, const MAv3& start, const MAv3& direction, float length) {
    SCharacterLineHit hit{0, length, MAv3(0.0f, 0.0f, 0.0f), -1, nullptr};
    if (!g_pPhysicsEngine) return hit;
    PHLineCollisionParameters params{pExclude, start, direction, length, OB_LINECHECK_DEFAULT};
    PHLineCollisionResult result{};
    if (phLineCollision(g_pPhysicsEngine, &params, &result, kTerrainSteps) != PH_succeeded) return hit;
    hit.bHit = 1;
    hit.fDistance = result.intercept;
    hit.vectNormal = result.normal;
    hit.iMaterial = result.material;
    hit.pBody = result.hitObj;
    return hit;
}

void ReadCarAt(HOBJECT hCar, SCharacterCar& out) {
    // Clearing the record first means an absent car leaves bPresent 0 and no values from an
    // earlier read.
    out = SCharacterCar{0, MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.0f), nullptr};
    if (!hCar || !GetObjectRecord(hCar)) return;
    out.bPresent = 1;
    out.vectPosition = GetObjectPosition(hCar);
    // A car keeps its body itself and hands it out on request (message 186).
    out.pBody = GetPhysicsObject(hCar);
    if (!out.pBody) out.pBody = reinterpret_cast<OBobject*>(SendMessage(hCar, kMsgQueryBody));
    if (out.pBody) {
        // With a body, position and velocity both come from it; without one, the object's position
        // stands and the velocity stays zero.
        out.vectPosition = *phObjectPosition(&out.pBody->head);
        out.vectVelocity = *phObjectVelocity(out.pBody);
    }
}

void ReadGameCars(SCharacterCar& player, SCharacterCar& chase) {
    ReadCarAt(gs_pPlayerCar ? gs_pPlayerCar->GetThisObject() : nullptr, player);
    ReadCarAt(CMission::GetInstance()->GetChaseCar(), chase);
}

float BodySpeed(OBobject* pBody) { return pBody ? phObjectVelocity(pBody)->length() : 0.0f; }

} // namespace

SCharacterWorld CharacterDefaultWorld() { return {&CastWorldLine, &ReadGameCars, &BodySpeed}; }

SCharacterWorld& CharacterWorld() {
    // CharacterDefaultWorld returns a fresh copy, which can be assigned here to undo a
    // replacement.
    static SCharacterWorld s_world = CharacterDefaultWorld();
    return s_world;
}
