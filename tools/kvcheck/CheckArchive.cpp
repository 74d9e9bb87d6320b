// archive: the disc archive, read as start-up reads it; one line per directory entry.
#include "Check.h"
#include "Loaders.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "sce/fileio.h"

namespace kvcheck {

namespace fs = std::filesystem;

namespace {

// A disc folder of our own, holding only the archive under test; removed at exit.
struct PrivateDisc {
    fs::path root = fs::temp_directory_path() / ("kv_check_disc_" + std::to_string(::getpid()));
    PrivateDisc() { fs::create_directories(root); }
    ~PrivateDisc() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Points the console's disc and retry cap at our folder for one read, and puts them back.
class DiscScope {
public:
    explicit DiscScope(const fs::path& root) : m_root(hw::disc::Root()), m_cap(hw::RetryCap()) {
        hw::disc::SetRoot(root.string());
        hw::SetRetryCap(4); // a drive that never answers is reported, not waited out
    }
    ~DiscScope() {
        hw::disc::SetRoot(m_root);
        hw::SetRetryCap(m_cap);
    }

private:
    std::string m_root;
    unsigned m_cap;
};

} // namespace

void GameReady() {
    static const bool ready = (HeapInit(), true);
    (void)ready;
}

HeapBlocks::~HeapBlocks() {
    for (void* p : blocks)
        if (p) HeapFree(p);
}

void* KeptBlock::Keep(void* block) {
    p = block;
    heapStart = HeapStarts();
    return p;
}

void KeptBlock::Release() {
    if (p && heapStart == HeapStarts()) HeapFree(p);
    p = nullptr;
}

bool LoadArchive(const uint8_t* data, size_t size, std::string& error) {
    GameReady();
    static PrivateDisc disc;
    const fs::path image = disc.root / IMG_ARCHIVE_FILE_NAME;
    std::FILE* f = std::fopen(image.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size)) {
        if (f) std::fclose(f);
        error = "cannot stage the archive in " + disc.root.string();
        return false;
    }
    std::fclose(f);

    DiscScope scope(disc.root);
    IMGShutdown();
    hw::fileio::Reset();
    try {
        if (IMGCheckArchive(IMG_ARCHIVE_DISC_NAME)) return true;
        error = IMGArchiveProblem();
    } catch (const hw::RetryLimitExceeded& e) {
        error = e.what();
    }
    return false;
}

namespace {

bool CheckArchive(const fs::path&, const std::vector<uint8_t>& bytes, Report& report) {
    std::string error;
    if (!LoadArchive(bytes.data(), bytes.size(), error)) return report.Fail("%s", error.c_str());
    for (int i = 0; i < IMG_nFiles; ++i) {
        const DISC_FILE& e = IMG_fileList[i];
        report.Record("%-40s sector %6u  %10u bytes", Printable(e.fileName).c_str(), e.offset, e.size);
    }
    IMGShutdown();
    return true;
}

const Register kArchive({"archive", "the disc archive KESTRAVA.IMG: one line per file", &CheckArchive});

} // namespace
} // namespace kvcheck
