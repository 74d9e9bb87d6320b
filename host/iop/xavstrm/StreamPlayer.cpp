/*
 * Opens a stream file, plays it against a clock of sample frames, and answers the remote calls
 * that control it. Serve dispatches each call: Open loads and parses the file, Play starts a chain
 * of Step events, and every Step feeds sound, sends the packets now due, advances the clock and
 * schedules the next Step. One static Player holds all the state. Open has to succeed before Play
 * does anything. Stopping, ending and resetting raise the generation number, which turns Steps
 * already scheduled into no-ops.
 */
#include "StreamPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "XavFormat.h"
#include "hw/clock.h"
#include "hw/disc.h"
#include "hw/sound.h"
#include "hw/trace.h"
#include "sce/sifcmd.h"

namespace hw::xav {
namespace {

// The module's remote calls, as the streamer sends them.
enum : unsigned int {
    kQueryVersion = 0,
    kInit = 1,
    kPlay = 2,
    kStop = 3,
    kVideo = 4,
    kAudio = 5,
    kPause = 6,
    kSoundStream = 7,
    kExit = 8,
    kVolume = 9,
    kFileName = 0x9000,
};
// Bits of the option word of a pushed command.
constexpr uint32_t kOptEnd = 0x10, kOptState = 0x20, kOptStateChanged = 0x40, kOptClock = 0x80;
// 480 frames at 48,000 Hz make 10,000,000 ns. The product is 480,000,000,000, past 32 bits, hence
// the 64-bit first factor.
constexpr uint64_t kStepNs = uint64_t{kStepFrames} * 1000000000u / kSampleRate;

// A stream file's bytes, read whole (megabytes for a movie) without zero-filling them first.
struct FileBytes {
    std::unique_ptr<uint8_t[]> bytes;
    size_t count = 0;
    const uint8_t* data() const { return bytes.get(); }
    size_t size() const { return count; }
    void clear() {
        bytes.reset();
        count = 0;
    }
};

// Two cursors walk the same packet list: soundAt runs up to kSoundLeadFrames ahead of the clock,
// while next stays at the clock and passes over sound packets.
struct Player {
    int version = kModuleVersion;
    unsigned generation = 0; // steps scheduled before a stop or reset do nothing
    FileBytes file;
    Stream stream;
    uint32_t bufferBytes = 0;
    PlayerView view;
    size_t next = 0;       // the next packet other than sound
    size_t soundAt = 0;    // the sound packet being fed, and the frames of it fed
    uint32_t soundFed = 0;
    int buffer = 0;        // the receive buffer the next chunk goes to
};

Player& P() {
    static Player p;
    return p;
}

// A call with fewer than 4 bytes of argument reads as 0. The copy also spares the caller any
// alignment rule.
uint32_t Word(const uint8_t* send, int ssize) {
    uint32_t w = 0;
    if (send && ssize >= 4) std::memcpy(&w, send, 4);
    return w;
}

bool ReadHostSpan(const std::string& consoleName, uint64_t offset, uint64_t bytes, bool whole,
                  FileBytes& out) {
    std::string hostPath;
    if (!hw::disc::Find(consoleName.c_str(), hostPath)) return false;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const uint64_t length = static_cast<uint64_t>(in.tellg());
    if (whole) offset = 0, bytes = length;
    // The offset is tested first so that length - offset cannot wrap below zero.
    if (offset > length || bytes > length - offset) return false;
    out.bytes = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    out.count = bytes;
    in.seekg(static_cast<std::streamoff>(offset));
    return bytes == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.bytes.get()), static_cast<std::streamsize>(bytes)));
}

// "ARCHIVE:sector:bytes" names a span of the archive; anything else is a file of its own.
bool ReadNamed(const std::string& record, FileBytes& out) {
    const size_t second = record.rfind(':');
    // The two separators are searched from the right, so the archive's own name may contain
    // colons. A colon at position 0 has nothing before it, and second - 1 would wrap.
    const size_t first = second == std::string::npos || second == 0 ? std::string::npos : record.rfind(':', second - 1);
    // Ten digits at most keep the sector times 2,048 well inside 64 bits. A record "A:3:5000"
    // reads 5,000 bytes from offset 6,144; a field that is not all digits makes the whole record a
    // plain file name.
    auto digits = [](const std::string& s) { return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), ::isdigit); };
    if (first != std::string::npos) {
        const std::string sector = record.substr(first + 1, second - first - 1), size = record.substr(second + 1);
        if (digits(sector) && digits(size))
            return ReadHostSpan(record.substr(0, first), std::strtoull(sector.c_str(), nullptr, 10) * kSectorBytes,
                                std::strtoull(size.c_str(), nullptr, 10), false, out);
    }
    return ReadHostSpan(record, 0, 0, true, out);
}

// The name, volume, picture and sound switches and chunk counters survive a close; only Reset
// returns them to their defaults.
void Close() {
    Player& p = P();
    ++p.generation;
    p.file.clear();
    p.stream = Stream{};
    p.view.open = p.view.playing = p.view.paused = p.view.ended = false;
    hw::sound::ClearStream();
}

