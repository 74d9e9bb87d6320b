/*
 * Writes a car's rare events to the trace log, one line each, with the vehicle's model index and
 * the game frame. LogLoosePartsAtRest walks the part tree and passes the body of each detached
 * wheel or panel to ReportAtRest, which words the line and sends it through LogCarEvent. A flag
 * stored on the part itself limits it to one report, so the walk can be repeated.
 */
#include "Actors/CarLog.h"

#include <cstdio>

#include "Actors/Car.h"
#include "Actors/Panel.h"
#include "Actors/Wheel.h"
#include "physics/objects/dynamics/dyDynamics.h"
#include "physics/objects/phObject.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "hw/trace.h"

void LogCarEvent(const Car& car, const char* pszWhat)
{
    hw::trace::Report("Car (vehicle %u): %s at game frame %u\n", static_cast<unsigned>(ModelIndex(car.vid)), pszWhat,
                static_cast<unsigned>(CBase::GetGameFrame()));
}

namespace {

// Reports the loose body once it sleeps, or, still moving, when the stunt is over (the game stops
// then), with its speed.
void ReportAtRest(const Car& car, OBobject* body, bool& bReported, const char* pszWhat)
{
    // bReported refers to the part's own flag; a part without a body leaves it unset and can still
    // report on a later call.
    if (bReported || !body)
        return;
    const bool bAsleep = phObjectMotionType(body) == DY_SLEEPING;
    const CMission* m = CMission::GetInstance();
    // A sleeping body reports at once, while a moving one waits until either mission test says the
    // stunt is ending.
    if (!bAsleep && !m->IsStuntOver() && !m->IsLastUpdateOfStunt())
        return;
    bReported = true;
    const MAv3 at = *phObjectPosition(&body->head);
    char text[128];
    if (bAsleep)
        std::snprintf(text, sizeof text, "a loose %s rests at (%.3f, %.3f, %.3f)", pszWhat, static_cast<double>(at.x()),
                      static_cast<double>(at.y()), static_cast<double>(at.z()));
    else
        std::snprintf(text, sizeof text, "a loose %s lies at (%.3f, %.3f, %.3f) moving at %.2f m/s as the stunt ends",
                      pszWhat, static_cast<double>(at.x()), static_cast<double>(at.y()), static_cast<double>(at.z()),
                      static_cast<double>(phObjectVelocity(body)->length()));
    LogCarEvent(car, text);
}

} // namespace

void LogLoosePartsAtRest(Car& car)
{
    Part* root = car.GetParts();
    if (!root)
        return;
    // The callback captures nothing, so the car travels through the data pointer and is cast back
    // inside.
    root->Traverse(
        [](Part* p, char* data) {
            const Car& owner = *reinterpret_cast<const Car*>(data);
            if (p->Type() == VPART_WHEEL) {
                auto* w = static_cast<Wheel*>(p);
                if (w->state & PART_DETACHED)
                    ReportAtRest(owner, w->body, w->m_bRestReported, "wheel");
            } else if (p->Type() == VPART_PANEL || p->Type() == VPART_PANEL24) {
                auto* panel = static_cast<Panel*>(p);
                if (panel->state & PART_DETACHED)
                    ReportAtRest(owner, panel->body, panel->m_bRestReported, "panel");
            }
        },
        reinterpret_cast<char*>(&car));
}
