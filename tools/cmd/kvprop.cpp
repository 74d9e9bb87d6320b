// kvprop DESCRIPTION OUT: writes the prop table of a readable description, one statement a line:
// "shared-texture 0xAABBGGRR", "crate SIZE", "fence WIDTH HEIGHT", "hoop RADIUS", "gate" or "empty"
// ("#" starts a comment).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "prop/PropWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvprop DESCRIPTION OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kvprop: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    kvprop::TableDesc desc;
    std::vector<uint8_t> table;
    std::string error;
    if (!kvprop::ParseDescription(text.str(), desc, error) || !kvprop::WritePropTable(desc, table, error)) {
        std::fprintf(stderr, "kvprop: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    if (!out) {
        std::fprintf(stderr, "kvprop: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
