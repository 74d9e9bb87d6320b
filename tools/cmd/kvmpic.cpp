// kvmpic [--flags N] [--quantiser Q] [--stream] IN.ppm OUT: encodes an image as one movie
// picture in the form the image processing unit decodes (the .xav writer stores these), or with
// --stream as a standard intra-only MPEG video elementary stream of the same picture, which any
// MPEG player shows. N is the picture's flag byte (bit 7 MPEG-1, 6 non-linear quantiser scale,
// 5 second AC table, 4 alternate scan, 2 dct_type per macroblock, 1-0 DC precision; default
// 0); Q the quantiser code 1..31 (default 2). Only whole 16 x 16 macroblocks are coded.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mpic/PicEncoder.h"
#include "mpic/Ppm.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kvmpic [--flags N] [--quantiser Q] [--stream] IN.ppm OUT\n");
    return 2;
}

bool Number(const char* text, int lo, int hi, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (!*text || *end || v < lo || v > hi) return false;
    value = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    mpic::PicDesc desc;
    bool stream = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        int v = 0;
        if (a == "--stream") {
            stream = true;
        } else if (a == "--flags" && i + 1 < argc && Number(argv[i + 1], 0, 255, v)) {
            desc.flags = uint8_t(v);
            ++i;
        } else if (a == "--quantiser" && i + 1 < argc && Number(argv[i + 1], 1, 31, v)) {
            desc.quantiser = v;
            ++i;
        } else if (!a.empty() && a[0] != '-') {
            files.push_back(a);
        } else {
            return Usage();
        }
    }
    if (files.size() != 2) return Usage();
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kvmpic: cannot read %s\n", files[0].c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mpic::RgbaImage image;
    std::string error;
    if (!mpic::ReadPpm(bytes, image, error)) {
        std::fprintf(stderr, "kvmpic: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> out;
    try {
        out = stream ? mpic::EncodeElementaryStream(image.rgba.data(), image.rgba.size(), image.width, image.height, desc)
                     : mpic::EncodePicture(image.rgba.data(), image.rgba.size(), image.width, image.height, desc);
    } catch (const mpic::EncodeError& e) {
        std::fprintf(stderr, "kvmpic: %s: %s\n", files[0].c_str(), e.what());
        return 1;
    }
    std::ofstream o(files[1], std::ios::binary | std::ios::trunc);
    if (!o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()))) {
        std::fprintf(stderr, "kvmpic: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}
