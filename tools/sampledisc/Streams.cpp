// The streamed files: the in-play music, short generated tunes with one sound stream for each
// "^N" the stunts name; the licence movie played before the menus, the rolling demo and the outro.
#include <cstdio>
#include <string>
#include <vector>

#include "Contributor.h"
#include "iop/xavstrm/XavFormat.h"
#include "xav/LicenceMovie.h"
#include "xav/XavPictures.h"
#include "xav/XavWriter.h"

namespace {

constexpr uint32_t kBeat = hw::xav::kSampleRate / 4; // a quarter of a second
constexpr int kLevel = 6000;

// Notes of a scale (Hz) picked by a small fixed walk, so each stream has its own tune.
std::vector<double> Melody(int seed, int beats) {
    static const double scale[] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
    std::vector<double> notes;
    int at = seed % 8;
    for (int i = 0; i < beats; ++i) {
        notes.push_back(i % 8 == 7 ? 0.0 : scale[at] / (seed % 2 ? 2.0 : 1.0));
        at = (at + 3 + seed + i % 3) % 8;
    }
    return notes;
}

bool Stage(const kvdisc::DiscBuild& build, const char* name, const kvxav::XavDesc& desc) {
    std::string error;
    const std::vector<uint8_t> bytes = kvxav::WriteXav(desc, &error);
    if (bytes.empty()) {
        std::fprintf(stderr, "Streams: %s: %s\n", name, error.c_str());
        return false;
    }
    return kvdisc::StageFile(build, name, bytes, "Streams");
}

bool Music(const kvdisc::DiscBuild& build, const char* name, int streams, int seed) {
    kvxav::XavDesc desc;
    for (int s = 0; s < streams; ++s) desc.sound.push_back(kvxav::Tune(Melody(seed + s, 16), kBeat, kLevel));
    return Stage(build, name, desc);
}

// Each film's music, as the level list names it: the file, its streams ("^0", "^1", ...) and the
// seed of its melodies.
struct SMusic {
    const char* name;
    int streams, seed;
};
constexpr SMusic kMusic[] = {
    {"AUDIO\\LONDON.XAV", 3, 1}, {"AUDIO\\LOUISIAN.XAV", 2, 5}, {"AUDIO\\PLACEHLD.XAV", 1, 9},
    {"AUDIO\\BANGKOK.XAV", 1, 13}, {"AUDIO\\ALPS.XAV", 2, 12}, {"AUDIO\\EGYPT.XAV", 1, 17},
    {"AUDIO\\MONACO.XAV", 2, 21},
    // The arena's: its tests, the skill tests, the stunt arena and the show recordings.
    {"AUDIO\\ARENA.XAV", 1, 23},
};

// A movie of drawn pictures over a tune of its own, for the movies the game plays whole: the
// rolling demo the main menu starts when left alone, and the outro after the career's last film.
kvxav::XavDesc DrawnMovie(uint32_t seconds, int seed) {
    constexpr int kWidth = 64, kHeight = 48; // whole macroblocks, 4:3
    kvxav::XavDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.pictures = kvxav::DrawnPictures(kWidth, kHeight, seconds * hw::xav::kPicturesPerSecond);
    desc.sound.push_back(kvxav::Tune(Melody(seed, int(seconds) * 4), kBeat, kLevel));
    return desc;
}

bool WriteStreams(const kvdisc::DiscBuild& build) {
    for (const SMusic& m : kMusic)
        if (!Music(build, m.name, m.streams, m.seed)) return false;
    return Stage(build, "MOVIES\\LICENSE.XAV", kvxav::LicenceMovie()) &&
           Stage(build, "MOVIES\\ROLLING.XAV", DrawnMovie(12, 3)) && Stage(build, "MOVIES\\OUTRO.XAV", DrawnMovie(8, 7));
}

kvdisc::Register s_register("Streams", 45, &WriteStreams);

} // namespace
