// kvcheck: one door to every loader. Each format registers itself from its own file in this
// folder (Check<Format>.cpp) with a static kvcheck::Register; the check must call the very
// loading function the game and the format's fuzz target call, on a copy of the file's bytes in
// the guest arena, and report one line per top-level record or the loader's own error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kvcheck {

struct Report {
    std::vector<std::string> records; // one readable line per top-level record
    std::string error;                // the loader's error when the check fails

    // printf-style helpers; each call adds one line.
    void Record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool Fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))); // sets error, returns false
};

// file: the path given on the command line; bytes: its whole contents. Returns true when the
// loader accepted the file; on false, report.error says why.
using CheckFn = bool (*)(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, Report& report);

struct Format {
    const char* name;    // the command-line name: archive, systemcnf, props, ...
    const char* summary; // one line for the usage text
    CheckFn check;
};

std::vector<Format>& Formats();

struct Register {
    explicit Register(const Format& f) { Formats().push_back(f); }
};

// Runs one check the way the command does: never throws, turns any escaped exception into an
// error. Returns 0 (accepted) or 1 (refused); prints records to out and the error to err.
int Run(const Format& format, const std::filesystem::path& file, std::FILE* out, std::FILE* err);
const Format* Find(const std::string& name);

// Text from a file as a record may show it: printable ASCII as it is, any other byte as \xHH, so
// a damaged file never writes raw bytes to the terminal.
std::string Printable(std::string_view text);

} // namespace kvcheck
