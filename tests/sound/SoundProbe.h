// What the game asked of its sound, as the sound module received it: a test holds the driver for
// its length, the module notes every command of the frame packets, and Flush sends what the
// driver has queued. The front end's bank counts as loaded in the driver (the module has no data
// for it, so those voices stay silent) unless the test loads real banks.
//
// The driver opens its block files as it starts, and the console waits for ever for a disc: a
// test without one gets an empty disc for the probe's length.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "System/FileCache.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/IMG.h"
#include "System/ImgFormat.h"
#include "archive/ArchiveWriter.h"
#include "hw/disc.h"

#include "Sound/ee/Sound.h"
#include "SoundObj/SoundObj.h"
#include "hw/clock.h"
#include "hw/sound.h"
#include "sce/sif.h"

namespace kvtest {

class SoundProbe {
public:
    explicit SoundProbe(bool pretendFrontendBank = true) {
        std::string archive;
        if (!hw::disc::Find(IMG_ARCHIVE_DISC_NAME, archive)) MakeEmptyDisc();
        hw::sound::RecordCommands(true);
        hw::sound::ClearCommands();
        m_bHadRemoteHeap = CRemoteHeap::me != nullptr;
        m_pHold = new SoundHack;
        if (pretendFrontendBank) PretendLoaded(IDB_FRONTEND);
    }
    ~SoundProbe() {
        // Objects left on the update list live in the game heap, which the next test may start
        // afresh: they go now, and the driver with them.
        SoundObjBase::list_purge();
        delete m_pHold;
        for (int b : m_pretended)
            for (Sound::SampleData& s : Sound::smp[b]) s.time = -2;
        hw::sound::RecordCommands(false);
        // The bank loader's remote-heap client lives in the game heap too; one the test had
        // before stays for its owner.
        if (!m_bHadRemoteHeap) CRemoteHeap::release();
        if (m_emptyDisc.empty()) return;
        IMGShutdown();
        FlushFileCache();
        hw::disc::SetRoot(m_previousRoot);
        std::error_code ec;
        std::filesystem::remove_all(m_emptyDisc, ec);
    }
    SoundProbe(const SoundProbe&) = delete;
    SoundProbe& operator=(const SoundProbe&) = delete;

    // Marks every sample of a driver bank as a one-shot of the given play time (by default one
    // frame, so that every Flush frees the channels of what was played before it).
    void PretendLoaded(int bank, int time = 16) {
        for (Sound::SampleData& s : Sound::smp[bank]) s.time = time;
        m_pretended.push_back(bank);
    }
    // The driver's frame update (its packet goes out), and the module takes the packet.
    static void Flush() {
        SoundObjBase::snd()->update();
        while (hw::sif::PendingCalls() > 0) hw::Idle();
    }
    // Every command with this word the module carried out since the last Clear.
    static std::vector<hw::sound::Logged> Sent(uint32_t word) {
        std::vector<hw::sound::Logged> out;
        for (const hw::sound::Logged& c : hw::sound::Commands())
            if (c.word == word) out.push_back(c);
        return out;
    }
    // The samples of a bank started, in order.
    static std::vector<int> Played(int bank = IDB_FRONTEND) {
        std::vector<int> out;
        for (const hw::sound::Logged& c : Sent(hw::sound::kPlay))
            if (c.args[1] == bank) out.push_back(c.args[2]);
        return out;
    }
    // A bus's volume (0 .. 1) as the module holds it, once the queued commands are sent.
    static float BusVolume(int bus) {
        Flush();
        return static_cast<float>(hw::sound::BusVolume(bus)) / 4096.0f;
    }
    // Forgets what was sent, and what the driver has queued so far.
    static void Clear() {
        Flush();
        hw::sound::ClearCommands();
    }
    // Flush, then the samples of a bank started since the last Clear; clears.
    static std::vector<int> TakePlayed(int bank = IDB_FRONTEND) {
        Flush();
        std::vector<int> played = Played(bank);
        hw::sound::ClearCommands();
        return played;
    }

private:
    void MakeEmptyDisc() {
        m_previousRoot = hw::disc::Root();
        m_emptyDisc = std::filesystem::temp_directory_path() / ("kv_sound_disc_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_emptyDisc);
        std::vector<uint8_t> image;
        std::string error;
        kvarchive::BuildArchive({}, {}, image, error);
        kvarchive::WriteFile(m_emptyDisc / "KESTRAVA.IMG", image, error);
        hw::disc::SetRoot(m_emptyDisc.string());
        IMGShutdown();
    }

    SoundHack* m_pHold;
    bool m_bHadRemoteHeap = false;
    std::vector<int> m_pretended;
    std::filesystem::path m_emptyDisc;
    std::string m_previousRoot;
};

} // namespace kvtest
