// kvvan: writes a vehicle file. kvvan VARIANT OUT.van [CORRUPTION]
// VARIANT is one of the writer's named vehicles; CORRUPTION one of its named faults.
#include "van/VanWriter.h"

#include <cstdio>
#include <fstream>
#include <string>

// Writes one of the writer's named vehicles, optionally with a named fault put in. The fault name
// is resolved first, then the bytes are built in memory and only then is the output opened, so an
// unknown fault name or a writer exception leaves an existing file alone.
int main(int argc, char** argv)
{
    auto usage = [] {
        std::fprintf(stderr, "usage: kvvan VARIANT OUT.van [CORRUPTION]\nvariants:");
        for (const std::string& n : van::VariantNames())
            std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, "\ncorruptions:");
        for (van::Corruption c : van::AllCorruptions())
            std::fprintf(stderr, " %s", van::CorruptionName(c));
        std::fprintf(stderr, "\n");
        return 2;
    };
    if (argc < 3 || argc > 4)
        return usage();
    van::Corruption corruption = van::Corruption::None;
    if (argc == 4) {
        bool found = false;
        // Wrapping the name in std::string makes == compare characters rather than pointer
        // addresses.
        for (van::Corruption c : van::AllCorruptions())
            if (argv[3] == std::string(van::CorruptionName(c))) {
                corruption = c;
                found = true;
            }
        if (!found)
            return usage();
    }
    try {
        const std::vector<uint8_t> bytes = van::Write(van::Variant(argv[1]), corruption);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "kvvan: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvvan: %s\n", e.what());
        // The comma drops usage's 2: the lists of names are printed but the exit code is 1.
        return usage(), 1;
    }
    return 0;
}
