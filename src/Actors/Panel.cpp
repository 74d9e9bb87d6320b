/*
 * Carries a car's body panels through set-up, placing, drawing, saving and deletion. Initialise
 * has to run first: it stores panel2Car, which denting and detaching build on, and makes the
 * shadow volumes that Render passes on. The detached bit in state, together with body, decides
 * whether a panel follows the frame handed down the tree or the pose of its own physics body.
 * Damage set by the impact code comes back here as the weight given to the drawn model and as the
 * test for whether lamps still light.
 */
#include "Actors/Panel.h"

#include "Actors/Car.h"
#include "Actors/CarRender.h"
#include "Actors/CarShadow.h"
#include "Frontend/FrontendGlobals.h"
#include "Actors/Wheel.h"
#include "Renderer/Geometry.h"
#include "Renderer/Shadow.h"
#include "Mission/ObjectSnapshot.h"
#include "System/SerialiseFields.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Rotation about z by a radians, as a matrix applied before the panel's own transform.
MAm4 RotationZ(float a)
{
    MAm4 r = MAm4::CreateIdentity();
    const float c = std::cos(a), s = std::sin(a);
    // Rows 0 and 1 are where the x and y axes go: a quarter turn sends x to (0, 1, 0) and y to
    // (-1, 0, 0).
    r[0] = MAv4(c, s, 0, 0);
    r[1] = MAv4(-s, c, 0, 0);
    return r;
}

bool IsPanelType(s32 t) { return t == VPART_PANEL || t == VPART_PANEL24; }

} // namespace

Panel::Panel(VEHICLE_PART* record, Car* car)
{
    part = record;
    ver = car->ver;
    panel = hw::ToHost<VEHICLE_PANEL>(record->data);
    fDoorAngle = 0.0f;
}

Panel::~Panel() = default;

u32 Panel::LodCount() const
{
    const ConvertedGeometry* g = panel ? panel->model.get() : nullptr;
    return g ? g->numRendererModels : 0;
}

void Panel::Initialise(Car* car, const MAm4& parentXF)
{
    body = nullptr;
    // Damage counts down, from 1 for a whole panel to 0 for a fully dented one.
    damage = 1.0f;
    state = 0;
    panel2Car = parentXF * VehicleMatrix(panel->transform);
    ver = car->ver;
    // The car's count can only grow here, so after the walk it covers the panel with the most
    // levels.
    car->numCarLods = std::max(car->numCarLods, static_cast<int>(LodCount()));
    CreateShadowVolumePair(panel->shadow.get(), shadowVolumes);
    if (child)
        child->Initialise(car, panel2Car);
    if (sibling)
        sibling->Initialise(car, parentXF);
    if (part->subType == PANEL_ROOF)
        car->RegisterRoof(this);
    else if (part->subType == PANEL_DOOR)
        car->RegisterDoor(this);
}

void Panel::Update(Car& car, MAm4& parentXF, MAv3& a, MAv3& b)
{
    MAm4 frame = parentXF * VehicleMatrix(panel->transform);
    // Once the panel is loose its children hang from the body's pose, while its siblings still get
    // the parent's frame.
    if ((state & PART_DETACHED) && body)
        frame = *phObjectTransform(&body->head) * VehicleMatrix(panel->panelTransform);
    if (child)
        child->Update(car, frame, a, b);
    if (sibling)
        sibling->Update(car, parentXF, a, b);
}

