// The replay save menu's listing of a card folder whose file names are hostile: any bytes, any
// length, any number of files of each prefix. The arena folder (layouts "a-", arena replays "r-",
// training replays "t-") is put on the host card as the input names it, the savers list it into
// the menu's six slots in each mode, and every slot's text and the name proposals are read: no
// listing may write past the six slots or leave a name without its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "Game/InGameStates/SaveCareerReplayState.h"
#include "Game/MemCardSaver.h"
#include "System/Heap/Heap.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "archive/ArchiveWriter.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "mc/IconFiles.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "sce/sif.h"

namespace {

// The state's fields, with a guard after them that a listing must never reach.
struct Guarded {
    CSaveCareerReplayState state;
    unsigned char guard[64];
};

// A disc whose archive holds the arena's card icon, which the savers' card settings read.
std::filesystem::path s_discRoot;

void RemoveDisc() {
    std::error_code ec;
    std::filesystem::remove_all(s_discRoot, ec);
}

void Disc() {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kv_fuzz_savemenu_" + std::to_string(::getpid()));
    fs::create_directories(root);
    s_discRoot = root;
    std::atexit(&RemoveDisc);
    std::vector<uint8_t> image;
    std::string error;
    kvarchive::BuildArchive({{"MEDIA/ARENA.ICO", kvmc::MakeIcon("arena.ico", 640)}}, {}, image, error);
    kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error);
    hw::disc::SetRoot(root.string());
    hw::disc::SetOutputRoot((root / "out").string());
}

void CardLayer(const hw::mc::CardImage& card) {
    static bool ready = (HeapInit(), Disc(), true);
    (void)ready;
    hw::ResetClock();
    hw::SetRetryCap(0);
    hw::sif::Reset();
    hw::mc::Reset();
    hw::mc::Insert(0, card);
    CreateMemorySettings();
    CreateMemory();
    g_IMemorySettings->Initialise();
    g_IMemorySettings->SetProductCode("BESLES-12345");
    g_IMemory->Initialise();
    g_IMemory->SetDevice(0);
    g_IMemory->WaitForCompletion();
    g_IMemory->HasDeviceChanged(false);
}

void Release() {
    delete g_IMemory;
    delete g_IMemorySettings;
    g_IMemory = nullptr;
    g_IMemorySettings = nullptr;
    CRemoteHeap::release();
    hw::mc::Reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // Names separated by zero bytes; each given one of the three prefixes by its first byte's low
    // bits, or none.
    static const char* const kPrefixes[4] = {"a-", "r-", "t-", ""};
    std::vector<hw::mc::CardFile> files;
    for (size_t at = 0; at < size;) {
        size_t end = at;
        while (end < size && data[end]) ++end;
        std::string name(kPrefixes[data[at] & 3]);
        name.append(reinterpret_cast<const char*>(data + at), end - at);
        files.push_back(kvmc::File(name, (end - at) % 7));
        at = end + 1;
    }
    hw::mc::CardImage card = kvmc::Empty();
    card.folders.push_back(kvmc::Folder("BESLES-12345ARENA", files));
    CardLayer(card);
    CMemCardSaver::ForgetCardSettings();
    for (int mode : {1, 2, 3, 4, 5}) {
        static Guarded g;
        std::memset(g.guard, 0xA5, sizeof g.guard);
        g.state.m_modeOfOperation = static_cast<CSaveCareerReplayState::eModeOfOperation>(mode);
        g.state.GetMemCardData();
        for (unsigned char c : g.guard)
            if (c != 0xA5) std::abort();
        if (g.state.m_numFiles < 0 || g.state.m_numFiles > CSaveCareerReplayState::MAX_FILES) std::abort();
        for (int slot = 0; slot < CSaveCareerReplayState::MAX_FILES; ++slot) {
            g.state.m_selectionMode = CSaveCareerReplayState::SEL_SAVE;
            const char* pszName = g.state.GetReplaySaveName(slot);
            if (std::strlen(pszName) >= sizeof g.state.fileListing[0].filename) std::abort();
        }
    }
    Release();
    return 0;
}
