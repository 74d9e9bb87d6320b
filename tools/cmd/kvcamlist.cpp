// kvcamlist DESCRIPTION OUT: writes a replay's camera list from a readable description, one entry
// a line: "FRAME TYPE X Y Z LX LY LZ" (the camera at X Y Z looking at LX LY LZ; TYPE 0 static,
// 1 watch, 2 watch and zoom, 3 chase; "#" starts a comment). kvcamlist --sample OUT writes the
// sample stunt's four-cut list.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camlist/CamlistWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvcamlist DESCRIPTION|--sample OUT\n");
        return 2;
    }
    std::vector<camlist::Entry> entries;
    if (std::string(argv[1]) == "--sample") {
        entries = camlist::SampleList();
    } else {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kvcamlist: cannot read %s\n", argv[1]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!camlist::ParseDescription(text.str(), entries, error)) {
            std::fprintf(stderr, "kvcamlist: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
    }
    const std::vector<uint8_t> bytes = camlist::Write(entries);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "kvcamlist: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
