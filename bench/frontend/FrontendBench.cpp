// The main menu: one frame of the front-end state (the card poll, the pad word through the
// library, the library's drawing sent to the host graphics and rasterised there), on the main
// screen and on the career stunts grid, whose 29 buttons each ask every frame whether the career
// has opened their stunt and whether the disc holds its files.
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

#include "../BenchDisc.h"

namespace {

namespace fs = std::filesystem;

void Reset() {
    kvbench::ResetFiles();
    alphaShift = 0;
    fadeShift = 1;
    bPadRemoved = false;
    pLastUpload = nullptr;
    compressionBuffer = pCompressionBuffer = nullptr;
}

// The front-end state over the main-menu project, on a disc that holds the sample disc's two
// stunts, made and put on top for the benchmark's life.
class MenuState {
public:
    explicit MenuState(benchmark::State& state) {
        static std::atomic<int> n{0};
        const std::string name = "kv_bench_frontend_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        m_root = fs::temp_directory_path() / name;
        fs::create_directories(m_root);
        hw::disc::SetRoot(m_root.string());
        std::vector<kvarchive::Entry> entries;
        for (auto& [path, data] : kvfep::BuildProject(kvfep::MainMenuProject(), kvfep::kMainMenuName))
            entries.push_back({path, data});
        for (const char* file :
             {"LEVELS/LONDON.LVL", "STUNTS/LONDON/STUNT1.MPS", "LEVELS/LOUIS2.LVL", "STUNTS/LOUIS/STUNT6.MPS"})
            entries.push_back({file, std::vector<uint8_t>(2048, 0x5A)});
        std::vector<uint8_t> image;
        std::string error;
        kvarchive::BuildArchive(entries, {}, image, error);
        kvarchive::WriteFile(m_root / "KESTRAVA.IMG", image, error);
        Reset();
        std::memset(s_buffer, 0, sizeof s_buffer);
        m_pState = ::new (s_buffer) CFEViewerState;
        m_pState->m_dwID = CFEViewerState::STATE_ID;
        g_pCurrentState = m_pState;
        if (!m_pState->OnInitialise(nullptr, 0)) state.SkipWithError("the main menu did not start");
    }
    ~MenuState() {
        m_pState->OnFinish();
        m_pState->~CFEViewerState();
        g_pCurrentState = nullptr;
        g_bRemoveGameState = 0;
        Reset();
        fs::remove_all(m_root);
    }
    CFEViewerState* operator->() { return m_pState; }

private:
    alignas(16) static inline unsigned char s_buffer[sizeof(CFEViewerState)];
    fs::path m_root;
    CFEViewerState* m_pState = nullptr;
};

void BM_MainMenuFrame(benchmark::State& state) {
    MenuState fe(state);
    unsigned frame = 0;
    for (auto _ : state) {
        // A press now and then, so the highlight moves as a player's would.
        fe->UpdateWithInput(++frame % 25 == 0 ? 32u : 0u);
        fe->idleTimer = 0;
    }
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond);

void BM_CareerStuntsFrame(benchmark::State& state) {
    MenuState fe(state);
    char label[] = "CARE";
    fe->GetInterface()->SetScreen(label, false, true, false);
    for (auto _ : state) {
        fe->UpdateWithInput(0);
        fe->idleTimer = 0;
    }
}
BENCHMARK(BM_CareerStuntsFrame)->Unit(benchmark::kMillisecond);

// The grid's questions alone, as one frame asks them: every career stunt's lock state.
void BM_CareerStuntLockReplies(benchmark::State& state) {
    MenuState fe(state);
    const int counts[7] = {5, 3, 4, 3, 4, 5, 5};
    for (auto _ : state)
        for (int film = 0; film < 7; ++film)
            for (int stunt = 0; stunt < counts[film]; ++stunt)
                benchmark::DoNotOptimize(GetCareerStuntLockStatus(film, stunt, nullptr));
}
BENCHMARK(BM_CareerStuntLockReplies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
