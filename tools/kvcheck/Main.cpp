// kvcheck FORMAT FILE: runs the game's own loader for FORMAT on FILE. Exit 0 with one line per
// top-level record, or 1 with the loader's error; 2 for a bad command line.
#include "Check.h"

#include <cstdio>
#include <cstring>

namespace {
int Usage(std::FILE* to) {
    std::fprintf(to, "usage: kvcheck FORMAT FILE\nformats:\n");
    for (const auto& f : kvcheck::Formats()) std::fprintf(to, "  %-10s %s\n", f.name, f.summary);
    return to == stdout ? 0 : 2;
}
} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout);
    if (argc != 3) return Usage(stderr);
    const kvcheck::Format* f = kvcheck::Find(argv[1]);
    if (!f) {
        std::fprintf(stderr, "kvcheck: unknown format %s\n", argv[1]);
        return Usage(stderr);
    }
    return kvcheck::Run(*f, argv[2], stdout, stderr);
}
