// The front-end state over the sample disc's main-menu project: the project written by the
// project writer into a test disc, the card layer with a card in slot 1, the state made as the
// stack makes it and put on top, frames driven with menu input words, the stand-ins' calls
// recorded and the menu sounds seen as the sound module receives them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Frontend/FEMemCardData.h"
#include "Frontend/FEStateLinks.h"
#include "Frontend/FEViewerState.h"
#include "Frontend/UserOptions.h"
#include "Game/Career.h"
#include "Game/LevelList.h"
#include "Game/SaveGameFiles.h"
#include "System/Director/GameState.h"
#include "System/Input.h"
#include "System/SystemUtilities.h"
#include "felib/Source/IFrontend.h"
#include "felib/System/renderer/RLE.h"
#include "felib/System/renderer/Render.h"
#include "fep/SampleMenus.h"
#include "hw/memory.h"
#include "hw/trace.h"
#include "xavstr/ee/XAVStr.h"
#include "mc/IconFiles.h"
#include "blk/BlkWriter.h"
#include "memcard/CardFixture.h"
#include "sound/SoundProbe.h"

namespace fetest {

// The front end's sounds started since the last Clear (the frame's packet is sent first).
struct Sounds {
    static std::vector<int> Played() {
        kvtest::SoundProbe::Flush();
        return kvtest::SoundProbe::Played(IDB_FRONTEND);
    }
    static void Clear() { kvtest::SoundProbe::Clear(); }
};

class FrontendState : public kvtest::MemoryCardTest {
protected:
    void SetUp() override {
        MemoryCardTest::SetUp();
        ResetLibrary();
        g_bRemoveGameState = 0;
        gs_dwPendingGameState = 0;
        exitReason = 0;
        filmoLevel = lastFilmoLevel = 0;
        bResetDefaultOptions = 0;
        gs_bGameLocked = 1;
        gs_bRecordReplay = 1;
        felink::Get() = {};
        felink::ForgetCareer();
        gs_iCheatUnlocks = 0;
        Career = CCareer();
        SaveGameFiles = CSaveGameFiles();
        SetCheat(false);
        std::snprintf(defaultPlayerName, sizeof defaultPlayerName, "ULO");
        hw::trace::Enable(true);
        hw::trace::Clear();
        gs_pXAVStr = new XAVStr(2, 3);
        WriteDisc();
        // After the disc: the driver opens its block files as it starts.
        m_pSound = std::make_unique<kvtest::SoundProbe>();
    }
    void TearDown() override {
        if (m_pState) Finish();
        m_pSound.reset();
        delete gs_pXAVStr;
        gs_pXAVStr = nullptr;
        hw::trace::Enable(false);
        sysutilseam::Get() = {};
        felink::Get() = {};
        gs_iCheatUnlocks = 0;
        g_bRemoveGameState = 0;
        gs_dwPendingGameState = 0;
        ResetLibrary();
        MemoryCardTest::TearDown();
    }
    static void ResetLibrary() {
        feSentLogReset();
        alphaShift = 0;
        fadeShift = 1;
        bPadRemoved = false;
        pLastUpload = nullptr;
        compressionBuffer = pCompressionBuffer = nullptr;
        felibScreenXOffset = felibScreenYOffset = 0;
    }
    // The common sound block with the menu music's two banks (a tone for each voice).
    static std::vector<uint8_t> MusicBlock() {
        kvblk::BlockDesc block;
        block.banks.resize(22);
        for (int b : {20, 21}) {
            kvblk::BankDesc bank;
            kvblk::SampleDesc voice;
            voice.pcm = kvblk::Tone(b == 20 ? 220.0 : 330.0, 0.5, 22050);
            voice.loop = true;
            bank.samples.push_back(voice);
            block.banks[static_cast<size_t>(b)] = bank;
        }
        return kvblk::WriteBlock(block);
    }
    // The main menu's project, the menu music's banks and the card's icon, and these game files
    // (their contents do not matter to the menus).
    void WriteDisc(const std::vector<std::string>& gameFiles = {}) {
        kvfep::Files files = kvfep::BuildProject(kvfep::MainMenuProject(), kvfep::kMainMenuName);
        std::vector<kvarchive::Entry> entries;
        for (auto& [path, data] : files) entries.push_back({path, data});
        for (const std::string& f : gameFiles) entries.push_back({f, std::vector<uint8_t>(64, 0x5A)});
        entries.push_back({"MEDIA/CONFIG.ICO", kvmc::MakeIcon("config.ico", 640)});
        entries.push_back({"AUDIO/STUNTS.BLK", MusicBlock()});
        WriteArchive(entries);
    }
    // The card in slot 1 (a formatted empty one by default), then the state on top of the stack.
    void Start(const hw::mc::CardImage& card = {}) {
        if (card.state == hw::mc::CardState::None) hw::mc::Remove(0);
        else hw::mc::Insert(0, card);
        Select(0);
        // The card check before the menus has seen the card: the change is consumed.
        g_IMemory->HasDeviceChanged(false);
        std::memset(m_acState, 0, sizeof m_acState);
        m_pState = ::new (m_acState) CFEViewerState;
        m_pState->m_dwID = CFEViewerState::STATE_ID;
        m_pPrevious = g_pCurrentState;
        g_pCurrentState = m_pState;
        ASSERT_EQ(m_pState->OnInitialise(nullptr, 0), 1u);
    }
    DWORD Finish() {
        DWORD result = m_pState->OnFinish();
        m_pState->~CFEViewerState();
        m_pState = nullptr;
        g_pCurrentState = m_pPrevious;
        return result;
    }
    void Frame(unsigned pad = 0) { m_pState->UpdateWithInput(pad); }
    void Frames(int n, unsigned pad = 0) {
        for (int i = 0; i < n; ++i) Frame(pad);
    }
    std::string Label() {
        const char* label = m_pState->GetInterface()->GetScreenLabel();
        return label ? std::string(label, strnlen(label, 4)) : "";
    }
    // The screen shown once the library has taken the latest request.
    std::string Shown() {
        m_pState->GetInterface()->HandleUserInput(0);
        return Label();
    }
    bool Removed() const { return g_bRemoveGameState != 0; }
    static void Send(unsigned short id) { FE_MessageHandler(131, id, nullptr); }
    static std::u16string TextReply(unsigned short id) {
        alignas(8) unsigned short buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
        FE_MessageHandler(128, id, buffer);
        if (buffer[0] != 0xFFFE) return u"<no text>";
        uint32_t address;
        std::memcpy(&address, reinterpret_cast<unsigned char*>(buffer) + 4, 4);
        const auto* s = hw::ToHost<const char16_t>(address);
        return s ? std::u16string(s) : u"<bad address>";
    }
    static std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
    static bool Traced(const std::vector<std::string>& trace, const std::string& entry) {
        for (const auto& t : trace)
            if (t == entry) return true;
        return false;
    }

    alignas(16) unsigned char m_acState[sizeof(CFEViewerState)];
    CFEViewerState* m_pState = nullptr;
    CGameState* m_pPrevious = nullptr;
    std::unique_ptr<kvtest::SoundProbe> m_pSound;
};

} // namespace fetest
