// kvcheck van FILE: a vehicle file loaded by the game's own loader (header, checks, relocation,
// part walk) from a memory stream; one line for the vehicle, then one per part in walk order.
#include "Check.h"
#include "Loaders.h"

#include "Actors/VehicleLoad.h"
#include "System/MemoryStream.h"
#include "physics/model/mmModels.h"

#include <cstring>

namespace {

const char* Kind(s32 type)
{
    if (type == VPART_PANEL || type == VPART_PANEL24)
        return "panel";
    return type == VPART_WHEEL ? "wheel" : "cosmetic";
}

bool CheckVan(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report)
{
    kvcheck::GameReady(); // the process's one heap: other checks' blocks live on it
    CMemoryStream stream;
    if (bytes.empty() || !stream.Open(MEMSTREAM_DATA, static_cast<unsigned>(bytes.size())))
        return report.Fail("%zu bytes: empty or no room in main memory", bytes.size());
    std::memcpy(stream.GetRawBuffer(), bytes.data(), bytes.size());
    int ver = 0;
    VEHICLE* v = vehicleLoadFromStream(&stream, &ver);
    if (!v)
        return report.Fail("refused: %s", vehicleLastError());
    report.Record("vehicle: ver %d, %d parts, %d cosmetics, bounding radius %g, shadow %s", ver, v->numParts, v->numCosmetics,
                  static_cast<double>(v->boundingSphere[3]), v->shadow ? "yes" : "no");
    // Pre-order: the part, its children, then its siblings.
    const VEHICLE_PART* stack[512];
    int depth[512];
    int n = 0;
    stack[n] = v->parts.get();
    depth[n++] = 0;
    while (n > 0) {
        const VEHICLE_PART* p = stack[--n];
        const int d = depth[n];
        if (p->type == VPART_WHEEL) {
            const auto* w = hw::ToHost<VEHICLE_WHEEL>(p->data);
            report.Record("%*s%s: flags 0x%x at (%g, %g, %g), radius %g, travel %g..%g", 2 * d, "", Kind(p->type), w->flags,
                          static_cast<double>(w->transform[12]), static_cast<double>(w->transform[13]),
                          static_cast<double>(w->transform[14]),
                          static_cast<double>(phCMPrimitiveGetCylinderRadius(phCMGetPrimitive(w->collision.get(), 0))),
                          static_cast<double>(p->min), static_cast<double>(p->max));
        } else {
            report.Record("%*s%s %d: kind %d", 2 * d, "", Kind(p->type), p->type, p->subType);
        }
        if (p->sibling && n < 511) {
            stack[n] = p->sibling.get();
            depth[n++] = d;
        }
        if (p->child && n < 511) {
            stack[n] = p->child.get();
            depth[n++] = d + 1;
        }
    }
    vehicleFree(v);
    return true;
}

const kvcheck::Register kRegister({"van", "vehicle file (\"VAN*\" or \"GUNV\", version 5)", CheckVan});

} // namespace
