// kvxav: writes a stream file.
//   kvxav OUT.xav [--size WxH [--pictures N] [--ppm FILE]... [--quantiser Q] [--per-chunk K]]
//                 [--wav FILE | --tone HZ:SECONDS]... [--clock PICTURE:FRAMES]... [--state PICTURE:0|1]...
//                 [--length SECONDS]
// Pictures are encoded for the movie decoder: N test pictures drawn by the writer, then each
// --ppm image (binary PPM of the --size given), quantiser scale code Q (1..31, default 2). Each
// --wav or --tone adds one sound stream (WAV files: 16-bit stereo at 48,000 Hz).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "backend/Wav.h"
#include "iop/xavstrm/XavFormat.h"
#include "mpic/PicEncoder.h"
#include "mpic/Ppm.h"
#include "xav/XavPictures.h"
#include "xav/XavWriter.h"

namespace {

// Builds a stream file from options in two passes. The option loop collects sounds, clock changes
// and picture states straight into an XavDesc, but only notes the picture count, the image names
// and the quantiser. Pictures are encoded after the loop, WriteXav then turns the description into
// bytes, and the output is opened last, so an earlier failure leaves an existing file untouched.
int Usage() {
    std::fprintf(stderr, "usage: kvxav OUT.xav [--size WxH [--pictures N] [--ppm FILE]... [--quantiser Q] [--per-chunk K]]\n"
                         "             [--wav FILE | --tone HZ:SECONDS]... [--clock PICTURE:FRAMES]... [--state PICTURE:0|1]...\n"
                         "             [--length SECONDS]\n");
    return 2;
}

// Splits at the first separator and wants strtod to stop exactly there and then at the end of the
// text, so trailing characters are refused: "440:2.5" gives 440 and 2.5, while "440:2s" fails. On
// failure a and b may already have been changed.
bool Pair(const std::string& s, char sep, double& a, double& b) {
    const size_t at = s.find(sep);
    if (at == std::string::npos) return false;
    char* end = nullptr;
    a = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + at) return false;
    b = std::strtod(s.c_str() + at + 1, &end);
    return *end == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    kvxav::XavDesc desc;
    int pictures = 0, quantiser = 2;
    std::vector<std::string> images;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        // Each option takes exactly one value, so a name in last place is a usage error.
        if (i + 1 >= argc) return Usage();
        const std::string arg = argv[++i];
        double a = 0, b = 0;
        // A malformed value makes its own condition false, and since no other branch has that name
        // it falls through to the usage message.
        if (opt == "--size" && Pair(arg, 'x', a, b)) {
            desc.width = static_cast<int>(a);
            desc.height = static_cast<int>(b);
        } else if (opt == "--pictures") {
            pictures = std::atoi(arg.c_str());
        } else if (opt == "--ppm") {
            images.push_back(arg);
        } else if (opt == "--quantiser") {
            quantiser = std::atoi(arg.c_str());
        } else if (opt == "--per-chunk") {
            desc.picturesPerChunk = std::atoi(arg.c_str());
        } else if (opt == "--tone" && Pair(arg, ':', a, b) && b > 0) {
            // Seconds become a count of sample frames with the fraction dropped: 0.5 seconds at
            // 48,000 Hz is 24,000. The test for b > 0 keeps negative lengths out of the unsigned
            // conversion.
            desc.sound.push_back(kvxav::Tone(a, static_cast<uint32_t>(b * hw::xav::kSampleRate), 8000));
        } else if (opt == "--wav") {
            backend::WavData wav;
            std::string why;
            if (!backend::ReadWav(arg, wav, why)) {
                std::fprintf(stderr, "kvxav: %s: %s\n", arg.c_str(), why.c_str());
                return 1;
            }
            // Samples are passed on without resampling or channel mixing, so a file in another
            // form is refused here.
            if (wav.rate != static_cast<int>(hw::xav::kSampleRate) || wav.channels != 2) {
                std::fprintf(stderr, "kvxav: %s: streams take 16-bit stereo at 48,000 Hz\n", arg.c_str());
                return 1;
            }
            desc.sound.push_back(std::move(wav.samples));
        } else if (opt == "--clock" && Pair(arg, ':', a, b)) {
            // The frame count is stored signed, so "3:-2" records a change of -2 at picture 3.
            desc.clockChanges.push_back({static_cast<uint32_t>(a), static_cast<int16_t>(b)});
        } else if (opt == "--state" && Pair(arg, ':', a, b)) {
            desc.pictureStates.push_back({static_cast<uint32_t>(a), b != 0});
        } else if (opt == "--length" && std::atof(arg.c_str()) > 0) {
            desc.lengthFrames = static_cast<uint32_t>(std::atof(arg.c_str()) * hw::xav::kSampleRate);
        } else {
            return Usage();
        }
    }
    // Encoding waits until all options are known, so --size and --quantiser apply wherever they
    // stand on the command line. Drawn pictures come before the images, whatever the order of
    // their options.
    try {
        for (int p = 0; p < pictures; ++p)
            desc.pictures.push_back(kvxav::EncodedPicture(kvxav::DrawnPicture(desc.width, desc.height, static_cast<uint32_t>(p)),
                                                          desc.width, desc.height, quantiser));
        for (const std::string& name : images) {
            std::ifstream in(name, std::ios::binary);
            // A stream that did not open yields an empty vector here, so that case can be sorted
            // out below with the other reasons.
            const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            mpic::RgbaImage image;
            std::string why;
            // A non-empty why marks failure. The sizes are compared only after ReadPpm succeeds,
            // as image has no usable dimensions before that.
            if (!in.is_open())
                why = "cannot read it";
            else if (mpic::ReadPpm(file, image, why) && (image.width != desc.width || image.height != desc.height))
                why = "its size is not the stream's " + std::to_string(desc.width) + " x " + std::to_string(desc.height);
            if (!why.empty()) {
                std::fprintf(stderr, "kvxav: %s: %s\n", name.c_str(), why.c_str());
                return 1;
            }
            desc.pictures.push_back(kvxav::EncodedPicture(image.rgba, image.width, image.height, quantiser));
        }
    } catch (const mpic::EncodeError& e) {
        std::fprintf(stderr, "kvxav: %s\n", e.what());
        return 1;
    }
    std::string error;
    const std::vector<uint8_t> bytes = kvxav::WriteXav(desc, &error);
    // An empty result is the writer's failure signal, with the reason in error.
    if (bytes.empty()) {
        std::fprintf(stderr, "kvxav: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kvxav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
