// Panels under impact: the dent falls off with the distance from the panel's dent box, shrinks
// the impulse the later parts see, and a hard enough hit on a breakable panel tears it off.
#include "Actors/Panel.h"

#include <algorithm>
#include <cmath>

#include "Actors/Car.h"
#include "Actors/CarLog.h"
#include "Actors/VehicleLoad.h"
#include "Actors/VehiclePresets.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/LevelList.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "physics/model/mmModels.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

namespace {

constexpr int kCarPanelMaterial = 36;

bool BreaksEverything(const Car& car) { return car.carDamageFactor < 1.0f && car.IsADetachAllCar(); }

} // namespace

bool PartCrowdWatches(const Car& car) { return g_pArenaSpectator && &car == gs_pPlayerCar; }

OBobject* PartMakeLooseBody(const MAm4& W, PHcollisionModel* model, unsigned group, float mass, const float tensor[4])
{
    if (!g_pPhysicsEngine || !model)
        return nullptr;
    MAm4 rotation = W;
    // With the translation cleared the matrix serves the orthonormal test, the quaternion and the
    // turning of the spin into world axes further down.
    rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    MAq q = rotation.rotationIsOrthonormal(1e-5f) ? MAq(rotation) : MAq(MAm4::CreateIdentity());
    MAv3 at(W[3]);
    OBobject* body = nullptr;
    if (phObjectCreate(g_pPhysicsEngine, model, &at, &q, &body) != PH_succeeded)
        return nullptr;
    phObjectCollisionGroupSet(&body->head, group);
    phObjectSetLineCheck(&body->head, 9);
    // The loader has weighed the records it could; a record it had to leave (its words shared
    // with another record's) is weighed here, so that no body turns by no number.
    float m = mass, moments[4] = {tensor[0], tensor[1], tensor[2], 0.0f};
    vehicleWeighLoosePart(m, moments, model);
    phObjectMassSet(body, m);
    MAv3 t(moments[0], moments[1], moments[2]);
    phObjectMassTensorSet(body, &t);
    // Angular momentum is inertia times turning rate, so at 1 rad/s about each axis it equals the
    // tensor: moments (2, 3, 4) give (2, 3, 4) in the body's axes, then turned into the world's.
    MAv3 spin = MAv3(rotation * t);
    phObjectAngularMomentumSet(body, &spin);
    return body;
}

// The child is dented before this panel and the siblings after it, all on the same impulse, so
// each panel that takes a hit leaves less for those visited later. referenceImpulse is left as it
// came.
void Panel::Dent(Car& car, MAm4& parentXF, MAv3& point, MAv3& impulse, MAv3& referenceImpulse)
{
    if (child)
        child->Dent(car, panel2Car, point, impulse, referenceImpulse);
    PHcollisionModel* model = panel->collision.get();
    if (!(state & PART_DETACHED) && model) {
        float I = impulse.length();
        if (part->subType == PANEL_ENGINE) {
            // The engine works from the reference impulse, so panels visited earlier do not shield
            // it.
            I = 0.1f * referenceImpulse.length();
            if (gs_LevelList.IsArena())
                I *= ArenaDamageValues[ModelIndex(car.vid) % VEHICLE_COUNT].engineImpulse;
        }
        // A fragility of 0.1 leaves the impulse as it is and 0.2 halves it; -1, 0 or a missing
        // vehicle means no scaling. carDamageFactor divides in the same way, so 2 halves the
        // impulse.
        const float fragility = car.pVehicle ? car.pVehicle->fragility : -1.0f;
        if (fragility != -1.0f && fragility != 0.0f)
            I = I * 0.1f / fragility;
        if (car.carDamageFactor > 0.0f)
            I /= car.carDamageFactor;
        if (I >= DAMAGE_MIN_IMPULSE) {
            PHprimitive* box = phCMGetPrimitive(model, 0);
            MAm4 primitive;
            phCMPrimitiveGetTransform(box, &primitive);
            MAv3 e;
            phCMPrimitiveGetBox(box, &e);
            // Takes the dent box from the collision model's space through the panel's into the
            // car's, where point must also be given for the distance to mean anything.
            const MAm4 toCar = panel2Car * VehicleMatrix(panel->panelTransform).invertRotateTranslate() * primitive;
            const MAv3 centre(toCar[3]);
            const float d = (point - centre).length();
            const float s = d - 1.3f * e.length();
            // Full strength up to 1.3 times the length of e, nothing from more than 1 unit past
            // that, and a cubic falloff between. With I = 10000, d = 2 and a length of 1, s is 0.7
            // and D is 10000 / (1 + 1.6^3), about 1962.
            float D = s < 0.0f ? I : s > 1.0f ? 0.0f : I / (1.0f + std::pow(0.8f * d, 3.0f));
            const float volume = e.x() * e.y() * e.z();
            // A flat dent box has no volume to spread the dent over: it takes none.
            D = volume > 0.0f ? D / (7.0f * volume) : 0.0f;
            // The same hit dents about four times as much in an arena: I = 10000 at full strength
            // on a volume of 0.05 takes off 0.11 elsewhere and 0.48 there.
            D *= gs_LevelList.IsArena() ? 1.0f / 60000.0f : 1.0f / 250000.0f;
            D = std::min(D, 1.0f);
            damage = std::max(0.0f, damage - D);
            // The bulk of the box soaks up impulse whatever the distance was: a volume of 0.05
            // passes on 95 percent, a volume of 1 or more nothing.
            impulse *= std::max(0.0f, 1.0f - volume);
            if (car.IsATransitOpenDoor() && ver == 1 && part->subType == PANEL_DOOR) {
                damage = 0.0f;
                Detach(car, parentXF, 0);
            } else if (BreaksEverything(car) || (I >= DAMAGE_MIN_DETACH && damage <= 0.0f && (panel->flags & 0x2))) {
                damage = 0.0f;
                Detach(car, parentXF, 0);
            }
        }
    }
    if (sibling)
        sibling->Dent(car, parentXF, point, impulse, referenceImpulse);
}

// The recursive flag governs the siblings alone; the child is told to detach with 1 in either
// case, so whatever hangs from the panel goes with it. A panel already loose just passes the call
// along.
void Panel::Detach(Car& car, MAm4& parentXF, int recursive)
{
    if (state & PART_DETACHED) {
        if (recursive && sibling)
            sibling->Detach(car, parentXF, 1);
        return;
    }
    if (child)
        child->Detach(car, panel2Car, 1);
    // Without a collision model no body can be made, so the panel stays on although its children
    // and siblings have been told to come off.
    if (PHcollisionModel* model = panel->collision.get()) {
        phCMPrimitiveSetMaterial(phCMGetPrimitive(model, 0), kCarPanelMaterial);
        const MAm4 carWorld = car.body ? *phObjectTransform(&car.body->head) : MAm4::CreateIdentity();
        const MAm4 W = carWorld * panel2Car * VehicleMatrix(panel->panelTransform).invertRotateTranslate();
        body = PartMakeLooseBody(W, model, 0, panel->mass, panel->moments_of_inertia);
        if (!body)
            return; // the pool is full: the panel stays on, and so do its following siblings
        state |= PART_DETACHED;
        LogCarEvent(car, "a panel comes off");
        if (PartCrowdWatches(car))
            saArenaPanelOff(part ? part->subType : 0);
        const MAv3 o(panel->transform[12], panel->transform[13], panel->transform[14]);
        MAv3 v = car.pastCarData[0].vel + o.cross(car.pastCarData[0].angvel);
        phObjectVelocitySet(body, &v);
    }
    if (recursive && sibling)
        sibling->Detach(car, parentXF, 1);
}
