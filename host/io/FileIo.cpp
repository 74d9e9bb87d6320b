// File descriptors are small indices into a table of host files; the table is fixed-size like
// the console's so running out of descriptors is an error the game can see.
#include "sce/fileio.h"

#include "hw/clock.h"
#include "hw/disc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Plays the console's file calls on host files, with each open descriptor backed by one slot of a
// fixed table. Read-only opens search the disc folder, while other access modes go to an output
// path. A blocking read fills the buffer at once; on a descriptor opened with SCE_NOWAIT it only
// records the request, and the bytes normally arrive through sceIoctl polling or sceClose. Until
// then further reads and seeks answer busy, and the caller's buffer must stay valid.
struct OpenFile {
    std::FILE* file = nullptr;
    bool noWait = false;
    bool writable = false;
    // Background read in flight: delivered when its polls run out.
    bool pending = false;
    int pollsLeft = 0;
    void* buffer = nullptr;
    int length = 0;
    long offset = 0;
};

constexpr int kMaxFiles = 32;
OpenFile g_files[kMaxFiles];
int g_backgroundPolls = 2;
// One counter shared by open, read and seek: each call that reaches its check uses up one failure,
// whichever operation it is.
int g_failNext = 0;
int g_missingLimit = 100;
std::string g_missingName;
int g_missingCount = 0;

// A read-open of a file the disc folder does not hold. The first miss of a name says so; a name
// missed g_missingLimit times in a row outside test mode ends the run instead of hanging it.
int Missing(const char* name) {
    if (g_missingName != name) {
        g_missingName = name;
        g_missingCount = 0;
        std::fprintf(stderr, "disc: \"%s\" is not in the disc folder \"%s\"\n", name, hw::disc::Root().c_str());
    }
    // With the limit at 100, the hundredth miss in a row exits. A limit of 0 or less never does.
    if (++g_missingCount >= g_missingLimit && g_missingLimit > 0 && hw::RetryCap() == 0) {
        std::fprintf(stderr, "disc: giving up on \"%s\" after %d attempts\n", name, g_missingCount);
        std::exit(EXIT_FAILURE);
    }
    return SCE_ENOENT;
}

bool Injected() {
    if (g_failNext <= 0) return false;
    --g_failNext;
    return true;
}

OpenFile* Get(int fd) {
    // Descriptors are slot + 1, so 1 to 32 are in range and 0 is never valid. A closed slot has a
    // null file and is refused too.
    if (fd < 1 || fd > kMaxFiles || !g_files[fd - 1].file) return nullptr;
    return &g_files[fd - 1];
}

void Deliver(OpenFile& f) {
    // Reading from the saved offset leaves the file position at offset + length, where sceRead had
    // already put it.
    std::fseek(f.file, f.offset, SEEK_SET);
    size_t got = std::fread(f.buffer, 1, static_cast<size_t>(f.length), f.file);
    // A short read zero-fills the rest, since sceRead has already reported the full length to the
    // caller.
    if (got < static_cast<size_t>(f.length)) std::memset(static_cast<char*>(f.buffer) + got, 0, f.length - got);
    f.pending = false;
}

} // namespace

int sceOpen(const char* name, int flags, ...) {
    if (!name) return SCE_ENOENT;
    if (Injected()) return SCE_EIO;
    int slot = 0;
    while (slot < kMaxFiles && g_files[slot].file) ++slot;
    if (slot == kMaxFiles) return SCE_EMFILE;

    // Built locally and stored only after the host file opens, so a failed open leaves the slot
    // free.
    OpenFile f;
    std::string path;
    int access = flags & 3;
    if (access == SCE_RDONLY) {
        if (!hw::disc::Find(name, path)) return Missing(name);
        g_missingName.clear();
        f.file = std::fopen(path.c_str(), "rb");
    } else {
        if (!hw::disc::OutputPath(name, path)) return SCE_ENOENT;
        const char* mode = (flags & SCE_TRUNC) ? "wb" : (flags & SCE_APPEND) ? "ab" : "r+b";
        f.file = std::fopen(path.c_str(), mode);
        // "r+b" keeps existing contents but fails on a missing file; only then does SCE_CREAT make
        // an empty one.
        if (!f.file && (flags & SCE_CREAT)) f.file = std::fopen(path.c_str(), "wb");
        f.writable = true;
    }
    if (!f.file) return SCE_ENOENT;
    f.noWait = (flags & SCE_NOWAIT) != 0;
    g_files[slot] = f;
    return slot + 1;
}

