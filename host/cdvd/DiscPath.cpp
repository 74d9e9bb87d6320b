/*
 * Turns console file names into host paths, for reading under one folder and for writing under
 * another. Find and OutputPath both clean the name with RelativeName and join it to their own
 * root. Each returns false while that root is empty, so the roots must be set first, and hostPath
 * changes only on success.
 */
#include "hw/disc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace hw::disc {
namespace {

std::string g_root;
std::string g_outputRoot;

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

void SetRoot(const std::string& folder) { g_root = folder; }
const std::string& Root() { return g_root; }
void SetOutputRoot(const std::string& folder) { g_outputRoot = folder; }
const std::string& OutputRoot() { return g_outputRoot; }

// Cuts through the first colon, then from the last semicolon on: "cdrom0:\DATA\A.BIN;1" becomes
// "DATA/A.BIN". Null gives an empty string.
std::string RelativeName(const char* consoleName) {
    std::string s = consoleName ? consoleName : "";
    if (auto colon = s.find(':'); colon != std::string::npos) s.erase(0, colon + 1);
    if (auto semi = s.rfind(';'); semi != std::string::npos) s.erase(semi);
    std::replace(s.begin(), s.end(), '\\', '/');
    // A leading slash would make the name absolute, and joining it would then discard the root. A
    // name of slashes alone becomes empty, which both callers reject.
    s.erase(0, s.find_first_not_of('/') == std::string::npos ? s.size() : s.find_first_not_of('/'));
    return s;
}

bool Find(const char* consoleName, std::string& hostPath) {
    if (g_root.empty()) return false;
    std::string rel = RelativeName(consoleName);
    if (rel.empty()) return false;
    fs::path at = g_root;
    std::error_code ec;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        std::string part = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? rel.size() + 1 : slash + 1;
        if (part.empty() || part == "." ) continue;
        if (part == "..") return false; // never leave the disc folder
        // The exact spelling is tried first, so a folder is scanned only when that fails.
        if (fs::exists(at / part, ec)) { at /= part; continue; }
        bool found = false;
        // With the error code, an unreadable folder ends the scan as "not found" instead of
        // throwing.
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            if (SameNoCase(it->path().filename().string(), part)) { at = it->path(); found = true; break; }
        }
        if (!found) return false;
    }
    if (!fs::is_regular_file(at, ec)) return false;
    hostPath = at.string();
    return true;
}

bool OutputPath(const char* consoleName, std::string& hostPath) {
    if (g_outputRoot.empty()) return false;
    std::string rel = RelativeName(consoleName);
    if (rel.empty() || rel.find("..") != std::string::npos) return false;
    fs::path p = fs::path(g_outputRoot) / rel;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) return false;
    hostPath = p.string();
    return true;
}

} // namespace hw::disc
