// Vehicle files: loading and relocating a file of about 200 KB (the writer's "big" variant, a
// body with forty trim panels) from a memory stream, checks included. Time is per load.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Actors/VehicleLoad.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"
#include "van/VanWriter.h"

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

} // namespace

BENCHMARK_MAIN();
