// kvsubfont: writes the subtitle font (SUBS.BNK) from a glyph sheet and its metrics.
//   kvsubfont SHEET.png METRICS.txt OUT.BNK
#include <cstdio>
#include <fstream>

#include "subfont/SubFontWriter.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kvsubfont SHEET.png METRICS.txt OUT.BNK\n");
        return 2;
    }
    kvfont::FontDesc font;
    std::string error;
    if (!subfont::ReadSheetFont(argv[1], argv[2], font, error)) {
        std::fprintf(stderr, "kvsubfont: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = subfont::Write(font);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kvsubfont: %s cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
