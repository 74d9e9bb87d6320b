// kvblk: writes the sample-bank block files a manifest describes. kvblk MANIFEST DATA_DIR OUT_DIR
// Each block goes to OUT_DIR under its game name, backslashes as folders ("audio\stunts.blk" ->
// OUT_DIR/audio/stunts.blk); WAV sources are found below DATA_DIR.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "blk/Manifest.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kvblk MANIFEST DATA_DIR OUT_DIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "kvblk: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    if (!kvblk::ParseManifest(text, argv[2], blocks, why)) {
        std::fprintf(stderr, "kvblk: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    for (const kvblk::NamedBlock& b : blocks) {
        std::string name = b.name;
        for (char& c : name)
            if (c == '\\') c = '/';
        const std::filesystem::path path = std::filesystem::path(argv[3]) / name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        const std::vector<uint8_t> bytes = kvblk::WriteBlock(b.block);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "kvblk: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s: %zu banks, %zu bytes\n", path.string().c_str(), b.block.banks.size(), bytes.size());
    }
    return 0;
}
