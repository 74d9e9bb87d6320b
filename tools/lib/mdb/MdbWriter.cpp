/*
 * Writes motions as a little-endian file: id, motion count, a table of absolute offsets, then each
 * motion's counts, distances and 12-byte keys. BreakMdb damages a finished file by patching those
 * same positions (count at 4, first offset at 8), so it has to change together with WriteMdb.
 */
#include "mdb/MdbWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace mdb {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(in[at + i]) << (8 * i);
    return v;
}

} // namespace

// On a tie the lowest index wins. {0, 0, 0, 1} drops component 3 and gives the words {1, 1, 0}.
std::array<uint16_t, 3> EncodeRotation(const std::array<float, 4>& q) {
    int k = 0;
    for (int c = 1; c < 4; ++c)
        if (std::fabs(q[c]) > std::fabs(q[k])) k = c;
    if (q[k] == 0.0f) throw std::invalid_argument("mdb: a zero quaternion");
    // Dividing by the signed component makes the omitted one positive, which is the same rotation
    // because q and -q are equal. The others then fall within -16383..16383 whatever the input's
    // length.
    float scale = 16383.0f / q[k]; // negative when the largest component is: the quaternion flips
    std::array<uint16_t, 3> words{};
    int w = 0;
    for (int c = 0; c < 4; ++c) {
        if (c == k) continue;
        long v = std::lround(q[c] * scale);
        v = std::clamp(v, -16384L, 16383L);
        // The shift keeps 15 bits of two's complement and frees bit 0 for the index: -16383
        // becomes 0x8002.
        words[w++] = uint16_t((uint32_t(v) << 1) & 0xFFFEu);
    }
    words[0] |= uint16_t(k & 1);
    words[1] |= uint16_t(k >> 1);
    return words;
}

// 1.5 is stored as 48; values beyond the 16-bit range saturate instead of wrapping.
int16_t EncodeTranslation(float v) { return int16_t(std::clamp(std::lround(v * 32.0f), -32768L, 32767L)); }

std::vector<uint8_t> WriteMdb(const std::vector<Motion>& motions) {
    std::vector<uint8_t> out{'M', 'D', 'B', '4'};
    Put32(out, uint32_t(motions.size()));
    size_t table = out.size();
    // Reserves the offset table; each slot is filled once its motion's position is known.
    out.resize(out.size() + 4 * motions.size());
    for (size_t i = 0; i < motions.size(); ++i) {
        const Motion& m = motions[i];
        if (m.distances.size() != m.frames || m.keys.size() != size_t(m.frames) * m.bones)
            throw std::invalid_argument("mdb: a motion's distances or keys do not match its frame and bone counts");
        Set32(out, table + 4 * i, uint32_t(out.size()));
        Put32(out, m.frames);
        Put32(out, m.bones);
        for (float d : m.distances) {
            uint32_t bits;
            std::memcpy(&bits, &d, 4);
            Put32(out, bits);
        }
        for (const Key& k : m.keys) {
            for (float t : k.translation) Put16(out, uint16_t(EncodeTranslation(t)));
            for (uint16_t r : EncodeRotation(k.rotation)) Put16(out, r);
        }
    }
    return out;
}

// Apart from BadId, the cases expect a complete file from WriteMdb, and those that touch motion 0
// need at least one motion, since Set32 and Get32 check no bounds.
std::vector<uint8_t> BreakMdb(std::vector<uint8_t> file, Break how) {
    switch (how) {
    case Break::BadId: file[3] = '3'; break;
    // Six bytes are the three rotation words of a 12-byte key.
    case Break::Truncated: file.resize(file.size() - 6); break;
    case Break::OffsetOutside: Set32(file, 8, uint32_t(file.size() + 64)); break;
    case Break::TableOutside: Set32(file, 4, 0x10000000u); break;
    case Break::Bones17: {
        uint32_t at = Get32(file, 8);
        uint32_t frames = Get32(file, at);
        Set32(file, at + 4, 17);
        // Grows the file with zeros until 17-bone keys fit, so the bone count is at fault and not
        // the length. Two frames need 8 + 8 + 408 bytes from the motion's start.
        file.resize(std::max<size_t>(file.size(), at + 8 + 4 * frames + 12 * frames * 17));
        break;
    }
    case Break::NoFrames: Set32(file, Get32(file, 8), 0); break;
    }
    return file;
}

} // namespace mdb
