// kvcard: memory-card images and card folders.
//   kvcard pack DIR IMAGE     the card folder DIR (as `kestrava --card DIR` keeps it) as an image
//   kvcard unpack IMAGE DIR   an image as a card folder that `kestrava --card DIR` plays
//   kvcard empty IMAGE        a formatted, empty card
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hw/mc.h"
#include "mc/CardImageWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kvcard pack DIR IMAGE | kvcard unpack IMAGE DIR | kvcard empty IMAGE\n");
    return 2;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "kvcard: %s\n", what.c_str());
    return 1;
}

int Write(const std::string& path, const hw::mc::CardImage& card) {
    std::string error;
    return kvmc::WriteFile(path, kvmc::WriteCardImage(card), error) ? 0 : Fail(error);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    std::string error;
    if (command == "empty" && argc == 3) return Write(argv[2], kvmc::Empty());
    if (command == "pack" && argc == 4) {
        if (!std::filesystem::is_directory(argv[2])) return Fail(std::string(argv[2]) + " is not a folder");
        if (!hw::mc::AttachFolder(0, argv[2], error)) return Fail(error);
        hw::mc::CardImage card = hw::mc::Contents(0);
        hw::mc::DetachFolder(0);
        return Write(argv[3], card);
    }
    if (command == "unpack" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) return Fail(std::string("cannot read ") + argv[2]);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        hw::mc::CardImage card;
        if (!hw::mc::ParseCardImage(bytes.data(), bytes.size(), card, error)) return Fail(argv[2] + std::string(": ") + error);
        if (card.state != hw::mc::CardState::Formatted) return Fail("only a formatted card can be kept as a folder");
        return hw::mc::WriteCardFolder(argv[3], card, error) ? 0 : Fail(error);
    }
    return Usage();
}
