// Arbitrary bytes as a vehicle file: header, checks, relocation and part walk of the game's own
// loader, on the input itself and laid over the writer's canonical car. An accepted vehicle's
// tree is walked once more, as the car's set-up would.
#include "FuzzSupport.h"
#include "Actors/VehicleLoad.h"
#include "System/MemoryStream.h"
#include "van/VanWriter.h"

#include <cstring>

namespace {

int Walk(const VEHICLE_PART* p, int budget)
{
    while (p && budget > 0) {
        --budget;
        if (p->child)
            budget = Walk(p->child.get(), budget);
        p = p->sibling.get();
    }
    return budget;
}

void Load(const uint8_t* data, size_t size)
{
    CMemoryStream stream;
    if (!stream.Open(MEMSTREAM_DATA, static_cast<unsigned>(size)))
        return;
    std::memcpy(stream.GetRawBuffer(), data, size);
    int ver = 0;
    if (VEHICLE* v = vehicleLoadFromStream(&stream, &ver)) {
        // Every record is visited once at most: a walk longer than the records could be means a cycle.
        if (Walk(v->parts.get(), 1 << 20) <= 0)
            __builtin_trap();
        vehicleFree(v);
    }
}

const std::vector<uint8_t>& Template()
{
    static const std::vector<uint8_t> file = van::Write(van::CanonicalCar());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvfuzz::RawAndOverTemplate(data, size, Template(), Load);
}
