// Vehicle files: loading and relocating a file of about 200 KB (the writer's "big" variant, a
// body with forty trim panels) from a memory stream, checks included. Time is per load.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "Actors/Car.h"
#include "Actors/VehicleLoad.h"
#include "Mission/Base.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/IMG.h"
#include "hw/disc.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"
#include "hw/memory.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "van/VanWriter.h"

#include "../BenchDisc.h"

namespace {


void BM_LoadVehicle(benchmark::State& state)
{
    HeapInit();
    const std::vector<uint8_t> file = van::Write(van::Variant("big"));
    CMemoryStream stream;
    if (!stream.Open(MEMSTREAM_DATA, static_cast<unsigned>(file.size()))) {
        state.SkipWithError("no room for the file");
        return;
    }
    std::memcpy(stream.GetRawBuffer(), file.data(), file.size());
    for (auto _ : state) {
        stream.MoveTo(0);
        int ver = 0;
        VEHICLE* v = vehicleLoadFromStream(&stream, &ver);
        if (!v) {
            state.SkipWithError(vehicleLastError());
            return;
        }
        benchmark::DoNotOptimize(v);
        vehicleFree(v);
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadVehicle)->Unit(benchmark::kMicrosecond);

// Car::Update on an odd game frame: a four-wheeled car awake on flat ground in a physics world,
// input read and turned into control, the tyre pass's car half. Time is per call.
void BM_CarUpdateOddFrame(benchmark::State& state)
{
    kvbench::BenchDisc disc("car", {{"vehicles/000/Model001.van", van::Write(van::CanonicalCar())}});
    if (!disc.Ok()) {
        state.SkipWithError(disc.Error().c_str());
        return;
    }
    garage.Initialise();
    if (g_pSystem->CreatePhysicsEngine(16, 1, false) != 1) {
        state.SkipWithError("no physics engine");
        return;
    }
    VEHICLE_INIT_POS start{MAv3(0, 1, 0), MAq(MAm4::CreateIdentity()), nullptr};
    HOBJECT h = CreateVehicle(0, start, 0);
    if (!h) {
        state.SkipWithError("no car");
        return;
    }
    SendMessage(h, 386);
    CBase::ResetGameFrame();
    CBase::IncreaseGameFrame(); // frame 1: odd
    for (auto _ : state)
        SendMessage(h, MSG_UPDATE);
    g_pSystem->DeleteObject(h);
    g_pSystem->DestroyPhysicsEngine();
    garage.Initialise();
    CBase::ResetGameFrame();
}
BENCHMARK(BM_CarUpdateOddFrame)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
