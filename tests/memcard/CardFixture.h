// Shared helpers of the memory-card tests: running one card request to its end, a fresh card layer
// (device, settings, heap client) over a test disc, and polling until the device has listed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "System/IOPHeap/RemoteHeap.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "files/DiscFixture.h"
#include "hw/clock.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "sce/libmc.h"
#include "sce/sif.h"

namespace kvtest {

constexpr const char* kSaveFolder = "BESLES-12345ZAREDE01";
// The options file "Config" has a folder of its own.
constexpr const char* kConfigFolder = "BESLES-12345KVCONFIG";

// Starts a request (which must be accepted) and polls it to its end; the result word, and the
// command number through cmd.
inline int RunMc(const std::function<int()>& start, int* cmd = nullptr) {
    int accepted = start();
    EXPECT_EQ(accepted, 0) << "request refused";
    if (accepted != 0) return accepted;
    int c = 0, r = 0;
    for (int polls = 0; polls < 100; ++polls) {
        int s = sceMcSync(sceMcSyncNoWait, &c, &r);
        if (s == sceMcExecFinish) {
            if (cmd) *cmd = c;
            return r;
        }
        EXPECT_EQ(s, sceMcExecRun);
    }
    ADD_FAILURE() << "request never finished";
    return 1;
}

// The console stand-ins as a test starts them: time 0, a formatted empty card in slot 1, an empty
// I/O-processor heap.
inline void ResetCardConsole() {
    hw::ResetClock();
    hw::SetRetryCap(400);
    hw::sif::Reset();
    hw::mc::Reset();
}

// The card layer the game makes at start-up, with the product code and suffix start-up sets, over
// a test disc.
class MemoryCardTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        ResetCardConsole();
        CreateMemorySettings();
        CreateMemory();
        ASSERT_TRUE(g_IMemorySettings->Initialise());
        ASSERT_TRUE(g_IMemorySettings->SetProductCode("BESLES-12345"));
        ASSERT_TRUE(g_IMemorySettings->SetDirectory("ZAREDE01"));
        ASSERT_TRUE(g_IMemory->Initialise());
    }
    void TearDown() override {
        // The objects live in the game heap, which the next test starts afresh.
        delete g_IMemory;
        delete g_IMemorySettings;
        CRemoteHeap::release();
        DiscTest::TearDown();
    }

    CMemory& Mem() { return *dynamic_cast<CMemory*>(g_IMemory); }
    CMemorySettings& Settings() { return *dynamic_cast<CMemorySettings*>(g_IMemorySettings); }

    // Selects slot 1 (port 0) or slot 2 and waits for the first check and listing.
    void Select(unsigned char device = 0) {
        ASSERT_TRUE(g_IMemory->SetDevice(device));
        g_IMemory->WaitForCompletion();
    }
    // Idle polls until the background check has listed the save folder again.
    void PollUntilListed() {
        for (int i = 0; i < 40 && !(Mem().mc_dirvalid && !Mem().bDirNeedsUpdate && !Mem().IsDeviceBusy()); ++i) {
            g_IMemory->Poll();
            if (Mem().IsDeviceBusy()) g_IMemory->WaitForCompletion();
        }
        ASSERT_TRUE(Mem().mc_dirvalid);
    }
    // Writes a whole file through the device.
    bool WriteFile(const char* name, std::vector<uint8_t> data) {
        if (!g_IMemory->Open(name, ACCESS_WRITE)) return false;
        g_IMemory->WaitForCompletion();
        if (!g_IMemory->GetResult()) return false;
        bool ok = g_IMemory->Write(data.data(), static_cast<unsigned>(data.size()));
        if (ok) {
            g_IMemory->WaitForCompletion();
            ok = g_IMemory->GetResult();
        }
        if (g_IMemory->Close()) g_IMemory->WaitForCompletion();
        return ok;
    }
    static const hw::mc::CardFolder* FindFolder(const hw::mc::CardImage& c, const std::string& name) {
        for (const auto& d : c.folders)
            if (d.name == name) return &d;
        return nullptr;
    }
    // A copy: the card images these come from are temporaries.
    static std::optional<hw::mc::CardFile> FindFile(const hw::mc::CardImage& c, const std::string& folder,
                                                    const std::string& name) {
        const hw::mc::CardFolder* d = FindFolder(c, folder);
        if (d)
            for (const auto& f : d->files)
                if (f.name == name) return f;
        return std::nullopt;
    }
};

} // namespace kvtest
