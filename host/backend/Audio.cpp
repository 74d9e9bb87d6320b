/*
 * Sends 16-bit stereo frames to the default sound device through SDL's queue. A nonzero device id
 * marks the output as open: opening again then succeeds at once and keeps the first rate, while
 * queueing and closing return early when the id is zero. Opening also sets the byte limit that
 * queueing fills up to, dropping the frames beyond it.
 */
#include "backend/Audio.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#ifdef KV_HAVE_SDL2
#include <SDL.h>
#endif

namespace backend {

#ifdef KV_HAVE_SDL2

namespace {
SDL_AudioDeviceID g_device = 0;
uint32_t g_mostQueuedBytes = 0;

// The sound libraries under SDL write their own complaints straight to the error stream (a machine
// without a sound device gets a screenful); while the device opens they go nowhere, and a failure
// is told as one line of ours.
class QuietErrorStream {
public:
    // Flushed first so that text already buffered still reaches the real stream; without a saved
    // copy nothing is redirected, as it could not be restored.
    QuietErrorStream() {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietErrorStream() {
        std::fflush(stderr);
        if (m_saved < 0) return;
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    QuietErrorStream(const QuietErrorStream&) = delete;
    QuietErrorStream& operator=(const QuietErrorStream&) = delete;

private:
    int m_saved = -1;
};

bool Fail() {
    std::fprintf(stderr, "kestrava: no sound output: %s\n", SDL_GetError());
    return false;
}
} // namespace

bool AudioOpen(int rate) {
    if (g_device) return true;
    {
        // This object's block ends before Fail runs, so the error stream is back in place for its
        // message.
        QuietErrorStream quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = rate;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!g_device) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (!g_device) return Fail();
    // Whole frames of 4 bytes: a rate of 22050 gives 5512 frames, or 22048 bytes.
    g_mostQueuedBytes = static_cast<uint32_t>(rate) / 4 * 4;
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

bool AudioIsOpen() { return g_device != 0; }

void AudioQueue(const int16_t* frames, size_t count) {
    if (!g_device || count == 0) return;
    const uint32_t queued = SDL_GetQueuedAudioSize(g_device);
    // Without this return the unsigned subtraction below would wrap when the queue is over the
    // limit.
    if (queued >= g_mostQueuedBytes) return;
    const size_t room = (g_mostQueuedBytes - queued) / 4;
    const size_t n = count < room ? count : room;
    SDL_QueueAudio(g_device, frames, static_cast<uint32_t>(n * 4));
}

void AudioClose() {
    if (!g_device) return;
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

#else

bool AudioOpen(int) {
    std::fprintf(stderr, "kestrava: no sound output: this build has no SDL2\n");
    return false;
}
bool AudioIsOpen() { return false; }
void AudioQueue(const int16_t*, size_t) {}
void AudioClose() {}

#endif

} // namespace backend
