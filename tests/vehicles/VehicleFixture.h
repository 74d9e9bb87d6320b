// Vehicle files made by the vehicle writer, loaded through the game's loader from a memory
// stream, with the heap's use measured around each load.
#pragma once

#include "Actors/VehicleLoad.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "van/VanWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kvtest {

inline VEHICLE* LoadVan(const std::vector<uint8_t>& bytes, int* pVer = nullptr)
{
    CMemoryStream stream;
    if (!stream.Open(MEMSTREAM_DATA, static_cast<unsigned>(bytes.size())))
        return nullptr;
    if (!bytes.empty())
        std::memcpy(stream.GetRawBuffer(), bytes.data(), bytes.size());
    int ver = -1;
    VEHICLE* v = vehicleLoadFromStream(&stream, &ver);
    if (pVer)
        *pVer = ver;
    return v;
}

// The wheels of a loaded vehicle in walk order.
inline std::vector<VEHICLE_PART*> Parts(VEHICLE* v)
{
    std::vector<VEHICLE_PART*> out, stack{v->parts.get()};
    while (!stack.empty()) {
        VEHICLE_PART* p = stack.back();
        stack.pop_back();
        out.push_back(p);
        if (p->sibling)
            stack.push_back(p->sibling.get());
        if (p->child)
            stack.push_back(p->child.get());
    }
    return out;
}

inline std::vector<VEHICLE_WHEEL*> Wheels(VEHICLE* v)
{
    std::vector<VEHICLE_WHEEL*> out;
    for (VEHICLE_PART* p : Parts(v))
        if (p->type == VPART_WHEEL)
            out.push_back(hw::ToHost<VEHICLE_WHEEL>(p->data));
    return out;
}

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { HeapInit(); }
};

} // namespace kvtest
