/*
 * Runs one format's check on a file and reports the outcome. Run reads the file into memory and
 * hands the bytes to the format's check, which fills a Report with record lines and perhaps an
 * error; Run then prints them and returns 0 or 1. Formats holds the shared list that Find searches
 * by name.
 */
#include "Check.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>

#include "hw/trace.h"

namespace kvcheck {

namespace {
// The first vsnprintf only measures, and it uses up its va_list, hence the copy. The second may
// write size() + 1 bytes because the string keeps room for the terminating null.
std::string VFormat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    return s;
}
} // namespace

void Report::Record(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    records.push_back(VFormat(fmt, ap));
    va_end(ap);
}

// The result is false in every case, so a check can fail with "return report.Fail(...)".
bool Report::Fail(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    error = VFormat(fmt, ap);
    va_end(ap);
    return false;
}

// The list is built on first call, so static initialisers in other files can use it before main.
std::vector<kvcheck::Format>& Formats() {
    static std::vector<kvcheck::Format> list;
    return list;
}

// The unsigned char keeps bytes from 0x80 up positive; a newline comes out as the four characters
// \x0A.
std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The pointer refers into the vector, so adding a format later may invalidate it.
const kvcheck::Format* Find(const std::string& name) {
    for (const auto& f : Formats())
        if (name == f.name) return &f;
    return nullptr;
}

int Run(const kvcheck::Format& format, const std::filesystem::path& file, std::FILE* out, std::FILE* err) {
    std::vector<uint8_t> bytes;
    std::error_code ec;
    // Some platforms let a directory be opened as a stream, so it is ruled out first.
    bool read = !std::filesystem::is_directory(file, ec);
    if (read) {
        try {
            std::ifstream in(file, std::ios::binary);
            read = static_cast<bool>(in);
            if (read) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            read = false;
        }
    }
    if (!read) {
        std::fprintf(err, "kvcheck: %s: cannot read %s\n", format.name, file.string().c_str());
        return 1;
    }
    Report report;
    bool ok = false;
    // The loader's own log lines would interleave with the records; its error is in the report.
    const bool wasQuiet = hw::trace::GameLogQuiet();
    hw::trace::SetGameLogQuiet(true);
    try {
        ok = format.check(file, bytes, report);
    } catch (const std::exception& e) {
        ok = report.Fail("%s", e.what());
    } catch (...) {
        ok = report.Fail("the loader stopped on an unknown error");
    }
    // Both catch blocks fall through to here, so the previous log setting comes back even after a
    // throw. Records gathered before a failure are still printed.
    hw::trace::SetGameLogQuiet(wasQuiet);
    for (const auto& line : report.records) std::fprintf(out, "%s\n", line.c_str());
    if (ok) return 0;
    std::fprintf(err, "kvcheck: %s: %s: %s\n", format.name, file.string().c_str(),
                 report.error.empty() ? "refused" : report.error.c_str());
    return 1;
}

} // namespace kvcheck
