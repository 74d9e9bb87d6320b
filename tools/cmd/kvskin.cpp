// kvskin OUT [ENTRIES]: writes a skin bank of two skinned arms (two joints each; a long and a
// short one) and ENTRIES entries (default 2, at most 24) naming them in turn, with one flat
// coloured material per entry. The file is what asLoadSkinBank reads; `kvcheck skin OUT` lists it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "skin/SkinWriter.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kvskin OUT [ENTRIES]\n");
        return 2;
    }
    const long entries = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 2;
    if (entries < 1 || entries > 24) {
        std::fprintf(stderr, "kvskin: ENTRIES must be 1 to 24\n");
        return 2;
    }
    skin::BankDesc bank;
    bank.skins = {skin::Arm(40.0f, 8.0f), skin::Arm(25.0f, 6.0f)};
    bank.textures = skin::FlatMaterials({0x800000C0u, 0x8000C000u, 0x80C00000u}, static_cast<uint32_t>(entries));
    for (long i = 0; i < entries; ++i)
        bank.entries.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(i % 2), static_cast<uint32_t>(i)});
    std::vector<uint8_t> file;
    std::string error;
    if (!skin::WriteSkinBank(bank, file, error)) {
        std::fprintf(stderr, "kvskin: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "kvskin: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
