// kvdisc: packs a folder into the disc archive and lists, checks and extracts existing archives
// (scrambled or plain directories).
#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Hands back 2, the exit status for a wrong command line, so that main can return the call
// directly; failed work and a check that finds problems give 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: kvdisc pack [--plain] FOLDER OUT.IMG   pack every file below FOLDER\n"
                 "       kvdisc list IMG                       one line per file: name and size in bytes\n"
                 "       kvdisc check IMG                      report every problem; exit 1 if any\n"
                 "       kvdisc extract IMG FOLDER             write every file below FOLDER\n");
    return 2;
}

// Fills image first, because the directory is parsed from those bytes, and prints the reason
// itself, so callers only return 1. A true result does not mean an empty problem list:
// dir.problems can still hold entries, which is what the check command reports.
bool Load(const char* path, std::vector<uint8_t>& image, kvarchive::Directory& dir) {
    std::string error;
    if (!kvarchive::ReadImage(path, image, error)) {
        std::fprintf(stderr, "kvdisc: %s\n", error.c_str());
        return false;
    }
    if (!kvarchive::ReadDirectory(image.data(), image.size(), dir)) {
        // Taking front() relies on ReadDirectory leaving at least one problem behind whenever it
        // returns false.
        std::fprintf(stderr, "kvdisc: %s: %s\n", path, dir.problems.front().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string cmd = argv[1];
    if (cmd == "pack") {
        kvarchive::WriteOptions options;
        // Index of FOLDER: 2 normally, 3 after --plain. Exactly two arguments must remain, so
        // "pack --plain" alone has argc 3 against a needed 5 and ends in the usage text.
        int at = 2;
        if (std::strcmp(argv[at], "--plain") == 0) {
            options.scrambled = false;
            ++at;
        }
        if (argc != at + 2) return Usage();
        std::string error;
        if (!kvarchive::PackFolder(argv[at], argv[at + 1], options, error)) {
            std::fprintf(stderr, "kvdisc: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::vector<uint8_t> image;
    kvarchive::Directory dir;
    if (cmd == "list" && argc == 3) {
        if (!Load(argv[2], image, dir)) return 1;
        for (const auto& e : dir.entries)
            if (e.usable) std::printf("%s %u\n", e.name.c_str(), e.size);
        return 0;
    }
    if (cmd == "check" && argc == 3) {
        if (!Load(argv[2], image, dir)) return 1;
        for (const auto& p : dir.problems) std::printf("%s: %s\n", argv[2], p.c_str());
        std::printf("%s: %zu files, %s directory, %zu problems\n", argv[2], dir.entries.size(),
                    dir.scrambled ? "scrambled" : "plain", dir.problems.size());
        return dir.problems.empty() ? 0 : 1;
    }
    if (cmd == "extract" && argc == 4) {
        if (!Load(argv[2], image, dir)) return 1;
        std::string error;
        if (!kvarchive::ExtractAll(image, dir, argv[3], error)) {
            std::fprintf(stderr, "kvdisc: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // Reached by an unknown command and by a known one with the wrong number of arguments.
    return Usage();
}
