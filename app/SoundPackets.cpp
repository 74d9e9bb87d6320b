/*
 * Drains the sound module's record of commands into a text file. The setter stores the path,
 * StartSoundPackets opens the file and turns recording on, each tick writes and clears what has
 * gathered, and FinishSoundPackets writes the rest and closes. With no file open, the tick and
 * finish calls do nothing.
 */
#include "SoundPackets.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "hw/sound.h"

namespace app {

namespace {

struct PacketLog {
    std::string path;
    std::FILE* file = nullptr;
};

PacketLog& S() {
    static PacketLog s;
    return s;
}

void Write(long tick) {
    PacketLog& s = S();
    if (!s.file) return;
    for (const hw::sound::Logged& c : hw::sound::Commands()) {
        std::fprintf(s.file, "%ld %" PRIu64 " 0x%04x", tick, c.atNs, static_cast<unsigned>(c.word));
        for (int32_t a : c.args) std::fprintf(s.file, " %d", static_cast<int>(a));
        std::fputc('\n', s.file);
    }
    // Cleared once written, so the next tick does not write the same commands again.
    hw::sound::ClearCommands();
    // The module forgets recording when the I/O processor restarts: asking again each tick keeps it on.
    hw::sound::RecordCommands(true);
}

} // namespace

const char* SetSoundPackets(kestrava::Options&, const char* value) {
    if (!*value) return "a file name";
    S().path = value;
    return "";
}

bool StartSoundPackets() {
    PacketLog& s = S();
    if (s.path.empty()) return true;
    s.file = std::fopen(s.path.c_str(), "w");
    if (!s.file) {
        std::fprintf(stderr, "kestrava: cannot create the sound packet file %s\n", s.path.c_str());
        return false;
    }
    std::fprintf(s.file, "kestrava sound packets 1\n");
    // Drops what was recorded before the file was opened.
    hw::sound::ClearCommands();
    hw::sound::RecordCommands(true);
    return true;
}

void SoundPacketsTick(long tick) { Write(tick); }

bool FinishSoundPackets(long tick) {
    PacketLog& s = S();
    if (!s.file) return true;
    Write(tick);
    hw::sound::RecordCommands(false);
    // Read before fclose, which ends the stream; fclose can fail too, when the last buffered text
    // cannot be written out.
    const bool whole = !std::ferror(s.file);
    if (std::fclose(s.file) != 0 || !whole) {
        s.file = nullptr;
        std::fprintf(stderr, "kestrava: the sound packet file %s could not be written whole\n", s.path.c_str());
        return false;
    }
    s.file = nullptr;
    return true;
}

} // namespace app
