// The savers' test fixture: the card layer over a disc holding the save icons, a fresh career
// named "ALICE", the mission's trailer store emptied, and card helpers that replace
// a file on the card and let the device notice.
#pragma once

#include "memcard/CardFixture.h"

#include <cstring>

#include "Frontend/UserOptions.h"
#include "Game/Savers.h"
#include "Mission/Mission.h"
#include "System/MemoryStream.h"
#include "mc/IconFiles.h"
#include "saves/SaveFileWriter.h"
#include "career/StuntFixture.h"

namespace kvtest {

constexpr const char* kCareerFolder = "BESLES-12345CALICE";

// The clips of a run, put into the mission's trailer store as a stream of them is read: the store
// writes read clips back byte for byte.
struct TrailerDouble {
    static inline std::vector<uint8_t> stream;
    static void Give(std::vector<uint8_t> bytes) {
        stream = std::move(bytes);
        CMemoryStream mem;
        mem.Open(stream.data(), static_cast<unsigned>(stream.size()));
        if (stream.empty())
            CMission::GetInstance()->ClearTrailer();
        else
            CMission::GetInstance()->ReadTrailer(&mem);
    }
};

class Savers : public MemoryCardTest {
protected:
    void SetUp() override {
        MemoryCardTest::SetUp();
        WriteIcons(false);
        CMemCardSaver::ForgetCardSettings();
        LeaveStunt();
        TrailerDouble::Give({});
        Career = CCareer();
        std::strcpy(Career.PlayerName, "ALICE");
        g_careerSaver.careerInfo = MUEntry{};
        Select();
        g_IMemory->HasDeviceChanged(false);
    }
    // The disc's save icons: the career's and the options', and the arena's where asked.
    void WriteIcons(bool bArena) {
        std::vector<kvarchive::Entry> files = {
            {"MEDIA/CAREER.ICO", kvmc::MakeIcon("career.ico", 640)}, {"MEDIA/CONFIG.ICO", kvmc::MakeIcon("config.ico", 640)}};
        if (bArena) files.push_back({"MEDIA/ARENA.ICO", kvmc::MakeIcon("arena.ico", 640)});
        WriteArchive(files);
    }
    void TearDown() override {
        CMission::GetInstance()->ClearTrailer();
        LeaveStunt();
        MemoryCardTest::TearDown();
    }
    std::vector<uint8_t> CardBytes(const char* folder, const char* file) {
        auto f = FindFile(hw::mc::Contents(0), folder, file);
        return f ? f->data : std::vector<uint8_t>{};
    }
    void PutCardFile(const char* folder, const char* file, const std::vector<uint8_t>& bytes) {
        hw::mc::CardImage c = hw::mc::Contents(0);
        for (auto& d : c.folders)
            if (d.name == folder)
                for (auto& f : d.files)
                    if (f.name == file) {
                        f.data = bytes;
                        f.modified.Sec ^= 1;
                    }
        hw::mc::Insert(0, c);
        Noticed();
    }
    // Polls until the device has checked the card again, and takes the change as the front end's
    // card check would.
    void Noticed() {
        for (int i = 0; i < 40 && !g_IMemory->HasDeviceChanged(true); ++i) {
            g_IMemory->Poll();
            if (Mem().IsDeviceBusy()) g_IMemory->WaitForCompletion();
        }
        PollUntilListed();
        g_IMemory->HasDeviceChanged(false);
    }
};

// The replay the mission holds: its whole replay stream, which a replay file carries.
inline std::vector<uint8_t> MissionReplay() {
    IStream* pStream = CMission::GetInstance()->GetReplayStream();
    std::vector<uint8_t> out(pStream->GetLength());
    const unsigned position = pStream->GetPosition();
    pStream->MoveTo(0);
    pStream->Read(out.data(), static_cast<unsigned>(out.size()));
    pStream->MoveTo(position);
    return out;
}

// The mission's replay emptied and marked as level 0, mission 0, so a load shows what it put there.
inline void ForgetMissionReplay() {
    CMemoryStream empty;
    empty.Open(nullptr, 0);
    CMission::GetInstance()->LoadReplay(&empty, 0, 0);
}

} // namespace kvtest
