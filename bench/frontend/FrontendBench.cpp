// The main menu: one frame of the front-end state (the card poll, the pad word through the
// library, the library's drawing sent to the host graphics and rasterised there).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <new>
#include <unistd.h>

#include "Frontend/FEViewerState.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "archive/ArchiveWriter.h"
#include "fep/SampleMenus.h"
#include "felib/Source/IFrontend.h"
#include "felib/System/renderer/RLE.h"
#include "felib/System/renderer/Render.h"
#include "hw/disc.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"

namespace {

namespace fs = std::filesystem;

void Reset() {
    FEClose(FE_FILE_HANDLE);
    FlushFileCache();
    IMGShutdown();
    hw::fileio::Reset();
    hw::cdvd::Reset();
    HeapInit();
    alphaShift = 0;
    fadeShift = 1;
    bPadRemoved = false;
    pLastUpload = nullptr;
    compressionBuffer = pCompressionBuffer = nullptr;
}

void BM_MainMenuFrame(benchmark::State& state) {
    static std::atomic<int> n{0};
    const fs::path root = fs::temp_directory_path() / ("kv_bench_frontend_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(root);
    hw::disc::SetRoot(root.string());
    std::vector<kvarchive::Entry> entries;
    for (auto& [path, data] : kvfep::BuildProject(kvfep::MainMenuProject(), kvfep::kMainMenuName)) entries.push_back({path, data});
    std::vector<uint8_t> image;
    std::string error;
    kvarchive::BuildArchive(entries, {}, image, error);
    kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error);
    Reset();

    alignas(16) static unsigned char buffer[sizeof(CFEViewerState)];
    std::memset(buffer, 0, sizeof buffer);
    auto* fe = ::new (buffer) CFEViewerState;
    fe->m_dwID = CFEViewerState::STATE_ID;
    g_pCurrentState = fe;
    if (!fe->OnInitialise(nullptr, 0)) state.SkipWithError("the main menu did not start");
    unsigned frame = 0;
    for (auto _ : state) {
        // A press now and then, so the highlight moves as a player's would.
        fe->UpdateWithInput(++frame % 25 == 0 ? 32u : 0u);
        fe->idleTimer = 0;
    }
    fe->OnFinish();
    fe->~CFEViewerState();
    g_pCurrentState = nullptr;
    g_bRemoveGameState = 0;
    Reset();
    fs::remove_all(root);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
