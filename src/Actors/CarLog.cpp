#include "Actors/CarLog.h"

#include <cstdio>

#include "Actors/Car.h"
#include "Mission/Base.h"
#include "hw/trace.h"

void LogCarEvent(const Car& car, const char* pszWhat)
{
    hw::trace::Report("Car (vehicle %u): %s at game frame %u\n", static_cast<unsigned>(ModelIndex(car.vid)), pszWhat,
                static_cast<unsigned>(CBase::GetGameFrame()));
}
