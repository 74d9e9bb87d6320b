// kvtoyarc OUT PROPTABLE...: packs prop tables (kvprop) into a toy archive, one toy per table in
// the order given; kvtoyarc --sample OUT writes the sample disc's 25-toy archive.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toyarc/ToyArcWriter.h"

int main(int argc, char** argv) {
    const bool sample = argc == 3 && std::string(argv[1]) == "--sample";
    if (argc < 3) {
        std::fprintf(stderr, "usage: kvtoyarc OUT PROPTABLE... | kvtoyarc --sample OUT\n");
        return 2;
    }
    std::vector<uint8_t> archive;
    std::string error;
    if (sample) {
        if (!kvtoyarc::WriteToyArchive(kvtoyarc::SampleArchive(), archive, error)) {
            std::fprintf(stderr, "kvtoyarc: %s\n", error.c_str());
            return 1;
        }
    } else {
        // Tables written by kvprop are packed as they are, each at a 128-byte boundary.
        std::vector<std::vector<uint8_t>> tables;
        for (int i = 2; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "kvtoyarc: cannot read %s\n", argv[i]);
                return 1;
            }
            tables.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        archive = kvtoyarc::PackToyArchive(tables);
    }
    const char* outName = sample ? argv[2] : argv[1];
    std::ofstream out(outName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    if (!out) {
        std::fprintf(stderr, "kvtoyarc: cannot write %s\n", outName);
        return 1;
    }
    return 0;
}
