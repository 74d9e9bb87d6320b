/*
 * Judges a path by what stands there, and separately reads a file whole under a size limit.
 * PathRefusal opens nothing, so its empty answer does not promise that the path can be read.
 * ReadBoundedFile does not rely on that earlier look: it counts the bytes as they arrive. Both
 * hand back a refusal as words for the caller's message.
 */
#include "SwitchFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace app {

namespace fs = std::filesystem;

namespace {

const char* KindOf(fs::file_type t) {
    switch (t) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::fifo: return "a pipe";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

std::string SizeText(std::uintmax_t bytes) { return std::to_string(bytes) + " bytes"; }

} // namespace

std::string PathRefusal(PathKind kind, const std::string& path) {
    if (kind == PathKind::None) return "";
    std::error_code ec;
    // Links are followed: what counts is what would be opened.
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return ""; // a missing file is the reader's to report
    if (kind == PathKind::Folder)
        return fs::is_directory(st) ? "" : std::string("is ") + (fs::is_regular_file(st) ? "a file" : KindOf(st.type())) + ", not a folder";
    if (!fs::is_regular_file(st)) return std::string("is ") + KindOf(st.type()) + ", not a file";
    if (kind == PathKind::ReadFile) {
        const std::uintmax_t size = fs::file_size(path, ec);
        // A file of exactly 16777216 bytes passes and one byte more is refused; a size that cannot
        // be told is no refusal here.
        if (!ec && size > kSwitchFileLimit)
            return "is " + SizeText(size) + ", larger than the " + SizeText(kSwitchFileLimit) + " (16 MiB) a switch's file may be";
    }
    return "";
}

bool ReadBoundedFile(const std::string& path, std::uintmax_t limit, std::string& bytes, std::string& why) {
    bytes.clear();
    // Cleared so that a code left by an earlier call is not quoted as this one's reason.
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        why = errno ? std::strerror(errno) : "it cannot be opened";
        return false;
    }
    // Read in pieces up to one byte past the bound: a file that grows, or claims no size, is still
    // read no further.
    char piece[1 << 16];
    for (;;) {
        const size_t n = std::fread(piece, 1, sizeof piece, f.get());
        bytes.append(piece, n);
        // With a 16 MiB limit, 256 full pieces just fit; a 257th read that brings even one byte
        // ends here.
        if (bytes.size() > limit) {
            why = "it is larger than " + SizeText(limit);
            bytes.clear();
            return false;
        }
        // A short piece means the end of the file or an error; ferror below tells which.
        if (n < sizeof piece) break;
    }
    if (std::ferror(f.get())) {
        why = errno ? std::strerror(errno) : "a read error";
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace app
