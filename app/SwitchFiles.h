// The files and folders the command line names: what stands at each path is looked at before the
// run starts, so a folder or a device where a file belongs is a bad command line (exit 2) rather
// than a file read without end; and the files the program reads itself are read with a bound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace app {

// What a switch's path must be, where something already stands there.
enum class PathKind {
    None,
    ReadFile,  // a regular file of at most kSwitchFileLimit bytes
    WriteFile, // a regular file (written over) or nothing yet
    Folder,    // a folder or nothing yet
};

// The largest file a switch reads: a pad or key script, a camera list, a trailer.
constexpr std::uintmax_t kSwitchFileLimit = std::uintmax_t(16) << 20;

// Empty when what stands at path suits kind (or nothing does), else why not, for
// "kestrava: SWITCH PATH: why".
std::string PathRefusal(PathKind kind, const std::string& path);

// Reads the whole of a regular file of at most `limit` bytes. False with the reason (the system's
// own words, or the size) when it cannot be read or is larger.
bool ReadBoundedFile(const std::string& path, std::uintmax_t limit, std::string& bytes, std::string& why);

} // namespace app
