/*
 * Turns a stream description into the bytes of one file. WriteXav checks the description, gathers
 * picture chunks, sound blocks and events as packets in memory and sorts them by time. Only then
 * does it write the header, which holds the packet count and the largest picture chunk's size.
 * Times are in sample frames, so a picture number is multiplied by kFramesPerPicture. Tone, Tune
 * and PlaceholderPicture make content for a description.
 */
#include "XavWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "iop/xavstrm/XavFormat.h"

namespace kvxav {
namespace {

using hw::xav::Kind;

// A packet not yet serialised. stream is nonzero only for sound, pictures only for picture chunks,
// and time is the start in sample frames.
struct Out {
    Kind kind;
    uint8_t stream;
    uint16_t pictures;
    uint32_t time;
    std::vector<uint8_t> payload;
};

// Low byte first, and bits above 16 are dropped: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Packets due at the same time go events first, then pictures, then sound, so a state change
// reaches the streamer before the chunk it governs.
int Rank(Kind k) {
    switch (k) {
    case Kind::PictureState: return 0;
    case Kind::SubtitleClock: return 1;
    case Kind::Pictures: return 2;
    case Kind::Sound: return 3;
    case Kind::End: return 4;
    }
    return 5;
}

std::vector<uint8_t> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return {};
}

} // namespace

std::vector<uint8_t> WriteXav(const XavDesc& desc, std::string* error) {
    using namespace hw::xav;
    // Both sizes must be 0 for sound only; a single 0 goes on to the range check and is refused.
    const bool soundOnly = desc.width == 0 && desc.height == 0;
    if (!soundOnly && (desc.width < 16 || desc.width > kMaxWidth || desc.height < 16 || desc.height > kMaxHeight))
        return Fail(error, "pictures are 16 to 640 wide and 16 to 512 high");
    if (soundOnly && !desc.pictures.empty()) return Fail(error, "pictures in a sound-only stream");
    if (desc.picturesPerChunk < 1 || desc.picturesPerChunk > kMaxPicturesPerChunk)
        return Fail(error, "a chunk holds 1 to 15 pictures");
    if (desc.sound.size() > static_cast<size_t>(kMaxSoundStreams)) return Fail(error, "more than 8 sound streams");

    std::vector<Out> packets;
    uint32_t largest = 0;
    const size_t perChunk = static_cast<size_t>(desc.picturesPerChunk);
    for (size_t first = 0; first < desc.pictures.size(); first += perChunk) {
        // With 7 pictures and 3 per chunk, the chunks start at pictures 0, 3 and 6 and hold 3, 3
        // and 1.
        Out o{Kind::Pictures, 0, 0, static_cast<uint32_t>(first) * kFramesPerPicture, {}};
        for (size_t i = first; i < std::min(first + perChunk, desc.pictures.size()); ++i) {
            if (desc.pictures[i].empty()) return Fail(error, "picture " + std::to_string(i) + " is empty");
            o.payload.insert(o.payload.end(), desc.pictures[i].begin(), desc.pictures[i].end());
            ++o.pictures;
        }
        if (o.payload.size() > kMaxChunkBytes) return Fail(error, "a chunk is larger than 4 MiB");
        largest = std::max(largest, static_cast<uint32_t>(o.payload.size()));
        packets.push_back(std::move(o));
    }
    uint32_t soundFrames = 0;
    for (size_t s = 0; s < desc.sound.size(); ++s) {
        const auto& pcm = desc.sound[s];
        if (pcm.size() % 2) return Fail(error, "sound stream " + std::to_string(s) + " is not whole stereo frames");
        const uint32_t frames = static_cast<uint32_t>(pcm.size() / 2);
        soundFrames = std::max(soundFrames, frames);
        for (uint32_t at = 0; at < frames; at += kFramesPerPicture) {
            const uint32_t n = std::min(kFramesPerPicture, frames - at);
            Out o{Kind::Sound, static_cast<uint8_t>(s), 0, at, {}};
            o.payload.reserve(size_t{n} * 4);
            for (size_t i = size_t{at} * 2; i < size_t{at + n} * 2; ++i) Put16(o.payload, static_cast<uint16_t>(pcm[i]));
            packets.push_back(std::move(o));
        }
    }
    const uint32_t pictureFrames = static_cast<uint32_t>(desc.pictures.size()) * kFramesPerPicture;
    // A given length wins even when the content is longer; the check below then refuses packets
    // that start after it, while one starting exactly at the end is accepted.
    const uint32_t length = desc.lengthFrames ? desc.lengthFrames : std::max(pictureFrames, soundFrames);
    for (const auto& c : desc.clockChanges) {
        Out o{Kind::SubtitleClock, 0, 0, c.picture * kFramesPerPicture, {}};
        Put16(o.payload, static_cast<uint16_t>(c.change));
        packets.push_back(std::move(o));
    }
    for (const auto& s : desc.pictureStates)
        packets.push_back({Kind::PictureState, 0, 0, s.picture * kFramesPerPicture, {static_cast<uint8_t>(s.on ? 1 : 0)}});
    for (const Out& o : packets)
        if (o.time > length) return Fail(error, "a packet falls after the end of the stream");
    // Stable, so packets equal in time and rank keep the order they were added in: sound blocks of
    // one period stay in stream order 0, 1, 2.
    std::stable_sort(packets.begin(), packets.end(), [](const Out& a, const Out& b) {
        return a.time != b.time ? a.time < b.time : Rank(a.kind) < Rank(b.kind);
    });
    // Added after the sort, so it closes the file even when another packet is due at the same
    // time.
    packets.push_back({Kind::End, 0, 0, length, {}});

    std::vector<uint8_t> file(kMagic, kMagic + 4);
    Put16(file, kVersion);
    Put16(file, static_cast<uint32_t>(desc.width));
    Put16(file, static_cast<uint32_t>(desc.height));
    Put16(file, kPicturesPerSecond);
    Put16(file, static_cast<uint32_t>(desc.sound.size()));
    Put16(file, kChannels);
    Put32(file, kSampleRate);
    Put32(file, largest);
    Put32(file, static_cast<uint32_t>(packets.size()));
    Put32(file, 0);
    for (const Out& o : packets) {
        // Each packet is a 12-byte header (kind 1, stream 1, pictures 2, time 4, size 4) and then
        // its payload.
        file.push_back(static_cast<uint8_t>(o.kind));
        file.push_back(o.stream);
        Put16(file, o.pictures);
        Put32(file, o.time);
        Put32(file, static_cast<uint32_t>(o.payload.size()));
        file.insert(file.end(), o.payload.begin(), o.payload.end());
    }
    return file;
}

