/*
 * Serialises a replay into one byte stream and derives damaged variants from it. Corrupt starts
 * from a complete Write result and then alters it by name, so the rest of the stream stays as
 * Write made it.
 */
#include "replay/ReplayWriter.h"

namespace kvreplay {

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Add32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

} // namespace

std::vector<uint8_t> Write(const Replay& r) {
    std::vector<uint8_t> b{'R', 'P', 'L', 'Y'};
    Add32(b, 1);
    Add32(b, 0); // the length, patched below
    Add32(b, 0);
    Add32(b, static_cast<uint32_t>(r.replayIndex));
    Add32(b, static_cast<uint32_t>(r.level));
    Add32(b, static_cast<uint32_t>(r.mission));
    for (const std::vector<uint8_t>& rec : r.recordings) b.insert(b.end(), rec.begin(), rec.end());
    // The length counts what follows the 16-byte header: 12 with no recordings, for the three
    // numbers alone.
    Put32(b, 8, static_cast<uint32_t>(b.size() - 16));
    return b;
}

const std::vector<std::string>& CorruptionNames() {
    static const std::vector<std::string> names{"ident", "version", "no-info", "too-long"};
    return names;
}

// For an unknown name, out still holds the undamaged stream.
bool Corrupt(const Replay& r, const std::string& name, std::vector<uint8_t>& out) {
    out = Write(r);
    if (name == "ident")
        out[3] = 'X';
    else if (name == "version")
        Put32(out, 4, 2);
    else if (name == "no-info") {
        out.resize(16);
        Put32(out, 8, 0);
    }
    else if (name == "too-long") {
        out.resize(kMaxReplayBytes + 1);
        // The length is rewritten to agree with the new size, 51185 for 51201 bytes, so only the
        // size limit is broken.
        Put32(out, 8, static_cast<uint32_t>(out.size() - 16));
    } else
        return false;
    return true;
}

} // namespace kvreplay
