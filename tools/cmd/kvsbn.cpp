// kvsbn: writes a subtitle file (.SBN) from a readable script (see tools/lib/sbn/SbnWriter.h).
//   kvsbn SCRIPT.txt OUT.SBN
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sbn/SbnWriter.h"

// Turns a text script into a binary subtitle file by way of an SbnDesc held in memory. The output
// is opened last, so a script that is refused leaves an existing file as it was.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvsbn SCRIPT.txt OUT.SBN\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "kvsbn: %s cannot be read\n", argv[1]);
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();
    sbn::SbnDesc desc;
    std::vector<uint8_t> bytes;
    std::string error;
    // The || stops at the first failure, so Write sees desc only after a successful parse, and
    // error holds the reason of the step that failed.
    if (!sbn::ParseScript(script.str(), desc, error) || !sbn::Write(desc, bytes, error)) {
        std::fprintf(stderr, "kvsbn: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kvsbn: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
