// kvlevel write DESCRIPTION OUT: writes the level package of a readable description (the form of
// data/levels/*.txt). kvlevel list FILE: one line per section of a level package.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "level/LevelWriter.h"

// Reads a text description and writes it as a binary package, or prints one line per section of an
// existing package; the verb decides how the shared input stream is consumed. The package is built
// whole in memory before the output is opened, so a description that throws leaves an existing
// output untouched.
int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    // Verb and argument count are tested together because the write path indexes argv[3], which is
    // a file name only when argc is 4.
    if (!((verb == "write" && argc == 4) || (verb == "list" && argc == 3))) {
        std::fprintf(stderr, "usage: kvlevel write DESCRIPTION OUT | kvlevel list FILE\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kvlevel: cannot read %s\n", argv[2]);
        return 1;
    }
    if (verb == "list") {
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& line : kvlevel::ListSections(file))
            std::printf("%s\n", line.c_str());
        return 0;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> file;
    try {
        file = kvlevel::Write(kvlevel::Parse(text.str()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvlevel: %s\n", e.what());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "kvlevel: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