std::vector<int16_t> Tone(double hz, uint32_t frames, int amplitude) {
    std::vector<int16_t> pcm(size_t{frames} * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // amplitude is the peak and must stay within 32767, or the cast to 16 bits changes the
        // sample.
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / hw::xav::kSampleRate);
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(std::lround(v));
    }
    return pcm;
}

std::vector<int16_t> Tune(const std::vector<double>& notes, uint32_t beatFrames, int amplitude) {
    std::vector<int16_t> pcm;
    for (double hz : notes) {
        std::vector<int16_t> note = hz > 0 ? Tone(hz, beatFrames, amplitude) : std::vector<int16_t>(size_t{beatFrames} * 2);
        // A short fade at both ends of each note, so notes join without clicks.
        const uint32_t fade = std::min<uint32_t>(beatFrames / 2, 480);
        // The fade is at most half a beat, so the two ends never overlap and no sample is scaled
        // twice. A beat of 0 or 1 frames gives a fade of 0, which skips the loop and its division.
        // With a fade of 480, frame 120 and its mirror drop to a quarter.
        for (uint32_t i = 0; i < fade; ++i)
            for (int c = 0; c < 2; ++c) {
                note[2 * i + c] = static_cast<int16_t>(note[2 * i + c] * static_cast<int>(i) / static_cast<int>(fade));
                const size_t j = 2 * size_t{beatFrames - 1 - i} + c;
                note[j] = static_cast<int16_t>(note[j] * static_cast<int>(i) / static_cast<int>(fade));
            }
        pcm.insert(pcm.end(), note.begin(), note.end());
    }
    return pcm;
}

// Eight bytes, four letters and the index, so the block passes WriteXav's check for empty pictures
// and differs for each index.
std::vector<uint8_t> PlaceholderPicture(uint32_t index) {
    std::vector<uint8_t> block = {'K', 'V', 'P', 'H'};
    Put32(block, index);
    return block;
}

} // namespace kvxav
