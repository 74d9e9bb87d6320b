/*
 * Converts toy layouts between a text form, a list of groups and a checksummed binary image.
 * ParseText reads one group per line into a LayoutDesc, and Write turns that into a header,
 * fixed-size records and a closing checksum. The small image helpers alter finished images in
 * place; after such an edit the checksum is stale until Reseal is called.
 */
#include "layout/LayoutWriter.h"

#include <array>
#include <bit>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace kvlayout {
namespace {

// The position in this table is the type number stored in the image, so reordering it changes what
// names mean.
const std::array<const char*, 40> kNames = {
    "Podium", "Ramp_Low", "Ramp_Low_Landing", "Crate", "Barrel", "Barrier", "Crate_Stack", "Car_Horizontal",
    "Flick_Ramp", "Ramp_Medium", "Ramp_Medium_Landing", "Barrel_Stack", "Pipe_Ramp", "Ramp_High", "Car_Vertical",
    "Van", "Spiral_Ramp", "Hoop", "Bus", "Ramp_Low_With_Pyro", "Car_Stack", "Ramp_Medium_With_Pyro", "Flaming_Gate",
    "Flatbed_Truck_With_Pyro", "Ramp_High_With_Pyro", "Wheelie_Ramp", "Ground_Pyro", "Loop_Small",
    "Ramp_Vertical_With_Pyro", "Billboard_Truck", "Cannon_Jump", "Trailer", "Loop_Big", "Car_Launcher",
    "Car_Horizontal_1", "Car_Horizontal_2", "Car_Horizontal_3", "Car_Vertical_1", "Car_Vertical_2", "Car_Vertical_3",
};

uint32_t ByteSum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

// stof stops quietly at the first character it cannot use, so the count of characters read must
// match the whole word: "1.5x" reads 3 of 4 and is refused.
float ParseFloat(const std::string& word, int line) {
    size_t used = 0;
    float f = 0.0f;
    try {
        f = std::stof(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != word.size()) throw std::runtime_error("layout line " + std::to_string(line) + ": \"" + word + "\" is not a number");
    return f;
}

} // namespace

// A type beyond the table becomes its decimal number, a form ParseText also accepts.
std::string GroupName(uint32_t type) { return type < kNames.size() ? kNames[type] : std::to_string(type); }

int GroupType(const std::string& name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<int>(i);
    return -1;
}

size_t RecordOffset(size_t i) { return kHeaderSize + i * kRecordSize; }

// Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01. at() throws if the word runs
// past the end.
void PutU32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) image.at(at + k) = static_cast<uint8_t>(value >> (8 * k));
}

void PutFloat(std::vector<uint8_t>& image, size_t at, float value) { PutU32(image, at, std::bit_cast<uint32_t>(value)); }

// The last four bytes hold the seed plus the sum of all bytes before them, wrapping at 32 bits. An
// image too short for a header and checksum is left alone.
void Reseal(std::vector<uint8_t>& image) {
    if (image.size() < kHeaderSize + 4) return;
    const size_t end = image.size() - 4;
    PutU32(image, end, kChecksumSeed + ByteSum(image.data(), end));
}

// Changes the byte by exactly one, so a matching checksum no longer matches; a second call
// restores it.
void FlipByte(std::vector<uint8_t>& image, size_t at) { image.at(at) ^= 0x01; }

std::vector<uint8_t> Write(const LayoutDesc& desc) {
    const size_t n = desc.groups.size();
    // Starts zeroed, so record bytes that no field below covers stay 0. Without groups it is still
    // long enough for Reseal.
    std::vector<uint8_t> image(kHeaderSize + n * kRecordSize + 4, 0);
    std::memcpy(image.data(), "JRAL", 4);
    PutU32(image, 4, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const Group& g = desc.groups[i];
        const size_t at = RecordOffset(i);
        PutU32(image, at + kTypeAt, g.type);
        PutFloat(image, at + kXAt, g.x);
        PutFloat(image, at + kYAt, g.y);
        PutFloat(image, at + kZAt, g.z);
        PutFloat(image, at + kWAt, g.w);
        PutFloat(image, at + kOrientAt, g.orientY);
    }
    // Every byte before the checksum is summed once: header and records alike.
    Reseal(image);
    return image;
}

LayoutDesc ParseText(const std::string& text) {
    LayoutDesc desc;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Comments are cut before splitting, and blank lines are skipped but still counted, so
        // errors name the right line.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (w.size() != 5 && w.size() != 6)
            throw std::runtime_error("layout line " + std::to_string(lineNo) + ": expected GROUP X Y Z HEADING [w=W]");
        Group g;
        // Names are tried first, then a plain number, which may lie beyond the name table. "12abc"
        // fails because only two characters are read, and "-1" because it is negative.
        int type = GroupType(w[0]);
        if (type < 0) {
            size_t used = 0;
            try {
                type = std::stoi(w[0], &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != w[0].size() || type < 0)
                throw std::runtime_error("layout line " + std::to_string(lineNo) + ": no toy group \"" + w[0] + "\"");
        }
        g.type = static_cast<uint32_t>(type);
        g.x = ParseFloat(w[1], lineNo);
        g.y = ParseFloat(w[2], lineNo);
        g.z = ParseFloat(w[3], lineNo);
        g.orientY = ParseFloat(w[4], lineNo);
        // Without a sixth word, w keeps the default that Group gives it.
        if (w.size() == 6) {
            if (w[5].rfind("w=", 0) != 0) throw std::runtime_error("layout line " + std::to_string(lineNo) + ": expected w=W");
            g.w = ParseFloat(w[5].substr(2), lineNo);
        }
        desc.groups.push_back(g);
    }
    return desc;
}

} // namespace kvlayout