bool IsSoundOfStream(const Packet& q) { return q.kind == Kind::Sound && q.stream == P().view.soundStream; }

// Puts the sound cursor at the given frame of the selected stream.
void SeekSound(uint32_t frame) {
    Player& p = P();
    hw::sound::ClearStream();
    // This position, past the last packet, stands when no sound packet reaches beyond the frame,
    // and FeedSound then has nothing to do.
    p.soundAt = p.stream.packets.size();
    p.soundFed = 0;
    for (size_t i = 0; i < p.stream.packets.size(); ++i) {
        const Packet& q = p.stream.packets[i];
        if (!IsSoundOfStream(q)) continue;
        const uint32_t frames = q.bytes / 4;
        // A packet that ends at or before the frame is skipped. For frame 2,400, a packet at time
        // 1,920 holding 1,920 frames ends at 3,840, so it is chosen with 480 frames counted as
        // already fed.
        if (q.time + frames <= frame) continue;
        p.soundAt = i;
        p.soundFed = frame > q.time ? frame - q.time : 0;
        return;
    }
}

// n 16-bit samples (little end first, as the host stores them) scaled by level / 16383, in two
// passes the compiler can run several samples at a time.
void ScaleSound(int16_t* out, const uint8_t* src, size_t n, int level) {
    std::memcpy(out, src, n * sizeof(int16_t));
    // Level 16383 leaves samples unchanged, and the largest product, about 537 million, fits in 32
    // bits. Division truncates toward zero: 1,000 at level 8,191 gives 499.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(int32_t{out[i]} * level / 16383);
}

void FeedSound() {
    Player& p = P();
    const uint32_t until = p.view.clock + kSoundLeadFrames;
    // Muted sound is queued as zeros rather than skipped, so the cursor keeps pace with the clock.
    const int level = p.view.sound ? p.view.volume : 0;
    std::vector<int16_t> scaled;
    while (p.soundAt < p.stream.packets.size()) {
        const Packet& q = p.stream.packets[p.soundAt];
        if (!IsSoundOfStream(q)) {
            ++p.soundAt;
            continue;
        }
        const uint32_t frames = q.bytes / 4;
        const uint32_t at = q.time + p.soundFed;
        if (at >= until) return;
        // No more than the mixer's queue has room for: what it refuses would be scaled again.
        const size_t room = hw::sound::kStreamFrames - hw::sound::StreamQueued();
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(std::min(frames - p.soundFed, until - at), room));
        if (n == 0) return; // the mixer is full: the rest goes at the next step
        scaled.resize(size_t{n} * 2);
        const uint8_t* src = p.file.data() + q.offset + size_t{p.soundFed} * 4;
        ScaleSound(scaled.data(), src, scaled.size(), level);
        const size_t taken = hw::sound::QueueStream(scaled.data(), n);
        p.soundFed += static_cast<uint32_t>(taken);
        if (taken < n) return; // the mixer is full: the rest goes at the next step
        if (p.soundFed == frames) ++p.soundAt, p.soundFed = 0;
    }
}

// Sends a bare 16-byte header with no data. Picture counts of 1 to 15 occupy the option word's low
// four bits, which is why the flags begin at 0x10.
void SendOption(uint32_t opt) {
    sceSifCmdHdr h{};
    h.psize = 16;
    h.opt = opt;
    hw::sif::SendCmdToEe(h, nullptr);
}

void PushPictures(const Packet& q) {
    Player& p = P();
    // A chunk that cannot be delivered is counted and lost, not retried, since next has already
    // moved past it. The buffer choice is left as it was.
    if (!p.view.pictures || hw::sif::SoftwareRegister(31) != 1 || q.bytes > p.bufferBytes) {
        ++p.view.chunksDropped;
        return;
    }
    sceSifCmdHdr h{};
    h.psize = 16;
    h.dsize = q.bytes;
    h.daddr = hw::sif::SoftwareRegister(29 + p.buffer);
    h.opt = q.pictures;
    // The two receive buffers alternate. The switch happens before the send, so it holds whether
    // or not the command is accepted.
    p.buffer ^= 1;
    if (hw::sif::SendCmdToEe(h, p.file.data() + q.offset))
        ++p.view.chunksPushed;
    else
        ++p.view.chunksDropped;
}

// State is settled before the command goes out, so a handler that calls back in finds the stream
// ended, and whatever it starts is not overwritten here.
void End() {
    Player& p = P();
    p.view.playing = false;
    p.view.ended = true;
    ++p.generation;
    SendOption(kOptEnd);
}

