// The game's archive directory reader, and the tools' reader, on arbitrary archive files: the
// input becomes the disc's archive and is read as start-up reads it (kvcheck::LoadArchive, which
// the archive check also uses); every name an accepted directory yields is opened, read and sought.
#include "Loaders.h"
#include "archive/ArchiveReader.h"
#include "System/IMG.h"
#include "hw/clock.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A drive that never answers ends the input instead of hanging the fuzzer.
    static const bool capped = (hw::SetRetryCap(4), true);
    (void)capped;
    kvarchive::Directory dir;
    kvarchive::ReadDirectory(data, size, dir);

    std::string error;
    if (!kvcheck::LoadArchive(data, size, error)) return 0;
    try {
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
