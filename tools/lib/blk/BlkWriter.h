// Sample-bank block files (".blk"): an offset table of banks, each bank a table of 12-byte sample
// entries, the samples' 4-bit ADPCM data (the sound module's own codec, hw/adpcm.h) and a block of
// user data (a 16-byte name and records of floats). Descriptions are made in code (tones, noise,
// sweeps, silence, WAV files) or read from a manifest; the overrides make the broken banks the
// loader's tests need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvblk {

struct SampleDesc {
    std::vector<int16_t> pcm; // mono, encoded on writing
    uint16_t freq = 22050;
    bool loop = false;
    uint8_t type = 0;
    // Stored as given instead of the entry the writer works out.
    std::optional<uint32_t> offs, size;
};

struct RecordDesc {
    uint8_t type = 0;
    std::vector<float> values;
    // The count byte as stored (default: the number of values).
    std::optional<int8_t> count;
};

struct BankDesc {
    std::vector<SampleDesc> samples;
    std::string name; // the user data's 16-byte name; no user data without a name and records
    std::vector<RecordDesc> records;
    // Stored as given instead of what the writer works out.
    std::optional<uint16_t> cnt;
    std::optional<uint32_t> offs, size;
    // Bytes appended to the sample data (to reach exact sizes).
    uint32_t padData = 0;
};

struct BlockDesc {
    // Banks by number; an absent bank's offset points at the end of the file (no bank there).
    std::vector<std::optional<BankDesc>> banks;
};

// One bank's bytes, and a whole block file.
std::vector<uint8_t> WriteBank(const BankDesc& bank);
std::vector<uint8_t> WriteBlock(const BlockDesc& block);
// The user data of a bank as stored (empty when the bank has none).
std::vector<uint8_t> UserData(const BankDesc& bank);

// Sources made in code: 16-bit mono at the given rate.
std::vector<int16_t> Tone(double hz, double seconds, int rate, double amplitude = 0.5);
// Tones one after another, each `seconds` long, with short fades so that they do not click.
std::vector<int16_t> Notes(const std::vector<double>& hz, double seconds, int rate, double amplitude = 0.5);
// The fundamental and its harmonics 2 .. count, the k-th at 1/k, scaled so that the sum peaks
// near the amplitude; a length of whole periods of the fundamental loops without a click.
std::vector<int16_t> Harmonic(double hz, int count, double seconds, int rate, double amplitude = 0.5);
std::vector<int16_t> Sweep(double fromHz, double toHz, double seconds, int rate, double amplitude = 0.5);
std::vector<int16_t> Noise(uint32_t seed, double seconds, int rate, double amplitude = 0.5);
// The noise above through four one-pole low-passes at cutoffHz (falling 24 dB an octave above it),
// scaled to peak at the amplitude: a rumble, a roar, a crunch. With `fade`, it dies away over its
// length (to about 1/150 of its start, -43 dB), as an impact does.
std::vector<int16_t> Rumble(uint32_t seed, double cutoffHz, double seconds, int rate, double amplitude = 0.5,
                            bool fade = false);
std::vector<int16_t> Silence(double seconds, int rate);

} // namespace kvblk
