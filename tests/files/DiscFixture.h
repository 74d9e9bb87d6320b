// A disc folder made for one test: an archive written by the archive tool from entries given in
// code, the output folder beside it, and the file layer, heap and drive reset around it.
#pragma once

#include "archive/ArchiveWriter.h"
#include "Sound/ee/BankLoader.h"
#include "Sound/ee/SoundAdmin.h"
#include "SoundObj/SoundObj.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "System/IOPHeap/RemoteHeap.h"
#include "System/System.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kvtest {

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// n bytes whose value is a function of their position, so any misplaced byte shows.
inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed + i / 251);
    return v;
}

class DiscTest : public ::testing::Test {
protected:
    DiscTest() : m_uHeapReports(HeapReports()) {}
    // The heap only prints what it refuses (a block freed twice, or into a heap started over since
    // it was handed out): the test that made it do so fails, once every fixture above this one has
    // torn down and every member has gone.
    ~DiscTest() override {
        EXPECT_EQ(HeapReports(), m_uHeapReports) << "the game heap refused a free or a link: its report is in the output";
    }

    void SetUp() override {
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("kv_files_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        hw::disc::SetRoot(root.string());
        hw::disc::SetOutputRoot((root / "out").string());
        ResetFileLayer();
    }

    void TearDown() override {
        ResetFileLayer();
        std::filesystem::remove_all(root);
    }

    static void ResetFileLayer() {
        ReleaseHeapSingletons();
        FEClose(FE_FILE_HANDLE);
        FlushFileCache();
        IMGShutdown();
        hw::fileio::Reset();
        hw::cdvd::Reset();
        hw::SetRetryCap(50);
        HeapInit();
        RestartHandlesIfFree();
    }

    // The game keeps some of its objects on the game heap behind statics that outlive a test: the
    // sound one-shots that delete themselves only when a frame's sound tick sees them end, the
    // sound administrator, the bank loader a mission's load takes for its cars' sound files, and
    // the I/O processor's heap client they bind. They go, as the game lets them go, before the
    // heap starts over: left, the next test in the same process would take them up again inside
    // its fresh heap (or through a binding to an I/O processor since reset).
    static void ReleaseHeapSingletons() {
        SoundObjBase::list_delete_self_deletes();
        SoundAdmin::release();
        CSoundLoader::release();
        CRemoteHeap::release();
    }

    // The handle table hands out the most recently released slot first, and a broadcast (the
    // initial update among others) visits slots in order: what an earlier test made and deleted
    // would decide the order in which this one's objects hear it. With nothing alive the table
    // starts over, as it is when the program starts.
    static void RestartHandlesIfFree() {
        if (!g_pSystem) return;
        CHandleManager& handles = g_pSystem->m_Handles;
        for (int i = 0; i < handles.GetNumHandles(); ++i)
            if (handles.GetHandle(i)->pClass) return;
        handles.Initialize();
    }

    // Writes KESTRAVA.IMG from the entries; returns the image.
    std::vector<uint8_t> WriteArchive(const std::vector<kvarchive::Entry>& entries, bool scrambled = true) {
        std::vector<uint8_t> image;
        std::string error;
        kvarchive::WriteOptions options;
        options.scrambled = scrambled;
        EXPECT_TRUE(kvarchive::BuildArchive(entries, options, image, error)) << error;
        WriteImage(image);
        return image;
    }

    void WriteImage(const std::vector<uint8_t>& image) {
        std::string error;
        ASSERT_TRUE(kvarchive::WriteFile(root / "KESTRAVA.IMG", image, error)) << error;
        IMGShutdown(); // the next open reads the new directory
    }

    std::filesystem::path root;

private:
    unsigned m_uHeapReports;
};

} // namespace kvtest