void Panel::Render(Car& car, MAm4& parentXF, int lod)
{
    MAm4 local = VehicleMatrix(panel->transform);
    if (fDoorAngle != 0.0f)
        local = local * RotationZ(fDoorAngle);
    const s32 kind = part->subType;
    // 2048 units of wheelAngle make half a turn, so 512 turns the steering part by 45 degrees.
    if (kind == PANEL_STEER1 || kind == PANEL_STEER2)
        local = local * RotationZ(car.cp.wheelAngle * 3.14159265f / 2048.0f);
    MAm4 world = parentXF * local;
    const u32 count = LodCount();
    const ConvertedGeometry* g = panel->model.get();

    if (state & PART_DETACHED) {
        // A loose panel draws from its own body, its level of detail by its own depth.
        if (body && g && count > 0) {
            // Detach places the body at the panel's pose times the inverse of panelTransform.
            // Multiplying by panelTransform undoes that, so the panel is first drawn where it sat
            // on the car.
            const MAm4 loose = *phObjectTransform(&body->head) * VehicleMatrix(panel->panelTransform);
            const float* bs = panel->boundingSphere;
            const MAv3 centre = loose * MAv3(bs[0], bs[1], bs[2]);
            float z = 0.0f;
            bool clip = false;
            if (CarRender().IsSphereVisible(centre, bs[3], &z, &clip)) {
                // Depth 25 asks for level 1, depth 50 for level 2 and anything beyond 200 for
                // level 3, held to the last level there is: with two levels, depth 50 draws level
                // 1. The test for count > 0 above keeps count - 1 from wrapping.
                const u32 l = std::min<u32>(z > 200.0f ? 3 : z > 30.0f ? 2 : z > 18.0f ? 1 : 0, count - 1);
                const bool morph = (panel->flags & 0x1) != 0;
                CarRender().Queue({g->model[l].get(), loose, z, clip, morph, damage, -1});
                // A loose panel flies on its own: its shadow is rebuilt while its body moves.
                if (InGameShadowsEnabled() && z < kCarShadowRange)
                    RenderShadow(loose, panel->shadow.get(), shadowVolumes, shadowScale, shadowTranslate,
                                 ShadowBodyMoving(body) ? 2 : car.FramesToMakeShadowsFor);
            }
        }
    } else if (lod >= 0 && static_cast<u32>(lod) < count && g) {
        bool draw = true;
        int substance = -1;
        const bool morph = (panel->flags & 0x1) != 0;
        // Panels that morph, and those of cars with another ver, skip these tests and are drawn
        // regardless. Lamps and siren go dark once the parent panel's damage falls below 0.8; a
        // parent that is no panel counts as whole.
        if (!morph && ver == 1) {
            const Panel* parentPanel = parent && IsPanelType(parent->Type()) ? static_cast<const Panel*>(parent) : nullptr;
            const float parentDamage = parentPanel ? parentPanel->damage : 1.0f;
            if (kind == PANEL_BRAKELIGHT)
                draw = parentDamage >= 0.8f && car.cp.brakePressure > 0.0f;
            else if (kind == PANEL_REVERSINGLIGHT)
                draw = parentDamage >= 0.8f && car.cp.thrust < 0.0f;
            else if (kind == PANEL_SIREN)
                draw = parentDamage >= 0.8f && car.isSirenOn;
            else if (kind >= PANEL_WHEELCOVER_FIRST && kind <= PANEL_WHEELCOVER_LAST && parent && parent->Type() == VPART_WHEEL) {
                // The absolute value makes rolling backwards count the same. A cover appears from
                // rate 15, and rates of 30, 50 and 70 choose substance 0, 1 and 2; other parts
                // keep -1.
                const float rate = std::fabs(static_cast<const Wheel*>(parent)->rollRate);
                draw = rate >= 15.0f;
                substance = rate < 40.0f ? 0 : rate < 65.0f ? 1 : 2;
            }
        }
        if (draw)
            CarRender().Queue({g->model[lod].get(), world, car.instance.closestZ, car.instance.clip, morph, damage, substance});
        if (car.m_bProjectedShadow && InGameShadowsEnabled())
            RenderShadow(world, panel->shadow.get(), shadowVolumes, shadowScale, shadowTranslate, car.FramesToMakeShadowsFor);
    }
    // Children of an undamaged non-player car are left out from level 2 on, or when lod is
    // negative. Siblings are still visited, because they are not part of this panel's subtree.
    const bool skipChildren = (lod < 0 || lod >= 2) && car.damage <= 0.0f && car.IsNonPlayer();
    if (child && !skipChildren)
        child->Render(car, world, lod);
    if (sibling)
        sibling->Render(car, parentXF, lod);
}

// Neither child nor sibling is visited, so the caller has to go through the tree itself. Mass,
// inertia and collision model are handed over from the vehicle record; the order of the fields is
// the saved layout.
void Panel::OnSerialise(ISerialise& s)
{
    // 72 bytes, then the loose body (its present word, and the body when there is one).
    Serialise(s, state);
    Serialise(s, damage);
    Serialise(s, panel2Car);
    MAv3 inertia(panel->moments_of_inertia[0], panel->moments_of_inertia[1], panel->moments_of_inertia[2]);
    SerialisePhysicsObject2(s, &body, panel->mass, &inertia, panel->collision.get());
}

// Takes the child's subtree and the following siblings along with this panel. The links must be
// followed before the panel frees itself, and nothing may touch it afterwards.
void Panel::Delete()
{
    DeleteVolumesAndLinks(shadowVolumes, body);
    delete this;
}

void Panel::TraverseAndTransform(TransformCallback callback, Car* car, MAm4* parentXF, void* data)
{
    TraverseInFrame(callback, car, parentXF, *parentXF * VehicleMatrix(panel->transform), data);
}

// The result includes this panel's own transform, not just its parents': for a root R with child
// C, the child returns R * C. It gives the rest layout, without door angle, steering or a loose
// body's pose.
MAm4 Panel::GetParentXF()
{
    const MAm4 up = parent ? parent->GetParentXF() : MAm4::CreateIdentity();
    return up * VehicleMatrix(panel->transform);
}

// Walks the records with its own stack, as the tree of parts need not exist yet. Each step takes
// one record off and puts at most two on, and the depth tests keep the 64 places from being
// overrun.
int QueryPotentialPhysicsObjects(VEHICLE* vehicle)
{
    if (!vehicle || !vehicle->parts)
        return 0;
    int n = 0;
    VEHICLE_PART* stack[64];
    int depth = 0;
    stack[depth++] = vehicle->parts.get();
    while (depth > 0) {
        VEHICLE_PART* p = stack[--depth];
        if (p->type == VPART_PANEL) {
            const auto* r = hw::ToHost<VEHICLE_PANEL>(p->data);
            // The condition adds 1 or 0: a record needs both a collision model and the flag to
            // count.
            n += r->collision && (r->flags & 0x2);
        } else if (p->type == VPART_WHEEL) {
            const auto* r = hw::ToHost<VEHICLE_WHEEL>(p->data);
            n += r->collision && (r->flags & 0x2);
        }
        if (p->sibling && depth < 64)
            stack[depth++] = p->sibling.get();
        if (p->child && depth < 64)
            stack[depth++] = p->child.get();
    }
    return n;
}
