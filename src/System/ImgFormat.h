// The disc archive's stored format, shared by the game's reader and the archive tools: a 12-byte
// header, a directory of 56-byte entries stored scrambled, then the files on 2,048-byte sectors.
// The directory is descrambled only when the header checksum matches it; otherwise it is plain.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the archive is read in place as little-endian");

// "IMG2" as stored.
constexpr char IMG_MAGIC[4] = {'I', 'M', 'G', '2'};
constexpr uint32_t IMG_HEADER_SIZE = 12;
constexpr uint32_t IMG_SECTOR_SIZE = 2048;
constexpr uint32_t IMG_NAME_SIZE = 48; // with its terminating NUL
constexpr uint32_t IMG_CRC_SEED = 0x2EAA508u;

// The scrambling key: each directory byte has the key added when stored; the key starts at
// IMG_KEY_START and grows by IMG_KEY_STEP after every byte, both modulo 256.
constexpr uint8_t IMG_KEY_START = 0xA7;
constexpr uint8_t IMG_KEY_STEP = 0x35;

// The archive as the game names it, and the file the disc folder holds.
constexpr const char* IMG_ARCHIVE_DISC_NAME = "cdrom0:\\KESTRAVA.IMG;1";
constexpr const char* IMG_ARCHIVE_FILE_NAME = "KESTRAVA.IMG";

struct IMG_HEADER {
    char magic[4];
    uint32_t nFiles;
    uint32_t checksum;
};
static_assert(sizeof(IMG_HEADER) == IMG_HEADER_SIZE);

struct DISC_FILE {
    char fileName[IMG_NAME_SIZE]; // upper case, backslash path, no drive prefix or ";1"
    uint32_t offset;              // first sector
    uint32_t size;                // bytes
};
static_assert(sizeof(DISC_FILE) == 56);

// The seed plus the sum of the directory bytes as stored, modulo 2^32.
inline uint32_t ImgChecksum(const uint8_t* p, size_t n) {
    uint32_t sum = IMG_CRC_SEED;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

inline void ImgScramble(uint8_t* p, size_t n) {
    uint8_t key = IMG_KEY_START;
    for (size_t i = 0; i < n; ++i, key = static_cast<uint8_t>(key + IMG_KEY_STEP)) p[i] = static_cast<uint8_t>(p[i] + key);
}

inline void ImgDescramble(uint8_t* p, size_t n) {
    uint8_t key = IMG_KEY_START;
    for (size_t i = 0; i < n; ++i, key = static_cast<uint8_t>(key + IMG_KEY_STEP)) p[i] = static_cast<uint8_t>(p[i] - key);
}
