// kvfep OUTDIR [main|card]: writes a sample front-end project set (the ".FEP" with its ".PST",
// ".IMG", ".BKS", TSTRINGS.TXT and FLOAD.BMP) below OUTDIR, in the disc's folder layout.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fep/SampleMenus.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kvfep OUTDIR [main|card]\n");
        return 2;
    }
    const std::string which = argc == 3 ? argv[2] : "main";
    // Rejecting other names here lets the choice below treat everything that is not "main" as
    // "card".
    if (which != "main" && which != "card") {
        std::fprintf(stderr, "kvfep: unknown project %s\n", which.c_str());
        return 2;
    }
    const kvfep::Files files = which == "main" ? kvfep::BuildProject(kvfep::MainMenuProject(), kvfep::kMainMenuName)
                                               : kvfep::BuildProject(kvfep::CardProject(), kvfep::kCardName);
    for (const auto& [name, data] : files) {
        // The name is const in this loop, so the separators are changed in a copy: "A\B.FEP"
        // becomes "A/B.FEP", which gives real folders on systems where a backslash is an ordinary
        // character.
        std::string rel = name;
        for (char& c : rel)
            if (c == '\\') c = '/';
        std::filesystem::path path = std::filesystem::path(argv[1]) / rel;
        std::error_code ec;
        // With ec passed, a failure here does not throw; a folder that is still absent shows up as
        // a failed stream below.
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Also catches a file that never opened, since the stream keeps its failed state through
        // write. Files from earlier rounds stay on disk.
        if (!out) {
            std::fprintf(stderr, "kvfep: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s (%zu bytes)\n", path.string().c_str(), data.size());
    }
    return 0;
}
