// Opening archive files by name (a linear directory search) and reading a 50 MB archive through
// CFile, against a plain fread of the same bytes in the same run. The archives are written to a
// temporary disc folder at start.
#include "archive/ArchiveWriter.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "hw/disc.h"
#include "sce/fileio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Measures archive lookup and bulk reading with three benchmarks that share one lazily built pair
// of archives. The first benchmark to run builds both before its timed loop starts, and the later
// ones reuse them. The two that go through the game's file code must call Use first to select
// their archive, while the fread baseline opens the big archive directly by its host path.
constexpr int kDirectoryFiles = 5000;
constexpr size_t kBigFile = 50u * 1024 * 1024;
// 50 MB is exactly 50 of these chunks, so the CFile loop gets 50 full reads and stops on a 51st
// that returns something else.
constexpr unsigned kChunk = 1u << 20;

struct Discs {
    fs::path many, big;
    Discs() {
        // The process id keeps runs going on at the same time out of each other's folders.
        fs::path root = fs::temp_directory_path() / ("kv_bench_files_" + std::to_string(::getpid()));
        many = root / "many";
        big = root / "big";
        std::string error;
        std::vector<kvarchive::Entry> entries;
        for (int i = 0; i < kDirectoryFiles; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "LEVELS\\L%04d\\MISSION%04d.DAT", i / 100, i);
            // A hundred files share each folder: i = 4999 gives LEVELS\L0049\MISSION4999.DAT.
            entries.push_back({name, std::vector<uint8_t>(16, uint8_t(i))});
        }
        std::vector<uint8_t> image;
        if (!kvarchive::BuildArchive(entries, {}, image, error) || !kvarchive::WriteFile(many / "KESTRAVA.IMG", image, error))
            std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::vector<uint8_t> data(kBigFile);
        // i * 31 alone repeats every 256 bytes; the shifted term changes the pattern every 4096,
        // so byte 0 is 0 and byte 4096 is 1.
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + (i >> 12));
        if (!kvarchive::BuildArchive({{"BIG.BIN", std::move(data)}}, {}, image, error) ||
            !kvarchive::WriteFile(big / "KESTRAVA.IMG", image, error))
            std::fprintf(stderr, "bench: %s\n", error.c_str());
        HeapInit();
    }
    // The parent of many is the root of both discs, so big goes with it.
    ~Discs() { fs::remove_all(many.parent_path()); }
    void Use(const fs::path& disc) {
        // Both archives have the same file name and differ only by folder, so the old archive is
        // shut down before the root moves.
        IMGShutdown();
        hw::fileio::Reset();
        hw::disc::SetRoot(disc.string());
    }
};

Discs& TheDiscs() {
    static Discs discs;
    return discs;
}

void BM_OpenByNameIn5000EntryDirectory(benchmark::State& state) {
    TheDiscs().Use(TheDiscs().many);
    std::vector<std::string> names;
    // Every seventh file gives 715 names, from 0 to 4998, so the searches end at depths spread
    // over the whole directory.
    for (int i = 0; i < kDirectoryFiles; i += 7) {
        char name[64];
        std::snprintf(name, sizeof name, "cdrom0:\\LEVELS\\L%04d\\MISSION%04d.DAT;1", i / 100, i);
        names.push_back(name);
    }
    size_t at = 0;
    for (auto _ : state) {
        int h = IMGOpenFile(names[at].c_str(), IMG_MODE_READ);
        if (h < 0) state.SkipWithError("open failed");
        IMGCloseFile(h);
        at = (at + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenByNameIn5000EntryDirectory);

void BM_Read50MBThroughCFile(benchmark::State& state) {
    TheDiscs().Use(TheDiscs().big);
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kChunk]);
    for (auto _ : state) {
        CFile f;
        if (!f.Open("big.bin", CFILE_READ)) state.SkipWithError("open failed");
        while (f.Read(buf.get(), kChunk) == kChunk) benchmark::DoNotOptimize(buf[0]);
        f.Close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigFile));
}
BENCHMARK(BM_Read50MBThroughCFile)->Unit(benchmark::kMillisecond);

void BM_Read50MBThroughFread(benchmark::State& state) {
    TheDiscs();
    fs::path path = TheDiscs().big / "KESTRAVA.IMG";
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kChunk]);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) state.SkipWithError("open failed");
        std::fseek(f, IMG_SECTOR_SIZE, SEEK_SET); // the file's first sector
        // Counting down ends the loop after the file's own bytes, whatever follows them in the
        // archive.
        size_t left = kBigFile;
        while (left) {
            size_t n = std::fread(buf.get(), 1, left < kChunk ? left : kChunk, f);
            // At end of file or on an error left would stop shrinking and the loop would never
            // end.
            if (!n) break;
            left -= n;
            benchmark::DoNotOptimize(buf[0]);
        }
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigFile));
}
BENCHMARK(BM_Read50MBThroughFread)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
