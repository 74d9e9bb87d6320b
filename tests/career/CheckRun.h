// kvcheck run over a file's bytes as a person would run it: the exit status, the printed records
// one per line, and the error text.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Check.h"

namespace kvtest {

struct CheckOutcome {
    int status;
    std::vector<std::string> records;
    std::string error;
};

inline std::string ReadAllOf(std::FILE* f) {
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

inline CheckOutcome RunCheck(const char* format, const std::vector<uint8_t>& bytes) {
    namespace fs = std::filesystem;
    fs::path p = fs::temp_directory_path() / ("kv_checksaves_" + std::to_string(::getpid()));
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CheckOutcome o{kvcheck::Run(*kvcheck::Find(format), p, out, err), {}, ReadAllOf(err)};
    std::string text = ReadAllOf(out);
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) o.records.push_back(text.substr(at, nl - at));
    std::fclose(out);
    std::fclose(err);
    fs::remove(p);
    return o;
}

} // namespace kvtest
