// The game's archive directory reader, and the tools' reader, on arbitrary archive files: the
// input is written to a disc folder as the archive, its directory read, and every name it yields
// opened, read and sought.
#include "archive/ArchiveReader.h"
#include "System/Heap/Heap.h"
#include "System/IMG.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "sce/fileio.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path Setup() {
    auto root = std::filesystem::temp_directory_path() / ("kv_fuzz_archive_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    hw::disc::SetRoot(root.string());
    hw::SetRetryCap(4);
    HeapInit();
    return root / "KESTRAVA.IMG";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path archive = Setup();
    static const int quiet = [] { return std::freopen("/dev/null", "w", stdout) ? 1 : 0; }();
    (void)quiet;

    kvarchive::Directory dir;
    kvarchive::ReadDirectory(data, size, dir);

    if (std::FILE* f = std::fopen(archive.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    IMGShutdown();
    hw::fileio::Reset();
    try {
        IMGReadDirectory(IMG_ARCHIVE_DISC_NAME);
        for (int i = 0; i < IMG_nFiles && i < 8; ++i) {
            std::string name = std::string("cdrom0:\\") + IMG_fileList[i].fileName + ";1";
            int h = IMGOpenFile(name.c_str(), IMG_MODE_READ);
            if (h < 0) continue;
            uint8_t buf[64];
            IMGReadFile(h, buf, sizeof buf);
            IMGSeekFile(h, 4, 2);
            IMGReadFile(h, buf, sizeof buf);
            IMGCloseFile(h);
        }
    } catch (const hw::RetryLimitExceeded&) {
        // A drive that never answers is a test-mode stop, not a fault of the reader.
    }
    return 0;
}
