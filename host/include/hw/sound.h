// The sound module on the I/O processor ("soundm.irx", remote-call server 0x23112346), played by
// the host: it keeps up to 32 sample banks uploaded by the game, runs 48 voices from the command
// packets the game sends once a frame, and mixes them into 16-bit stereo at 48 kHz on the virtual
// clock: frame n of the mix is the sound at virtual time n / 48000 s. Commands take effect at the
// virtual time their call finishes.
//
// What the game sends is fixed by its driver; what the module does with it is ours:
// - Samples are 4-bit ADPCM (hw/adpcm.h), two samples a byte, entry type 0. A looping sample
//   restarts at its first sample with the decoder state of the start.
// - A level word 0..0x3FFF scales by L / 16384; 0x4000..0x7FFF by (L - 32768) / 16384, the same
//   size with the phase inverted.
// - Pitch word 4096 plays at the sample's own rate; the rate scales with the word.
// - A bus volume (0..4096) scales every voice whose flag word has that bus's bit.
// - The start adjustment of a voice (CMD_CNL_ADJ) skips that many samples at its next start.
// - Reverb: voices with the reverb bit feed one echo whose delay follows the mode and whose
//   level is the depth (0..32767); it is heard only while switched on.
// - Headroom: the voices, their echo and the stream are summed and then brought to a quarter
//   (-12 dB), so a voice at full level on full buses (or a full-scale stream frame) is a quarter of
//   full scale and a busy moment of several loud voices over the music stays inside 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hw::sound {

constexpr unsigned int kServerId = 0x23112346;
constexpr int kVersion = 755;
constexpr int kVoices = 48;
constexpr int kBanks = 32;
constexpr int kMaxSamples = 24;
constexpr int kRate = 48000;
// One upload carries at most this much sample data; a bank holds at most two parts.
constexpr uint32_t kPartBytes = 409600;
constexpr uint32_t kMaxBankBytes = 2 * kPartBytes;

// Remote-call numbers and frame-packet commands, as the game's driver sends them.
enum : unsigned int {
    kRpcVersion = 0x8000,
    kRpcInit = 0x8100,
    kRpcBankClear = 0x8300,
    kRpcUpload = 0x1000,   // + bank
    kRpcUploadEx = 0x1100, // + bank
    kRpcFrame = 0xFFFF,
};
enum Command : uint32_t {
    kNop = 0x0004,
    kReg = 0x010C,
    kUnreg = 0x0208,
    kPlay = 0x0310,
    kStop = 0x0408,
    kPitch = 0x050C,
    kPause = 0x0608,
    kResume = 0x0708,
    kFlags = 0x080C,
    kAdjust = 0x090C,
    kVolMono = 0x0A0C,
    kVolStereo = 0x0B10,
    kBusVol = 0x0C0C,
    kReverbSet = 0x0D0C,
    kPush = 0x0E04,
    kPop = 0x0F04,
    kReverbMode = 0x1010,
};
// Flag bits the module itself looks at.
constexpr uint32_t kFlagReverb = 0x00100000;
constexpr uint32_t BusBit(int bus) { return 0x01000000u >> bus; }

// ---- Output ---------------------------------------------------------------------------------------
// Receives the mix as it is made, in order, as interleaved left/right frames.
using Sink = std::function<void(const int16_t* frames, size_t count)>;
void SetSink(Sink sink);
// Mixes up to the present virtual time. The module mixes by itself before every call it serves;
// the program asks once a tick and at the end of the run, so that the output is whole.
void MixUntilNow();
// Frames mixed since the start of the module's time line.
uint64_t FramesMixed();

// ---- Stream input ----------------------------------------------------------------------------------
// Sound that arrives already mixed (a movie's or a music stream's audio): interleaved 16-bit
// stereo frames at 48 kHz, added to the mix in order as it is made, at the level they come with.
// The queue holds at most kStreamFrames; frames beyond that are refused (the count taken is
// returned), so a producer running ahead of virtual time waits instead of growing it.
constexpr size_t kStreamFrames = kRate; // one second
size_t QueueStream(const int16_t* frames, size_t count);
size_t StreamQueued();
void ClearStream();

// ---- Introspection for tests ----------------------------------------------------------------------
struct VoiceView {
    bool registered = false;
    int id = -1;
    int priority = 0;
    bool sounding = false; // started and not at its end or stopped
    bool paused = false;
    int bank = -1, sample = -1;
    uint32_t flags = 0;
    int levelLeft = 0, levelRight = 0; // the level words as sent (0..32767)
    int pitch = 4096;
    uint64_t position = 0; // samples of the sample played so far (16.16 fixed point)
};
VoiceView Voice(int index);
// The voice that holds a sound id, or -1.
int VoiceOf(int id);

struct BankView {
    bool loaded = false;
    int samples = 0;
    uint32_t dataBytes = 0;
};
BankView Bank(int bank);
int BusVolume(int bus); // 0..4096
struct ReverbView {
    int mode = 0, depth = 0;
    bool on = false;
};
ReverbView Reverb();

// Every frame-packet command the module carried out, with the virtual time of its packet. Kept
// only while recording is on (off after a reset).
struct Logged {
    uint64_t atNs = 0;
    uint32_t word = 0;
    std::vector<int32_t> args;
};
void RecordCommands(bool on);
const std::vector<Logged>& Commands();
void ClearCommands();
// Tests: the version word the module answers (kVersion after a reset), to play another module.
void AnswerVersion(int version);
// Frame packets and uploads refused as malformed, since the last reset.
int RefusedPackets();
int RefusedUploads();

namespace detail {
// The server's function and the module's reset, for the remote-call layer (hw::sif::Reset).
void Serve(unsigned int fno, const uint8_t* send, int ssize, uint8_t* receive, int rsize);
void Reset();
} // namespace detail

} // namespace hw::sound
