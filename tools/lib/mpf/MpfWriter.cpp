/*
 * Writes the header, the date text and the records in sequence, little-endian. No record count is
 * stored, so it follows from the file's length. BreakMpf takes finished bytes and returns a
 * damaged copy.
 */
#include "mpf/MpfWriter.h"

#include <cstring>

namespace mpf {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

std::vector<uint8_t> WriteMpf(const std::vector<Record>& records, const std::string& date) {
    std::vector<uint8_t> out = {'D', 'O', 'D', '!', 0};
    // Counts the NUL pushed after the text: the 16-character default date stores 17, and the
    // records start at byte 26.
    Put32(out, static_cast<uint32_t>(date.size() + 1));
    out.insert(out.end(), date.begin(), date.end());
    out.push_back(0);
    for (const Record& r : records) {
        Put32(out, r.missionId);
        Put32(out, r.missionType);
        for (int32_t c : r.counts) Put32(out, static_cast<uint32_t>(c));
    }
    return out;
}

std::vector<Record> SampleRecords() {
    // The first London stunt (mission id 8, career): room for a few breaking props.
    return {{8, 1, {64, 24, 4, 4, 4, 2, 2, 2}}};
}

std::vector<uint8_t> BreakMpf(std::vector<uint8_t> file, Break how) {
    switch (how) {
    case Break::WrongMagic:
        if (file.size() > 2) file[2] = 'G';
        break;
    case Break::DateTooLong: {
        // Keeps the five magic bytes and drops the rest, so the result is 138 bytes with no NUL
        // after the text and no records.
        std::vector<uint8_t> out(file.begin(), file.begin() + 5);
        Put32(out, 129);
        out.insert(out.end(), 129, 'x');
        return out;
    }
    case Break::TruncatedRecord:
        // Half of a 40-byte record; a shorter file is left as it is.
        if (file.size() >= 20) file.resize(file.size() - 20);
        break;
    case Break::Empty:
        file.clear();
        break;
    case Break::ShortHeader:
        file.resize(file.size() < 7 ? file.size() : 7);
        break;
    }
    return file;
}

} // namespace mpf
