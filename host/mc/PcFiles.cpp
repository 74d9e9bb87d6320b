// The PC side of a card folder, one step at a time: every write, flush, rename and removal the
// folder sees goes through Step, so that a test can stop the program dead before any of them and
// see what a killed run leaves. A card file's new contents are staged beside it under a name the
// card refuses ("NAME*kvtmp": no card name holds '*'), flushed, and renamed into place, so a file
// never shows under its name before its data, and the file it replaces stays whole until then.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "McInternal.h"

namespace fs = std::filesystem;

namespace hw::mc::detail {

namespace {

long g_hostWriteBudget = -1; // bytes the PC will still write; -1 = no limit
long g_steps = 0;            // PC steps taken since the program started
long g_killAt = 0;           // the step the program is killed before; 0 = none
bool g_logSteps = false;
bool g_envRead = false;

void ReadEnvironment() {
    if (g_envRead) return;
    g_envRead = true;
    if (const char* at = std::getenv("KV_TEST_CARD_KILL_AT")) g_killAt = std::strtol(at, nullptr, 10);
    g_logSteps = std::getenv("KV_TEST_CARD_LOG_STEPS") != nullptr;
}

// Called just before each PC step; the kill hook stops the program there, with no clean-up at all.
void Step(const char* what, const fs::path& path) {
    ReadEnvironment();
    ++g_steps;
    const bool bKill = g_killAt > 0 && g_steps == g_killAt;
    if (g_logSteps || bKill) {
        char line[600];
        const int n = std::snprintf(line, sizeof line, "memory card: %s step %ld: %s %s\n", bKill ? "killed before" : "host",
                                    g_steps, what, path.c_str());
        if (n > 0) (void)!::write(2, line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
    }
    if (bKill) {
        ::kill(::getpid(), SIGKILL);
        ::_exit(137);
    }
}

bool WriteAll(int fd, const fs::path& path, const uint8_t* p, size_t n) {
    while (n) {
        size_t chunk = n;
        if (g_hostWriteBudget >= 0) {
            if (g_hostWriteBudget == 0) return false;
            chunk = std::min<size_t>(chunk, static_cast<size_t>(g_hostWriteBudget));
        }
        Step("write", path);
        ssize_t w = ::write(fd, p, chunk);
        if (w <= 0) return false;
        if (g_hostWriteBudget >= 0) g_hostWriteBudget -= w;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The staged copy's name beside the file's.
fs::path StagedPath(const fs::path& path) {
    fs::path staged = path;
    staged += kStagedSuffix;
    return staged;
}

} // namespace

bool IsStagedName(const std::string& name) { return name.size() > std::strlen(kStagedSuffix) && name.ends_with(kStagedSuffix); }

void ResetHostWrites() { g_hostWriteBudget = -1; }

namespace {

// Whether anything is there under the name, or the PC cannot say (which counts as there).
bool Present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

} // namespace

bool RemovePc(const fs::path& path) {
    if (!Present(path)) return true;
    std::error_code ec;
    Step("unlink", path);
    fs::remove(path, ec);
    return !ec;
}

bool RenamePc(const fs::path& from, const fs::path& to) {
    Step("rename", to);
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeFolderPc(const fs::path& path) {
    std::error_code ec;
    Step("mkdir", path);
    fs::create_directory(path, ec);
    return !ec && fs::is_directory(path, ec);
}

bool RemoveTreePc(const fs::path& path) {
    if (!Present(path)) return true;
    std::error_code ec;
    Step("unlink", path);
    fs::remove_all(path, ec);
    return !ec;
}

bool StageBytes(const fs::path& path, const uint8_t* data, size_t size) {
    const fs::path staged = StagedPath(path);
    Step("create", staged);
    int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, staged, data, size);
    if (ok) {
        Step("fsync", staged);
        ok = ::fsync(fd) == 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(staged, ec);
    }
    return ok;
}

bool CommitStagedPc(const fs::path& path) { return RenamePc(StagedPath(path), path); }

void DropStagedPc(const fs::path& path) { RemovePc(StagedPath(path)); }

bool WriteWholePc(const fs::path& path, const uint8_t* data, size_t size) {
    return StageBytes(path, data, size) && (CommitStagedPc(path) || (DropStagedPc(path), false));
}

bool ReadRegularPc(const fs::path& path, uint64_t maxBytes, std::vector<uint8_t>& data, std::string& why) {
    // Never opened when the name is not a regular file, and opened without waiting, so a pipe
    // put there in between is seen for what it is rather than blocking the start.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = ec ? ec.message() : "it is not a regular file";
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = "it is not a regular file", ok = false;
    else if (static_cast<uint64_t>(st.st_size) > maxBytes) why = "it is larger than a card", ok = false;
    if (ok) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t r = ::read(fd, data.data() + got, data.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                why = std::strerror(errno);
                ok = false;
                break;
            }
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        data.resize(got);
    }
    ::close(fd);
    return ok;
}

} // namespace hw::mc::detail

namespace hw::mc {

void FailHostWriteAfter(long bytes) { detail::g_hostWriteBudget = bytes < 0 ? -1 : bytes; }

void KillBeforeHostStep(long n) {
    detail::ReadEnvironment();
    detail::g_killAt = n > 0 ? detail::g_steps + n : 0;
}

long HostSteps() { return detail::g_steps; }

void LogHostSteps(bool bOn) {
    detail::ReadEnvironment();
    detail::g_logSteps = bOn;
}

} // namespace hw::mc
