// Host time of the memory-card layer through the whole protocol: a 100 KB save written and read
// back by the device (in memory, and mirrored to a PC folder), and listing a card of 20 folders.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "System/Heap/Heap.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "hw/clock.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "sce/sif.h"

namespace {

// The card layer as start-up leaves it, on the given card.
class CardLayer {
public:
    // The simulated hardware is reset before the card goes in, and the card and its optional
    // folder are in place before the memory objects are created and initialised. The layer lives
    // in globals, so only one of these may exist at a time.
    explicit CardLayer(const hw::mc::CardImage& card, const std::string& folder = "") {
        // A function-local static, so the heap is set up once per process however many layers are
        // built.
        static bool heapReady = (HeapInit(), true);
        (void)heapReady;
        hw::ResetClock();
        hw::SetRetryCap(0);
        hw::sif::Reset();
        hw::mc::Reset();
        hw::mc::Insert(0, card);
        std::string error;
        if (!folder.empty()) hw::mc::AttachFolder(0, folder, error);
        CreateMemorySettings();
        CreateMemory();
        g_IMemorySettings->Initialise();
        g_IMemorySettings->SetProductCode("BESLES-12345");
        g_IMemorySettings->SetDirectory("ZAREDE01");
        g_IMemory->Initialise();
        g_IMemory->SetDevice(0);
        // Selecting the device finishes later; waiting here keeps that work out of the timed
        // loops.
        g_IMemory->WaitForCompletion();
    }
    ~CardLayer() {
        delete g_IMemory;
        delete g_IMemorySettings;
        CRemoteHeap::release();
        hw::mc::Reset();
    }
};

// Runs one whole open, transfer and close, waiting after each request before making the next. True
// needs both the request accepted and a good result once it has completed.
bool Transfer(const char* name, void* data, unsigned size, bool write) {
    if (!g_IMemory->Open(name, write ? ACCESS_WRITE : ACCESS_READ)) return false;
    g_IMemory->WaitForCompletion();
    bool ok = write ? g_IMemory->Write(data, size) : g_IMemory->Read(data, size);
    g_IMemory->WaitForCompletion();
    ok = ok && g_IMemory->GetResult();
    // Reached after a failed transfer too, so the file is not left open for the next call.
    g_IMemory->Close();
    g_IMemory->WaitForCompletion();
    return ok;
}

void BM_Save100KBAndReadBack(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path folder;
    // The process id keeps benchmark runs going on at the same time out of each other's folder.
    if (state.range(0)) folder = fs::temp_directory_path() / ("kv_bench_card_" + std::to_string(::getpid()));
    {
        // Scoped so that the layer is destroyed before the mirror folder is removed below.
        CardLayer layer(kvmc::Empty(), folder.string());
        std::vector<uint8_t> save(100 * 1024), back(100 * 1024);
        // 31 is odd, so the bytes run through all 256 values before repeating; entry 9 is 279 -
        // 256 = 23.
        for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(i * 31);
        for (auto _ : state) {
            bool ok = Transfer("Career", save.data(), 100 * 1024, true) &&
                      Transfer("Career", back.data(), 100 * 1024, false);
            // The comparison of the two buffers is inside the timed loop, so its cost is part of
            // the result.
            if (!ok || back != save) state.SkipWithError("the save did not come back");
        }
    }
    if (!folder.empty()) fs::remove_all(folder);
}
// 0: the card in memory; 1: mirrored to a PC folder.
BENCHMARK(BM_Save100KBAndReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ListTwentyFolders(benchmark::State& state) {
    hw::mc::CardImage card = kvmc::Empty();
    // Names run from BESLES-12345Career0 to BESLES-12345Career19, all starting with the prefix the
    // listing asks for.
    for (int i = 0; i < 20; ++i) card.folders.push_back(kvmc::Folder("BESLES-12345Career" + std::to_string(i)));
    CardLayer layer(card);
    MUDirectory dirs[20];
    for (auto _ : state) {
        // 20 is both the room in dirs and the count expected, so a shorter listing ends the
        // benchmark with an error.
        if (g_IMemory->GetDirectoryList("BESLES-12345", dirs, 20) != 20) state.SkipWithError("not 20 folders");
    }
}
BENCHMARK(BM_ListTwentyFolders)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
