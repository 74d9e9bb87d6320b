// kvgps OUT SHAPE...: writes an exported geometry file of the kind OUT's extension names (".gps",
// ".cps" or ".kps"), one model per SHAPE, each a single buffer drawn with material 0:
// "box:W,H,D", "ramp:W,H,D" (rising along +z) or "car". The game reads the file with
// loadLod0FromGps2, loadLod0FromCps2 or loadLod0FromKps2 (its first model); `kvcheck gps OUT`
// lists every model.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "gps/GpsWriter.h"

namespace {

bool Sizes(const std::string& text, float& w, float& h, float& d) {
    char end = 0;
    return std::sscanf(text.c_str(), "%f,%f,%f%c", &w, &h, &d, &end) == 3 && w > 0 && h > 0 && d > 0;
}

bool Shape(const std::string& arg, gps::ModelDesc& model) {
    float w = 0, h = 0, d = 0;
    if (arg == "car") {
        model.buffers.push_back({0, gps::CarBody()});
        return true;
    }
    if (arg.rfind("box:", 0) == 0 && Sizes(arg.substr(4), w, h, d)) {
        model.buffers.push_back({0, gps::Box(w, h, d)});
        return true;
    }
    if (arg.rfind("ramp:", 0) == 0 && Sizes(arg.substr(5), w, h, d)) {
        model.buffers.push_back({0, gps::Ramp(w, h, d)});
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kvgps OUT.gps|OUT.cps|OUT.kps box:W,H,D|ramp:W,H,D|car...\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string ext = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    gps::Export kind = gps::Export::Gps2;
    if (ext == gps::ExtensionOf(gps::Export::Cps2)) kind = gps::Export::Cps2;
    else if (ext == gps::ExtensionOf(gps::Export::Kps2)) kind = gps::Export::Kps2;
    else if (ext != gps::ExtensionOf(gps::Export::Gps2)) {
        std::fprintf(stderr, "kvgps: %s: the name must end in .gps, .cps or .kps\n", argv[1]);
        return 2;
    }
    std::vector<gps::ModelDesc> models;
    for (int i = 2; i < argc; ++i) {
        gps::ModelDesc m;
        if (!Shape(argv[i], m)) {
            std::fprintf(stderr, "kvgps: %s: not box:W,H,D, ramp:W,H,D or car (sizes above 0)\n", argv[i]);
            return 2;
        }
        models.push_back(m);
    }
    const std::vector<uint8_t> file = gps::WriteExport(kind, models);
    std::ofstream stream(out, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!stream) {
        std::fprintf(stderr, "kvgps: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
