/*
 * Turns the bytes of a stream file into a header and a list of checked packets. ReadStream
 * validates the header, then walks the packets, using PacketFault for the rules of each kind, and
 * stops at the first one that breaks a rule. Payloads are not copied: a packet records only an
 * offset, so the caller must keep the file's bytes for as long as it uses the list.
 */
#include "XavFormat.h"

#include <cstring>

namespace hw::xav {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned first, because shifting it into bit 31 of a signed int could
// overflow.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Always returns false, so a header check can record its reason and leave in one statement. Header
// fields read by then stay filled in.
bool Refuse(Stream& out, std::string why) {
    out.error = std::move(why);
    return false;
}

// Checks one packet against the header and the packet before it; empty when it holds.
std::string PacketFault(const Stream& s, const Packet& p, uint32_t lastTime) {
    const Header& h = s.header;
    // Equal times are allowed, so sound and pictures may fall due together.
    if (p.time < lastTime) return "its time goes back";
    switch (p.kind) {
    case Kind::Pictures:
        if (h.SoundOnly()) return "a picture chunk in a sound-only stream";
        if (p.pictures < 1 || p.pictures > kMaxPicturesPerChunk) return "a picture chunk holds 1 to 15 pictures";
        if (p.bytes == 0 || p.bytes > h.largestChunk) return "a picture chunk is larger than the header's largest";
        return {};
    case Kind::Sound:
        if (p.stream >= h.soundStreams) return "sound of a stream the header does not have";
        // Two bytes for each of two channels make 4, the divisor the player uses to count frames.
        if (p.bytes % (2 * kChannels) != 0) return "sound that is not whole stereo frames";
        return {};
    // The exact size also guarantees that ReadStream's two-byte read of the payload stays inside
    // it.
    case Kind::SubtitleClock: return p.bytes == 2 ? std::string{} : "a subtitle correction is 2 bytes";
    case Kind::PictureState: return p.bytes == 1 ? std::string{} : "a picture state is 1 byte";
    case Kind::End: return p.bytes == 0 ? std::string{} : "the end carries no payload";
    }
    // The kind comes straight from a file byte, so it may match no enumerator and drop out of the
    // switch.
    return "an unknown packet kind";
}

} // namespace

bool ReadStream(const uint8_t* data, size_t size, Stream& out) {
    out = Stream{};
    if (!data || size < kHeaderBytes) return Refuse(out, "shorter than the 32-byte header");
    if (std::memcmp(data, kMagic, 4) != 0) return Refuse(out, "not a stream file (magic)");
    if (U16(data + 4) != kVersion) return Refuse(out, "version " + std::to_string(U16(data + 4)) + ", not 1");
    Header& h = out.header;
    h.width = U16(data + 6);
    h.height = U16(data + 8);
    h.soundStreams = U16(data + 12);
    h.largestChunk = U32(data + 20);
    h.packetCount = U32(data + 24);
    // Both zero means sound only; a single zero is neither form.
    if ((h.width == 0) != (h.height == 0)) return Refuse(out, "a picture with no width or no height");
    if (h.width > kMaxWidth || h.height > kMaxHeight) return Refuse(out, "pictures larger than 640 x 512");
    if (U16(data + 10) != kPicturesPerSecond) return Refuse(out, "pictures per second other than 25");
    if (h.soundStreams > kMaxSoundStreams) return Refuse(out, "more than 8 sound streams");
    if (U16(data + 14) != kChannels || U32(data + 16) != kSampleRate)
        return Refuse(out, "sound other than 48,000 Hz stereo");
    // A sound-only file's largest chunk is not read: it has no picture chunks and its receive
    // buffers are the 16 bytes of an option word. A picture file's sizes the receive buffers:
    // 0 would answer the open as a failure, and a chunk the 24-bit announcement cannot size
    // would be announced short.
    if (!h.SoundOnly() && (h.largestChunk == 0 || h.largestChunk > kMaxChunkBytes))
        return Refuse(out, "a largest chunk of 0 or past the 16,777,215 bytes a chunk's announcement can say");

    size_t at = kHeaderBytes;
    uint32_t lastTime = 0;
    for (uint32_t i = 0; i < h.packetCount; ++i) {
        // The position never exceeds the size: it starts at 32 in a file of at least 32 bytes and
        // moves only over packets that fit. The subtraction therefore cannot wrap.
        if (size - at < kPacketHeadBytes) {
            out.error = "packet " + std::to_string(i) + " is cut short";
            return true;
        }
        const uint8_t* q = data + at;
        Packet p;
        p.kind = static_cast<Kind>(q[0]);
        p.stream = q[1];
        p.pictures = U16(q + 2);
        p.time = U32(q + 4);
        p.bytes = U32(q + 8);
        p.offset = static_cast<uint32_t>(at + kPacketHeadBytes);
        // Comparing with what remains avoids a sum that a huge length could overflow. In a
        // 100-byte file, a packet at 32 may carry at most 56 bytes.
        if (p.bytes > size - at - kPacketHeadBytes) {
            out.error = "packet " + std::to_string(i) + " runs past the end of the file";
            return true;
        }
        // This comes before any payload is read or the packet is listed, so listed packets all
        // satisfy PacketFault.
        if (std::string fault = PacketFault(out, p, lastTime); !fault.empty()) {
            out.error = "packet " + std::to_string(i) + ": " + fault;
            return true;
        }
        if (p.kind == Kind::SubtitleClock) p.clockChange = static_cast<int16_t>(U16(data + p.offset));
        if (p.kind == Kind::PictureState) p.pictureState = data[p.offset] != 0;
        if (p.kind == Kind::Pictures) out.pictures += p.pictures;
        out.packets.push_back(p);
        lastTime = p.time;
        at += kPacketHeadBytes + p.bytes;
        if (p.kind == Kind::End) {
            out.length = p.time;
            // The end packet is already listed and its length kept, so the stream still ends
            // there, though it is not marked complete.
            if (i + 1 != h.packetCount) {
                out.error = "packets follow the end";
                return true;
            }
            out.complete = true;
            return true;
        }
    }
    // Also reached when the header counts no packets at all.
    out.error = "the stream has no end packet";
    return true;
}

} // namespace hw::xav
