// The stream player on the I/O processor ("xavstrm.irx", remote-call server 0x7F7F7F7F), played
// by the host. It opens a stream file (loose on the disc, or a span of the disc's archive named
// "ARCHIVE:sector:bytes"), and while playing runs a stream clock on virtual time: it feeds the
// selected sound stream into the sound module's mixer a little ahead of the clock, and when a
// picture chunk or an event falls due it writes the chunk into the main processor's next receive
// buffer (announced in software registers 29 and 30, once register 31 is 1) and sends command 0
// with the option word the streamer reads. At the end (or at a packet it cannot read) it sends
// one command with the end bit and no data.
#pragma once

#include <cstdint>
#include <string>

namespace hw::xav {

constexpr unsigned int kServerId = 0x7F7F7F7F;
constexpr int kModuleVersion = 257; // 1.1
constexpr int kSectorBytes = 2048;
// The clock's step: sound and due packets are looked at every 10 ms of virtual time, and sound
// is kept queued this far ahead of the clock.
constexpr uint32_t kStepFrames = 480;
constexpr uint32_t kSoundLeadFrames = 9600;

// What the player holds, for tests and benchmarks.
struct PlayerView {
    bool open = false, playing = false, paused = false, ended = false;
    bool pictures = true, sound = true;
    int soundStream = 0;
    int volume = 16383;
    uint32_t clock = 0; // sample frames of the stream played
    int chunksPushed = 0, chunksDropped = 0;
    std::string name; // the name record of the last open
};
PlayerView View();
// Tests: the version word the module answers (257 after a reset).
void AnswerVersion(int version);

namespace detail {
void Serve(unsigned int fno, const uint8_t* send, int ssize, uint8_t* receive, int rsize);
void Reset();
} // namespace detail

} // namespace hw::xav
