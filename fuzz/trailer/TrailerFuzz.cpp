// Feeds arbitrary bytes, as each film's trailer file, to the trailer file's loader: what it
// accepts must lie inside the file. An accepted trailer goes on as the trailer state plays it, over
// the canonical trailer mission on a disc of the target's own (two cars, a volume, two nodes; clip
// 1 of the cars and the start node): the clip store's load, each stored clip prepared, its objects
// created and restored from their records, its input streams created, the picture handed over and
// a few frames run, then the world reset. Each input is also laid over a valid trailer file (the
// sample snapshot of clip 1, its first car's record a car's fixed part) and the file sealed
// again, which reaches the records behind the headers and the checksum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Actors/VehicleManager.h"
#include "Game/LevelList.h"
#include "Game/SaveFiles.h"
#include "Level/TerrainGrid.h"
#include "Loaders.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/Trailer.h"
#include "System/Heap/Heap.h"
#include "System/PhysicsSetup.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "grid/GridWriter.h"
#include "hw/disc.h"
#include "mps/MpsWriter.h"
#include "physics/interface/phEngine.h"
#include "saves/SaveFileWriter.h"
#include "snap/SnapWriter.h"
#include "van/VanWriter.h"

namespace {

CMission* Mission() { return CMission::GetInstance(); }

// The disc: the trailer mission and the canonical car; flat ground under the physics engine.
bool Scene() {
    kvcheck::GameReady();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kv_fuzz_trailer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    hw::disc::SetRoot(root.string());
    hw::disc::SetOutputRoot((root / "out").string());
    std::vector<uint8_t> image;
    std::string error;
    if (!kvarchive::BuildArchive({{"vehicles/000/Model001.van", van::Write(van::CanonicalCar())},
                                  {"stunts\\fuzz.mps", mps::Write(mps::TrailerFixture())}},
                                 kvarchive::WriteOptions{}, image, error) ||
        !kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error))
        __builtin_trap();
    garage.Initialise();
    gs_LevelList.SetLevel(0);
    const std::vector<uint8_t> bytes = kvgrid::FlatSquare(64.0f);
    char* grid = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    std::copy(bytes.begin(), bytes.end(), grid);
    TCworldGrid* resolved = nullptr;
    if (tcGridResolve(grid, &resolved) != 0) __builtin_trap();
    g_pSystem->m_GameWorld.m_pTerrainGrid = resolved;
    if (!Mission()->LoadMission("fuzz.mps")) __builtin_trap();
    for (int n = 0; n < 1000 && !Mission()->HasLoaded() && Mission()->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
    if (!Mission()->HasLoaded() || !Mission()->IsTrailer()) __builtin_trap();
    if (g_pSystem->CreatePhysicsEngine(325, 0, true) != 1) __builtin_trap();
    return true;
}

// Each stored clip as the trailer state plays it at a hand-over.
void PlayClips() {
    CTrailer& store = GetTrailerStore();
    std::vector<int> ids;
    for (int i = 0; i < CTrailer::MAX_SNAPSHOTS; ++i)
        if (store.GetSnapshot(i).IsValid()) ids.push_back(store.GetSnapshot(i).GetTrailerClipID());
    for (int id : ids) {
        if (!Mission()->PrepareTrailerClip(0, 0, id)) continue;
        CBase::ResetGameFrame();
        g_pSystem->InitializeWorld(0);
        Mission()->Begin();
        Mission()->ActivateTrailer(1);
        for (int f = 0; f < 3; ++f) {
            phEngineRun(g_pPhysicsEngine, 0.02f);
            Mission()->OnUpdate();
            CBase::IncreaseGameFrame();
        }
        Mission()->ActivateTrailer(0);
        g_pSystem->ResetWorld();
        phFlushDynamicObjects(g_pPhysicsEngine);
    }
    // The walks over every clip, also for keys the mission does not hold.
    for (int i = 0; i < CTrailer::MAX_SNAPSHOTS; ++i) {
        if (!store.GetSnapshot(i).IsValid()) continue;
        store.SelectSnapshot(i);
        store.SnapshotContainsObject(1, 1);
        for (uint32_t k1 : {1u, 2u, 9u}) {
            _tagINPUT_STREAM input{};
            if (IInputStream* p = store.CreateTrailerInput(input, 1, k1)) p->Release();
        }
    }
    Mission()->ClearTrailer();
}

void Load(int film, const std::vector<uint8_t>& buffer) {
    TrailerFileView view;
    const char* why = nullptr;
    if (TrailerFileParse(film, buffer.data(), buffer.size(), view, &why) != mcOK) {
        if (!why) std::abort();
        return;
    }
    if (!view.bEmpty && (view.uUsed < 8 || view.uUsed > buffer.size())) std::abort();
    if (view.bEmpty) return;
    // An exact-size copy of the stream, so that a read past its end is caught.
    std::vector<uint8_t> stream(view.pData, view.pData + (view.uUsed - TRAILER_HEADER_SIZE));
    CMemoryStream mem;
    mem.Open(stream.data(), static_cast<unsigned>(stream.size()));
    if (!Mission()->ReadTrailer(&mem)) return;
    PlayClips();
}

// The file's checksum made again over its used length as it stands, when the file holds it.
void Seal(std::vector<uint8_t>& file) {
    uint32_t used = 0;
    std::memcpy(&used, file.data(), 4);
    if (used >= TRAILER_HEADER_SIZE && used <= file.size())
        TrailerFileSeal(file.data(), static_cast<unsigned>(file.size()), used - TRAILER_HEADER_SIZE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Scene();
    (void)ready;
    // The template: the sample snapshot of clip 1 with a car's fixed part in the first car's record.
    static const std::vector<uint8_t> valid = [] {
        const kvsnap::SnapDesc d = kvsnap::SampleWithCar(kvsnap::CarCounts{});
        return kvsave::TrailerFile(0, kvsnap::Trailer({kvsnap::Snapshot(d.clipId, kvsnap::Body(d))}));
    }();
    if (size < 1 || size > (1u << 18)) return 0;
    // The first byte: the film (its remainder by 6) and how the rest is taken (its quotient): 0 the
    // file's head as it is, 1 a file of the input's own length, 2 the head sealed again, so that a
    // real file's bytes behind its checksum are reached.
    const int film = data[0] % 6, mode = data[0] / 6;
    // The rest of the fixed size is zeros. Each film's buffer is kept and only the head written is
    // cleared again: a whole file per input would cost more than the load.
    static std::vector<uint8_t> files[6];
    std::vector<uint8_t>& buffer = files[film];
    buffer.resize(GetTrailerSize(film));
    const size_t n = size - 1 < buffer.size() ? size - 1 : buffer.size();
    std::copy(data + 1, data + 1 + n, buffer.begin());
    if (mode == 1) {
        std::vector<uint8_t> own(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        Load(film, own);
    } else {
        if (mode == 2) Seal(buffer);
        Load(film, buffer);
    }
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n < 8 ? 8 : n), 0);
    // Over the template the file is always sealed again.
    static std::vector<uint8_t> over = valid;
    for (size_t i = 0; i < n && i < over.size(); ++i) over[i] ^= data[1 + i];
    Seal(over);
    Load(0, over);
    std::copy(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n < 8 ? 8 : std::min(n, valid.size())), over.begin());
    return 0;
}
