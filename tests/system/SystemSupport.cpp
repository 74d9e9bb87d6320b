#include "SystemSupport.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "System/Director/GameState.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "archive/ArchiveWriter.h"
#include "blk/BlkWriter.h"
#include "cmat/CmatWriter.h"
#include "fep/FepWriter.h"
#include "fep/SampleMenus.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/mc.h"
#include "hw/trace.h"
#include "sce/fileio.h"
#include "sce/sif.h"
#include "tsc/TscWriter.h"

namespace fs = std::filesystem;

namespace kvtest {

namespace {
long g_ticksLeft = 0;

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Once per process: objects made by an earlier start-up still live in the heap.
void EnsureHeap() {
    static bool heapReady = [] {
        HeapInit();
        return true;
    }();
    (void)heapReady;
}

// The archive's directory and the file cache belong to the disc they were read from.
void ForgetDisc() {
    FlushFileCache();
    IMGShutdown();
}
} // namespace

TempDisc::TempDisc(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& archived,
                   const std::vector<std::string>& leftOut) {
    Make("BOOT2 = cdrom0:\\SLES_123.45;1\r\nVER = 1.00\r\nVMODE = PAL\r\n", BootFile::LooseAndArchived, true, archived,
         leftOut);
}

TempDisc::TempDisc(const std::string& systemCnf, BootFile where, bool withMaterials) {
    Make(systemCnf, where, withMaterials, {});
}

void TempDisc::Make(const std::string& systemCnf, BootFile where, bool withMaterials,
                    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& archived,
                    const std::vector<std::string>& leftOut) {
    std::random_device rd;
    m_path = fs::temp_directory_path() / ("kv_system_disc_" + std::to_string(rd()));
    fs::create_directories(m_path);
    std::vector<kvarchive::Entry> entries;
    if (where != BootFile::None) Write(m_path / "SYSTEM.CNF", systemCnf);
    if (where == BootFile::LooseAndArchived)
        entries.push_back({"SYSTEM.CNF", std::vector<uint8_t>(systemCnf.begin(), systemCnf.end())});
    entries.push_back({"MEDIA/README.TXT", {'d', 'i', 's', 'c'}});
    // What start-up loads besides the boot file: the ground materials (unless told otherwise) and
    // the three permanent texture sets (untextured here, as many materials as the game draws from
    // each), unless the test brings its own or leaves them out.
    auto brought = [&](const std::string& name) {
        return std::any_of(archived.begin(), archived.end(), [&](const auto& a) { return a.first == name; }) ||
               std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end();
    };
    if (withMaterials) entries.push_back({"MEDIA/CMAT.DAT", cmat::WriteCmat(cmat::DefaultMaterials())});
    for (auto [name, materials] : {std::pair{"MEDIA/TASKICON.TSC", 1u}, {"MEDIA/OVERLAYS.TSC", 16u},
                                   {"MEDIA/WINFLOOR.TSC", 1u}})
        if (!brought(name)) entries.push_back({name, tsc::UntexturedSet(materials)});
    // The permanent sound banks' block file, its 41 banks none stored: start-up loads nothing from
    // it, but a disc without the file is refused.
    if (!brought("AUDIO/STUNTS.BLK")) {
        kvblk::BlockDesc common;
        common.banks.resize(41);
        entries.push_back({"AUDIO/STUNTS.BLK", kvblk::WriteBlock(common)});
    }
    // The card check's screens, which the first tick loads; a disc without them is refused.
    if (!brought("FRONTEND\\CARD\\CARD.FEP"))
        for (auto& [name, bytes] : kvfep::BuildProject(kvfep::CardProject(), "FRONTEND\\CARD\\CARD.FEP"))
            entries.push_back({name, bytes});
    for (const auto& [name, bytes] : archived) entries.push_back({name, bytes});
    std::vector<uint8_t> image;
    std::string error;
    if (!kvarchive::BuildArchive(entries, {}, image, error) ||
        !kvarchive::WriteFile(m_path / "KESTRAVA.IMG", image, error))
        throw std::runtime_error("TempDisc: " + error);
    Write(m_path / "IOPRP243.IMG", "image");
    for (const char* m : {"SIO2MAN.IRX", "MCMAN.IRX", "MCSERV.IRX", "PADMAN.IRX", "LIBSD.IRX", "IOPHEAP.IRX",
                          "SOUNDM.IRX", "XAVSTRM.IRX"})
        Write(m_path / "MODULES" / m, m);
    hw::disc::SetRoot(m_path.string());
    EnsureHeap();
    ForgetDisc();
}

TempDisc::~TempDisc() {
    ForgetDisc();
    hw::disc::SetRoot("");
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void UnwindStates() {
    gs_dwPendingGameState = 0;
    while (g_pCurrentState) g_pSystem->RemoveGameState();
    gs_dwPendingGameState = 0;
    g_bRemoveGameState = 0;
}

void ResetConsole() {
    EnsureHeap();
    hw::ResetClock();
    hw::SetRetryCap(50);
    hw::sif::Reset();
    hw::fileio::Reset();
    hw::mc::Reset();
    UnwindStates();
    CSystem::xav_video_enabled = false;
    CSystem::xav_vstate_changed = false;
    g_pSystem->m_bGameActive = 0;
    hw::trace::Enable(true);
    hw::trace::Clear();
}

void StopAfterTicks(long n) {
    g_ticksLeft = n;
    CSystem::SetTickHook([](CSystem* pSystem) {
        hw::trace::Record("tick");
        if (--g_ticksLeft <= 0) pSystem->Exit(ERR_OK);
    });
}

void ClearTickHook() { CSystem::SetTickHook(nullptr); }

std::vector<std::string> TakeTrace(const std::vector<std::string>& drop) {
    std::vector<std::string> t = hw::trace::Take();
    std::erase_if(t, [&](const std::string& e) { return std::find(drop.begin(), drop.end(), e) != drop.end(); });
    return t;
}

} // namespace kvtest
