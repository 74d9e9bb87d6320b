// The stream files the stream player reads (".xav"), little-endian throughout:
//   header, 32 bytes: magic "KVST", u16 version 1, u16 picture width, u16 picture height (0 and 0
//     for a sound-only file), u16 pictures per second (25), u16 sound streams (0..8), u16
//     channels (2), u32 sample rate (48,000), u32 bytes of the largest picture chunk, u32 packet
//     count, u32 zero;
//   packets, in order of time, each a 12-byte head {u8 kind, u8 sound stream, u16 pictures, u32
//     time, u32 payload bytes} and its payload. The time of every packet is counted in sample
//     frames at the file's rate: picture n of the movie is due at n x 48,000 / 25.
// Kinds: picture chunk (1..15 consecutive pictures in the picture decoder's form, at most the
// header's largest-chunk bytes, which a picture file gives as 1 to 16,777,215), sound (16-bit stereo frames, interleaved, of the stream given),
// subtitle clock correction (an s16 number of pictures), picture state (one byte, 1 on / 0 off),
// end (no payload; its time is the length of the stream, and it is the last packet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hw::xav {

constexpr uint8_t kMagic[4] = {'K', 'V', 'S', 'T'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kPacketHeadBytes = 12;
constexpr uint16_t kPicturesPerSecond = 25;
constexpr uint32_t kSampleRate = 48000;
constexpr uint16_t kChannels = 2;
constexpr uint32_t kFramesPerPicture = kSampleRate / kPicturesPerSecond; // 1,920
constexpr int kMaxSoundStreams = 8;
constexpr int kMaxPicturesPerChunk = 15;
// Pictures are at most this wide and high (the display's area; the streamer judges the rest of
// what its display can show). A chunk is at most what the 24-bit size of the command that
// announces it can say.
constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 512;
constexpr uint32_t kMaxChunkBytes = 0xFFFFFF;

enum class Kind : uint8_t { Pictures = 1, Sound = 2, SubtitleClock = 3, PictureState = 4, End = 5 };

struct Header {
    uint16_t width = 0, height = 0;
    uint16_t soundStreams = 0;
    uint32_t largestChunk = 0;
    uint32_t packetCount = 0;
    bool SoundOnly() const { return width == 0 && height == 0; }
};

struct Packet {
    Kind kind = Kind::End;
    uint8_t stream = 0;
    uint16_t pictures = 0;
    uint32_t time = 0;
    uint32_t offset = 0; // of the payload in the file
    uint32_t bytes = 0;
    int16_t clockChange = 0; // subtitle clock correction
    bool pictureState = false;
};

struct Stream {
    Header header;
    std::vector<Packet> packets; // the packets up to the first bad one
    uint32_t pictures = 0;       // in those packets
    uint32_t length = 0;         // the end packet's time (0 when the stream has no end)
    bool complete = false;       // every packet was sound and the last was the end (bytes
                                 // after it are never read, and left alone)
    std::string error;           // why the packets stop short, or why the header was refused
};

// Reads a stream file. False when the header is refused (nothing can be played). A header that
// holds is accepted even when a later packet is bad: `packets` then stops before it,
// `complete` is false and `error` says what is wrong (a player ends the stream there).
bool ReadStream(const uint8_t* data, size_t size, Stream& out);

} // namespace hw::xav
