// kvmission: writes a mission file (".mps", version 21) from its readable description.
//   kvmission DESCRIPTION.txt OUT.mps
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "mps/MpsText.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvmission DESCRIPTION.txt OUT.mps\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "kvmission: cannot read %s\n", argv[1]);
        return 1;
    }
    mps::Bytes bytes;
    try {
        // Files a description embeds are named from its own folder.
        bytes = mps::Write(mps::ParseText(text.str(), std::filesystem::path(argv[1]).parent_path().string()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvmission: %s: %s\n", argv[1], e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kvmission: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
