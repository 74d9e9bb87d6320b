// Host time of the career's saves through the whole card protocol on the host card: a new career
// on a blank card, an autosave (the career file and London's trailer, the largest) and a config
// save; and scoring one stunt.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "Game/LevelList.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/Savers.h"
#include "Mission/Mission.h"
#include "System/Heap/Heap.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "System/MemoryStream.h"
#include "archive/ArchiveWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/mc.h"
#include "mc/IconFiles.h"
#include "saves/SaveFileWriter.h"
#include "sce/sif.h"

namespace {

// A disc holding the save icons, so the savers' card settings read them as the game does.
void MakeDisc() {
    static bool made = [] {
        auto root = std::filesystem::temp_directory_path() / ("kv_bench_career_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        std::vector<uint8_t> image;
        std::string error;
        kvarchive::BuildArchive({{"MEDIA/CAREER.ICO", kvmc::MakeIcon("career.ico", 640)},
                                 {"MEDIA/CONFIG.ICO", kvmc::MakeIcon("config.ico", 640)}},
                                {}, image, error);
        kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error);
        hw::disc::SetRoot(root.string());
        hw::disc::SetOutputRoot((root / "out").string());
        return true;
    }();
    (void)made;
}

class CardLayer {
public:
    CardLayer() {
        static bool heapReady = (HeapInit(), true);
        (void)heapReady;
        MakeDisc();
        hw::ResetClock();
        hw::SetRetryCap(0);
        hw::sif::Reset();
        hw::mc::Reset();
        CreateMemorySettings();
        CreateMemory();
        g_IMemorySettings->Initialise();
        g_IMemorySettings->SetProductCode("BESLES-12345");
        g_IMemorySettings->SetDirectory("KVCONFIG");
        g_IMemory->Initialise();
        g_IMemory->SetDevice(0);
        g_IMemory->WaitForCompletion();
        // The card is new to the device: the front end's card check would take the change.
        for (int i = 0; i < 40 && !g_IMemory->HasDeviceChanged(true); ++i) {
            g_IMemory->Poll();
            g_IMemory->WaitForCompletion();
        }
        g_IMemory->HasDeviceChanged(false);
        CMemCardSaver::ForgetCardSettings();
    }
    ~CardLayer() {
        delete g_IMemory;
        delete g_IMemorySettings;
        g_IMemory = nullptr;
        g_IMemorySettings = nullptr;
        CRemoteHeap::release();
        hw::mc::Reset();
    }
};

void BM_Autosave(benchmark::State& state) {
    CardLayer card;
    std::strcpy(Career.PlayerName, "ALICE");
    // Six clips filling London's trailer file, given to the store again before each autosave
    // (writing the trailer empties the store).
    const std::vector<uint8_t> clips = kvsave::TrailerStream(6, 160000);
    if (g_careerSaver.CreateCareer("ALICE") != mcOK) state.SkipWithError("create failed");
    for (auto _ : state) {
        state.PauseTiming();
        CMemoryStream mem;
        mem.Open(const_cast<uint8_t*>(clips.data()), static_cast<unsigned>(clips.size()));
        CMission::GetInstance()->ReadTrailer(&mem);
        state.ResumeTiming();
        if (g_careerSaver.UpdateCareer("ALICE", LONDON_FILM) != mcOK) state.SkipWithError("update failed");
    }
    CMission::GetInstance()->ClearTrailer();
}
BENCHMARK(BM_Autosave)->Unit(benchmark::kMillisecond);

// A new career on a blank card: its folder, icons, the career file and the films' trailer files.
void BM_NewCareerOnBlankCard(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            CardLayer card;
            state.ResumeTiming();
            if (g_careerSaver.CreateCareer("ALICE") != mcOK) state.SkipWithError("create failed");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewCareerOnBlankCard)->Unit(benchmark::kMillisecond);

void BM_ConfigSave(benchmark::State& state) {
    CardLayer card;
    for (auto _ : state) {
        if (g_configSaver.OverwriteConfig() != mcOK) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_ConfigSave)->Unit(benchmark::kMillisecond);

void BM_ScoreOneStunt(benchmark::State& state) {
    // "lstunt 5" of "London", 12.5 s left.
    gs_LevelList.SetLevel(0);
    gs_LevelList.SetMission(4);
    CMission::GetInstance()->GetCountdown()->m_iTimeLimit = 625;
    for (int i = 0; i < 4; ++i) Career.CareerStunts[i] = StuntScoreNode{90, 10.0f, 0, 1};
    CScoringState scoring;
    for (auto _ : state) {
        scoring.OnInitialise(nullptr, 95);
        scoring.CareerStep();
        benchmark::DoNotOptimize(scoring.iTotalPay);
    }
    gs_LevelList.Rewind();
}
BENCHMARK(BM_ScoreOneStunt);

} // namespace

BENCHMARK_MAIN();
