// kvlayout DESC OUT [--card-file] [--flip OFFSET]...: writes the arena layout image ("JRAL") of a
// readable layout description (tools/lib/layout/LayoutWriter.h); each --flip changes one byte
// afterwards, the checksum left as it was, for a refused image. --card-file writes the image as the
// arena layout file the editor saves and loads: a card folder holds it as
// BESLES-12345ARENA/a-NAME, NAME the name the editor's file list shows.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "layout/LayoutWriter.h"
#include "saves/SaveFileWriter.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kvlayout DESC OUT [--card-file] [--flip OFFSET]...\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "kvlayout: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> image;
    try {
        image = kvlayout::Write(kvlayout::ParseText(text.str()));
        bool cardFile = false;
        for (int i = 3; i < argc; ++i) {
            if (std::string(argv[i]) == "--card-file") {
                cardFile = true;
                continue;
            }
            if (std::string(argv[i]) != "--flip" || i + 1 >= argc) throw std::runtime_error(std::string("unknown option ") + argv[i]);
            kvlayout::FlipByte(image, std::stoul(argv[++i]));
        }
        if (cardFile) image = kvsave::LayoutFile(image);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvlayout: %s: %s\n", argv[1], e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::fprintf(stderr, "kvlayout: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
