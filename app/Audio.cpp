#include "Audio.h"

#include <cstdio>
#include <string>

#include "System/System.h"
#include "backend/Audio.h"
#include "backend/Wav.h"
#include "hw/sound.h"

namespace app {
namespace {

struct AudioState {
    std::string wavPath;
    backend::WavWriter wav;
    CSystem::TICKHOOK previous = nullptr;
    bool active = false;
};

AudioState& S() {
    static AudioState s;
    return s;
}

void Hear(const int16_t* frames, size_t count) {
    AudioState& s = S();
    if (s.wav.IsOpen()) s.wav.Write(frames, count);
    backend::AudioQueue(frames, count);
}

// The mix follows the virtual clock: what the tick's time has made goes out now, so the speakers
// keep up with the picture.
void OnTick(CSystem* pSystem) {
    AudioState& s = S();
    if (s.previous) s.previous(pSystem);
    hw::sound::MixUntilNow();
}

} // namespace

const char* SetWav(kestrava::Options&, const char* value) {
    if (!*value) return "a file name";
    S().wavPath = value;
    return "";
}

bool StartAudio(bool window) {
    AudioState& s = S();
    if (!s.wavPath.empty()) {
        std::string why;
        if (!s.wav.Open(s.wavPath, hw::sound::kRate, 2, why)) {
            std::fprintf(stderr, "kestrava: cannot create the WAV file %s: %s\n", s.wavPath.c_str(), why.c_str());
            return false;
        }
    }
    // No speakers is no reason to stop: the run goes on silent.
    if (window) backend::AudioOpen(hw::sound::kRate);
    if (!s.wav.IsOpen() && !backend::AudioIsOpen()) return true;
    hw::sound::SetSink(&Hear);
    s.previous = CSystem::SetTickHook(&OnTick);
    s.active = true;
    return true;
}

bool FinishAudio() {
    AudioState& s = S();
    if (!s.active) return true;
    hw::sound::MixUntilNow();
    hw::sound::SetSink(nullptr);
    backend::AudioClose();
    s.active = false;
    if (!s.wav.IsOpen()) return true;
    if (s.wav.Close()) return true;
    std::fprintf(stderr, "kestrava: the WAV file %s could not be written whole\n", s.wavPath.c_str());
    return false;
}

} // namespace app
