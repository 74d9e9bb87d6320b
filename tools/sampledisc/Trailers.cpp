// The films' trailer movies, "MOVIES\TRAILERS\<film>_TR.XAV": a second of drawn pictures, then for
// each of the film's clip slots two seconds in which the movie hands the picture to the game (its
// video switched off) and a second of its own again, opening with a tune of the film's. The game replays
// the player's clip of each slot in those windows, so each movie has as many windows as its film
// has slots.
#include <cstdio>
#include <string>
#include <vector>

#include "Contributor.h"
#include "iop/xavstrm/XavFormat.h"
#include "xav/XavPictures.h"
#include "xav/XavWriter.h"

namespace {

constexpr uint32_t kLead = 25, kWindow = 50, kBetween = 25; // pictures, 25 a second
constexpr int kWidth = 64, kHeight = 48;                    // whole macroblocks, 4:3

struct STrailer {
    const char* name;
    int slots;   // the film's movie slots
    double root; // the tune's first note
};
constexpr STrailer kTrailers[] = {
    {"MOVIES\\TRAILERS\\LONDO_TR.XAV", 6, 261.63}, {"MOVIES\\TRAILERS\\LOUIS_TR.XAV", 5, 293.66},
    {"MOVIES\\TRAILERS\\BANGK_TR.XAV", 4, 329.63}, {"MOVIES\\TRAILERS\\ALPS_TR.XAV", 4, 349.23},
    {"MOVIES\\TRAILERS\\EGYPT_TR.XAV", 5, 392.00}, {"MOVIES\\TRAILERS\\MONAC_TR.XAV", 4, 440.00},
};

kvxav::XavDesc TrailerMovie(const STrailer& t) {
    kvxav::XavDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    const uint32_t pictures = kLead + uint32_t(t.slots) * (kWindow + kBetween);
    desc.pictures = kvxav::DrawnPictures(kWidth, kHeight, pictures);
    for (uint32_t k = 0; k < uint32_t(t.slots); ++k) {
        const uint32_t off = kLead + k * (kWindow + kBetween);
        desc.pictureStates.push_back({off, false});
        desc.pictureStates.push_back({off + kWindow, true});
    }
    // A rising figure of four notes a second over the opening second and the first window (the
    // game's own sound takes over in the windows; a longer tune would only make the disc bigger).
    constexpr uint32_t kBeat = hw::xav::kSampleRate / 4;
    std::vector<double> notes;
    for (uint32_t beat = 0; beat < (kLead + kWindow) * hw::xav::kFramesPerPicture / kBeat; ++beat)
        notes.push_back(t.root * (1.0 + 0.125 * (beat % 4)));
    desc.sound.push_back(kvxav::Tune(notes, kBeat, 5000));
    return desc;
}

bool WriteTrailers(const kvdisc::DiscBuild& build) {
    for (const STrailer& t : kTrailers) {
        std::string error;
        const std::vector<uint8_t> bytes = kvxav::WriteXav(TrailerMovie(t), &error);
        if (bytes.empty()) {
            std::fprintf(stderr, "Trailers: %s: %s\n", t.name, error.c_str());
            return false;
        }
        if (!kvdisc::StageFile(build, t.name, bytes, "Trailers")) return false;
    }
    return true;
}

const kvdisc::Register kRegister("Trailers", 45, WriteTrailers);

} // namespace