int sceClose(int fd) {
    OpenFile* f = Get(fd);
    if (!f) return SCE_EBADF;
    if (f->pending) Deliver(*f);
    std::fclose(f->file);
    *f = OpenFile{};
    return 0;
}

int sceRead(int fd, void* buf, int nbyte) {
    OpenFile* f = Get(fd);
    if (!f) return SCE_EBADF;
    if (f->pending) return SCE_EBUSY;
    if (Injected()) return SCE_EIO;
    if (nbyte <= 0) return 0;
    long at = std::ftell(f->file);
    std::fseek(f->file, 0, SEEK_END);
    long end = std::ftell(f->file);
    // Clamped to what is left: at 900 in a 1,000-byte file, a request for 300 gives 100; at or
    // past the end it gives 0.
    int n = static_cast<int>(std::min<long>(nbyte, end > at ? end - at : 0));
    if (f->noWait) {
        f->pending = true;
        f->pollsLeft = g_backgroundPolls;
        f->buffer = buf;
        f->length = n;
        f->offset = at;
        // The position moves on now, although the data comes later.
        std::fseek(f->file, at + n, SEEK_SET);
        if (f->pollsLeft <= 0) Deliver(*f);
        return n;
    }
    std::fseek(f->file, at, SEEK_SET);
    return static_cast<int>(std::fread(buf, 1, static_cast<size_t>(n), f->file));
}

int sceWrite(int fd, const void* buf, int nbyte) {
    OpenFile* f = Get(fd);
    if (!f || !f->writable) return SCE_EBADF;
    if (nbyte <= 0) return 0;
    return static_cast<int>(std::fwrite(buf, 1, static_cast<size_t>(nbyte), f->file));
}

int sceLseek(int fd, int offset, int whence) {
    OpenFile* f = Get(fd);
    if (!f) return SCE_EBADF;
    if (f->pending) return SCE_EBUSY;
    if (Injected()) return SCE_EIO;
    int how = whence == SCE_SEEK_SET ? SEEK_SET : whence == SCE_SEEK_CUR ? SEEK_CUR : whence == SCE_SEEK_END ? SEEK_END : -1;
    if (how < 0 || std::fseek(f->file, offset, how) != 0) return SCE_EIO;
    return static_cast<int>(std::ftell(f->file));
}

int sceIoctl(int fd, int req, void* arg) {
    OpenFile* f = Get(fd);
    if (!f) return SCE_EBADF;
    if (req != SCE_FS_EXECUTING) return 0;
    if (!f->pending) return 0;
    hw::Idle();
    // With 2 polls, the first call returns 1 and the second delivers and returns 0.
    if (--f->pollsLeft > 0) return 1;
    Deliver(*f);
    return 0;
}

int sceFsReset() { return 0; }

namespace hw::fileio {
// Applies to reads issued afterwards; 0 or less delivers inside sceRead itself.
void SetBackgroundPolls(int polls) { g_backgroundPolls = polls; }
void FailNext(int n) { g_failNext = n; }
// Closes files directly, so a read in flight is dropped and its buffer is not written.
void Reset() {
    for (auto& f : g_files) {
        if (f.file) std::fclose(f.file);
        f = OpenFile{};
    }
    g_backgroundPolls = 2;
    g_failNext = 0;
    g_missingLimit = 100;
    g_missingName.clear();
    g_missingCount = 0;
}
void SetMissingFileLimit(int opens) { g_missingLimit = opens; }
int OpenCount() {
    int n = 0;
    for (auto& f : g_files) n += f.file != nullptr;
    return n;
}
} // namespace hw::fileio
