// A disc folder made for one test: an archive written by the archive tool from entries given in
// code, the output folder beside it, and the file layer, heap and drive reset around it.
#pragma once

#include "archive/ArchiveWriter.h"
#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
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
        FEClose(FE_FILE_HANDLE);
        FlushFileCache();
        IMGShutdown();
        hw::fileio::Reset();
        hw::cdvd::Reset();
        hw::SetRetryCap(50);
        HeapInit();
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
};

} // namespace kvtest
