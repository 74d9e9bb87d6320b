// blk: a sample-bank block file read as the game's bank loader reads it: the offset table, then
// every bank extracted (SB2ExtractBank) and its user data decoded with CVFDecoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sound/ee/BlockFile.h"
#include "Sound/ee/CVFDecoder.h"

namespace kvcheck {

struct BlkBank {
    bool stored = true;  // false: its offset is the end of the file (no bank there)
    std::string error;   // the extraction's reason when it refused the bank
    int dataBytes = 0;
    std::vector<SB2_EE_Entry> entries;
    int userBytes = 0;
    std::string name;
    std::vector<CVFParam> records;
};

// false with error when the offset table is refused or any stored bank is; banks holds what was read.
bool LoadBlk(const uint8_t* data, size_t size, std::vector<BlkBank>& banks, std::string& error);

} // namespace kvcheck
