// A disc of a benchmark's own, in a temporary folder removed on destruction: the file layer, the
// archive reader and the heap start afresh, and the disc's archive holds the given files. For
// benchmarks that need a few written files (a car, a level) rather than the whole sample disc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "System/FEFile.h"
#include "System/FileCache.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "archive/ArchiveWriter.h"
#include "hw/disc.h"
#include "level/LevelWriter.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"

namespace kvbench {

// The file layer, the archive reader and the heap as at start-up: nothing open, nothing cached.
inline void ResetFiles() {
    FEClose(FE_FILE_HANDLE);
    FlushFileCache();
    IMGShutdown();
    hw::fileio::Reset();
    hw::cdvd::Reset();
    HeapInit();
}

class BenchDisc {
public:
    BenchDisc(const char* tag, const std::vector<kvarchive::Entry>& files) {
        ResetFiles();
        m_root = std::filesystem::temp_directory_path() /
                 (std::string("kv_bench_") + tag + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        hw::disc::SetRoot(m_root.string());
        std::vector<uint8_t> image;
        m_ok = kvarchive::BuildArchive(files, {}, image, m_error) &&
               kvarchive::WriteFile(m_root / "KESTRAVA.IMG", image, m_error);
        IMGShutdown(); // the next open reads the new directory
    }
    ~BenchDisc() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    BenchDisc(const BenchDisc&) = delete;
    BenchDisc& operator=(const BenchDisc&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }

private:
    std::filesystem::path m_root;
    std::string m_error;
    bool m_ok = false;
};

#ifdef KV_SOURCE_DIR
// The sample level (data/levels/London.txt) as a disc holds it.
inline std::vector<uint8_t> SampleLevelFile() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/levels/London.txt");
    std::stringstream text;
    text << in.rdbuf();
    return kvlevel::Write(kvlevel::Parse(text.str()));
}
#endif

} // namespace kvbench
