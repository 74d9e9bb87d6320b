// The arena editor's menu callback with any messages and items, the editor's frames between them,
// and at times another state on top of it (as the card menus are): each input is a run of 4-byte
// steps {message, item low, item high, flags}. The editor lives over an arena of crate toys on a
// disc of the target's own (its mission and the editor's project). No step may crash, write a
// reply past the 64 bytes the library gives it, or, with another state on top, ask for a state
// change or remove a toy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "ArenaEditorRig.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaEditState.h"
#include "Game/Arena/ArenaObjects.h"
#include "Mission/Mission.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "System/System.h"
#include "archive/ArchiveWriter.h"
#include "fep/ArenaProjects.h"
#include "fep/FepWriter.h"
#include "fep/SampleMenus.h"
#include "hw/disc.h"
#include "mps/MpsWriter.h"
#include "prop/PropWriter.h"

namespace {

std::filesystem::path s_root;
void RemoveDisc() {
    std::error_code ec;
    std::filesystem::remove_all(s_root, ec);
}

_tagJOYPADSCAN s_pad{};
void ReadFuzzPad(_tagJOYPADSCAN* pScan) { *pScan = s_pad; }

struct COther : CGameState {};

CArenaEditState* Scene() {
    HeapInit();
    s_root = std::filesystem::temp_directory_path() / ("kv_fuzz_arenaeditor_" + std::to_string(::getpid()));
    std::filesystem::create_directories(s_root);
    std::atexit(&RemoveDisc);
    hw::disc::SetRoot(s_root.string());
    hw::disc::SetOutputRoot((s_root / "out").string());
    mps::Mission m = mps::Drive();
    kvprop::TableDesc desc;
    desc.props = {kvprop::Crate()};
    std::string error;
    if (!kvprop::WritePropTable(desc, m.props, error)) __builtin_trap();
    std::vector<kvarchive::Entry> entries = {{"stunts\\fuzz.mps", mps::Write(m)}};
    for (auto& [name, bytes] : kvfep::BuildProject(kvfep::ArenaEditorProject(), kvfep::kTrainingCarName))
        entries.push_back({name, bytes});
    std::vector<uint8_t> image;
    if (!kvarchive::BuildArchive(entries, kvarchive::WriteOptions{}, image, error) ||
        !kvarchive::WriteFile(s_root / "KESTRAVA.IMG", image, error))
        __builtin_trap();
    CMission* pMission = CMission::GetInstance();
    if (!pMission->LoadMission("fuzz.mps")) __builtin_trap();
    for (int n = 0; n < 1000 && !pMission->HasLoaded() && pMission->IsValid(); ++n) g_pSystem->UpdateASyncOperation();
    if (!pMission->HasLoaded()) __builtin_trap();
    kvrig::UnlockEveryArenaToy();
    CArenaEditState* editor = kvrig::StartArenaEditor(ReadFuzzPad);
    if (!editor) __builtin_trap();
    return editor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CArenaEditState* const editor = Scene();
    if (size > 4096) return 0;
    // Each input starts from an empty arena on "MAIN", the show over.
    cleanArena();
    if (CArenaPropCursorActor* p = saGetArenaCursorActor()) p->setCursorTypeCursor();
    editor->SetFlowStatus(SA_EASF_menu_topLevel);
    editor->m_SA_EIM_infoMessage = SA_EIM_EMPTY;
    static COther other;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        const unsigned short message = static_cast<unsigned short>(126 + data[at] % 8);
        const unsigned short item = static_cast<unsigned short>(data[at + 1] | data[at + 2] << 8);
        const uint8_t flags = data[at + 3];
        const bool bOther = flags & 1;
        const unsigned groups = g_pArenaObjects->GetGroupCount();
        unsigned short reply[48];
        std::memset(reply, 0xA5, sizeof reply);
        CGameState* const top = g_pCurrentState;
        if (bOther) g_pCurrentState = &other;
        ArenaMessageHandler(message, item % 2 ? static_cast<unsigned short>(item % 140) : item,
                            (flags & 2) ? nullptr : reply);
        g_pCurrentState = top;
        // The library's reply buffer is 64 bytes: nothing past it.
        for (size_t i = 32; i < 48; ++i)
            if (reply[i] != 0xA5A5) std::abort();
        if (bOther && (gs_dwPendingGameState || g_bRemoveGameState || g_pArenaObjects->GetGroupCount() < groups))
            std::abort();
        if (flags & 4) {
            s_pad = {};
            s_pad.fAnalogueLeftX = (flags & 8) ? 1.0f : 0.0f;
            _tagJOYPADSCAN scan{};
            scan.iCross = (flags & 16) ? 255 : 0;
            scan.iTriangle = (flags & 32) ? 255 : 0;
            editor->UpdateWith(flags >> 6, &scan);
        }
        // A state change asked for is not made (by a command, or by the menu's own buttons in the
        // frame): the editor stays on top for the next step.
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
    }
    return 0;
}
