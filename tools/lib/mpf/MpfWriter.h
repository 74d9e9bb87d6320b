// Writer of the mission memory pool's sizes ("Media\\MemPool.mpf"): "DOD!" and a NUL, the length of
// the date text (its NUL included), the text, then one 40-byte record per listed mission
// {u32 mission id, u32 mission type, eight s32 counts}; plus the broken variants the tests and the
// fuzz corpus use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mpf {

struct Record {
    uint32_t missionId = 0;
    uint32_t missionType = 1; // career
    // parts, props, shadow models of capacity 4, 8, 16, 32, 64, 96
    std::array<int32_t, 8> counts{40, 20, 2, 2, 2, 2, 2, 2};
};

// date: the text as the game's tool writes it ("%d %s %d": day, English month, year).
std::vector<uint8_t> WriteMpf(const std::vector<Record>& records, const std::string& date = "12 December 2026");

// The sample disc's file: a record for the first London stunt.
std::vector<Record> SampleRecords();

enum class Break {
    WrongMagic,      // "DOG!" in place of "DOD!"
    DateTooLong,     // the date text claims 129 bytes (and has them)
    TruncatedRecord, // the last record cut after 20 bytes
    Empty,           // no bytes at all
    ShortHeader,     // the magic and two bytes of the length
};
std::vector<uint8_t> BreakMpf(std::vector<uint8_t> file, Break how);

} // namespace mpf
