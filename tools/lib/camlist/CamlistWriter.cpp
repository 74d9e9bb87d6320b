/*
 * Makes camera list files from entries, which come from a text description or the built-in sample;
 * both use LookingAt to turn a target point into a matrix. Write serialises the entries, and
 * BreakList damages a finished file at fixed offsets, so the two must agree on the 8-byte header
 * and 100-byte entry.
 */
#include "camlist/CamlistWriter.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace camlist {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

} // namespace

// Looking along +x gives view (1, 0, 0), side (0, 0, -1) and up (0, 1, 0). The length checks avoid
// dividing by zero: looking straight up or down leaves side and up all zero, and equal points
// leave the view zero too.
std::array<float, 16> LookingAt(const std::array<float, 3>& from, const std::array<float, 3>& to) {
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& x : d) x = dl > 0 ? x / dl : 0;
    float s[3] = {d[2], 0, -d[0]};
    const float sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    for (float& x : s) x = sl > 0 ? x / sl : 0;
    const float u[3] = {d[1] * s[2] - d[2] * s[1], d[2] * s[0] - d[0] * s[2], d[0] * s[1] - d[1] * s[0]};
    return {s[0], s[1], s[2], 0, u[0], u[1], u[2], 0, d[0], d[1], d[2], 0, 0, 0, 0, 1};
}

std::vector<uint8_t> Write(const std::vector<Entry>& entries, uint32_t version, int64_t count) {
    std::vector<uint8_t> out;
    Put32(out, version);
    Put32(out, static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(entries.size()) : count));
    for (const Entry& e : entries) {
        Put32(out, 0x0FFEEFF0u);
        // The 64-bit frame goes out low word first, which makes it little-endian as a whole.
        Put32(out, static_cast<uint32_t>(e.frame));
        Put32(out, static_cast<uint32_t>(e.frame >> 32));
        Put32(out, static_cast<uint32_t>(e.target));
        Put32(out, static_cast<uint32_t>(e.type));
        for (float p : e.position) PutF(out, p);
        PutF(out, 0.0f);
        for (float m : e.matrix) PutF(out, m);
    }
    return out;
}

// Works on its own copy, which must not be empty. A file with too few entries for the chosen
// damage comes back unchanged.
std::vector<uint8_t> BreakList(std::vector<uint8_t> file, Break how) {
    switch (how) {
    case Break::Version2: file[0] = 2; break;
    case Break::BadMagicInEntry2:
        if (file.size() >= 8 + 3 * 100) file[8 + 2 * 100] ^= 0xFF;
        break;
    case Break::TypeOutOfRange:
        // Entry 1 starts at 8 + 100, and its type follows 4 bytes of magic, 8 of frame and 4 of
        // target, hence the 16.
        if (file.size() >= 8 + 2 * 100) file[8 + 100 + 16] = 4;
        break;
    case Break::CutMidEntry:
        if (file.size() >= 8 + 100) file.resize(file.size() - 50);
        break;
    }
    return file;
}

const char* BreakName(Break how) {
    switch (how) {
    case Break::Version2: return "version2";
    case Break::BadMagicInEntry2: return "badmagic2";
    case Break::TypeOutOfRange: return "type4";
    case Break::CutMidEntry: return "cut";
    }
    return "?";
}

// Listed by hand: a new Break must be added here as well as to the two switches.
std::vector<Break> AllBreaks() { return {Break::Version2, Break::BadMagicInEntry2, Break::TypeOutOfRange, Break::CutMidEntry}; }

// Appends to entries without clearing them, and those read before a faulty line stay. The target
// is not part of a line and keeps its default of 0.
bool ParseDescription(const std::string& text, std::vector<Entry>& entries, std::string& error) {
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Entry e;
        std::array<float, 3> at{};
        if (!(words >> e.frame)) continue; // blank or comment
        if (!(words >> e.type >> e.position[0] >> e.position[1] >> e.position[2] >> at[0] >> at[1] >> at[2])) {
            error = "line " + std::to_string(number) + ": FRAME TYPE X Y Z LX LY LZ";
            return false;
        }
        e.matrix = LookingAt(e.position, at);
        entries.push_back(e);
    }
    return true;
}

std::vector<Entry> SampleList() {
    // The sample stunt's car starts at (11, 0, 16) facing +x.
    std::vector<Entry> list(4);
    const std::array<float, 3> car{11, 0.5f, 16};
    const std::array<std::array<float, 3>, 4> from{{{5, 3, 10}, {16, 2, 22}, {20, 6, 8}, {3, 2, 16}}};
    for (int i = 0; i < 4; ++i) {
        // The cuts start at frames 60, 110, 160 and 210.
        list[i].frame = 60 + 50 * static_cast<uint64_t>(i);
        list[i].type = i;
        list[i].position = from[i];
        list[i].matrix = LookingAt(from[i], car);
    }
    return list;
}

} // namespace camlist