void Step(unsigned generation) {
    Player& p = P();
    if (generation != p.generation || !p.view.playing) return;
    // While paused the chain of events continues but the clock stands still.
    if (!p.view.paused) {
        FeedSound();
        auto& packets = p.stream.packets;
        // A packet goes out at the first step whose clock has reached its time: one at time 500
        // leaves at clock 960, the third step.
        while (p.next < packets.size() && packets[p.next].time <= p.view.clock) {
            const Packet& q = packets[p.next++];
            switch (q.kind) {
            case Kind::Pictures: PushPictures(q); break;
            // The signed correction fills the upper 16 bits: -2 gives 0xFFFE0080.
            case Kind::SubtitleClock: SendOption(kOptClock | static_cast<uint32_t>(static_cast<uint16_t>(q.clockChange)) << 16); break;
            case Kind::PictureState: SendOption(kOptStateChanged | (q.pictureState ? kOptState : 0)); break;
            case Kind::End: End(); return;
            case Kind::Sound: break;
            }
            // Sending can re-enter Serve, and a close there empties the packet list, so the
            // generation must be tested before the list is read again.
            if (generation != p.generation) return; // the handler stopped the stream
        }
        if (p.next >= packets.size()) { // a stream that stops short ends where it can no longer be read
            End();
            return;
        }
        p.view.clock += kStepFrames;
    }
    hw::ScheduleEvent(kStepNs, [generation] { Step(generation); });
}

int Open(const uint8_t* send, int ssize, uint8_t* receive, int rsize) {
    Player& p = P();
    Close();
    char record[65] = {};
    // At most 64 bytes are taken; the 65th stays zero and ends the string.
    if (send && ssize > 0) std::memcpy(record, send, static_cast<size_t>(std::min(ssize, 64)));
    p.view.name = record;
    uint32_t reply[5] = {};
    if (ReadNamed(p.view.name, p.file) && ReadStream(p.file.data(), p.file.size(), p.stream)) {
        const Header& h = p.stream.header;
        // The size is rounded up to a multiple of 64, so 1,000 becomes 1,024. It is also the
        // reply's first word, where 0 means the open failed; sound-only files therefore report 16.
        p.bufferBytes = h.SoundOnly() ? 16 : (h.largestChunk + 63) & ~63u;
        reply[0] = p.bufferBytes;
        reply[1] = h.width;
        reply[2] = h.height;
        reply[4] = h.soundStreams;
        p.view.open = true;
        p.view.soundStream = 0;
        p.view.clock = 0;
        p.next = 0;
        p.buffer = 0;
        if (!p.stream.error.empty()) std::fprintf(stderr, "xavstrm: %s: %s\n", record, p.stream.error.c_str());
    } else {
        p.file.clear();
    }
    // A failed open still answers, with five zero words, cut to the room the caller gave.
    if (receive) std::memcpy(receive, reply, static_cast<size_t>(std::clamp(rsize, 0, int{sizeof reply})));
    return static_cast<int>(reply[0]);
}

int Play() {
    Player& p = P();
    if (!p.view.open) return 0;
    // A second play while running succeeds without restarting; after the end, play begins again
    // from frame 0.
    if (p.view.playing) return 1;
    ++p.generation;
    p.view.playing = true;
    p.view.ended = false;
    p.view.clock = 0;
    p.next = 0;
    p.buffer = 0;
    SeekSound(0);
    const unsigned generation = p.generation;
    hw::ScheduleEvent(0, [generation] { Step(generation); });
    return 1;
}

} // namespace

PlayerView View() { return P().view; }
void AnswerVersion(int version) { P().version = version; }

namespace detail {

void Serve(unsigned int fno, const uint8_t* send, int ssize, uint8_t* receive, int rsize) {
    Player& p = P();
    const uint32_t arg = Word(send, ssize);
    // The open call has its own five-word reply, so it leaves before the one-word result is
    // written.
    if (fno == kFileName) {
        Open(send, ssize, receive, rsize);
        return;
    }
    int result = 1;
    switch (fno) {
    case kQueryVersion: result = p.version; break;
    case kInit: break;
    case kPlay: result = Play(); break;
    case kStop:
    case kExit: Close(); break;
    case kVideo: p.view.pictures = arg != 0; break;
    case kAudio:
        p.view.sound = arg != 0;
        // Up to 9,600 frames are already queued at the old level. Seeking to the clock discards
        // them and feeds them again at the new one, so the change is not delayed by the lead.
        if (p.view.open) SeekSound(p.view.clock);
        break;
    case kPause:
        p.view.paused = arg != 0 && p.view.playing;
        // Seeking empties the mixer's queue, so a pause silences the lead at once, and resuming
        // continues from the clock's frame.
        if (p.view.open) SeekSound(p.view.clock);
        break;
    case kSoundStream:
        if (arg < p.stream.header.soundStreams) {
            p.view.soundStream = static_cast<int>(arg);
            SeekSound(p.view.clock);
        } else {
            result = 0;
        }
        break;
    case kVolume:
        // The comparison is unsigned, so an argument of -1 becomes full volume.
        p.view.volume = static_cast<int>(std::min<uint32_t>(arg, 16383));
        if (p.view.open) SeekSound(p.view.clock);
        break;
    default: result = 0; break;
    }
    if (receive && rsize >= 4) std::memcpy(receive, &result, 4);
}

void Reset() {
    Close();
    const unsigned generation = P().generation;
    P() = Player{};
    // The count must outlive the fresh Player: restarting it at 0 could let an event scheduled
    // earlier match a later generation.
    P().generation = generation + 1;
}

} // namespace detail
} // namespace hw::xav
