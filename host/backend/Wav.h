// 16-bit PCM WAV files: a writer that streams frames and fills in the sizes when it closes (the
// program's --wav output), and a reader of mono or stereo 16-bit files (the bank writer's sources
// and the tests that measure a run's sound).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace backend {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Close(); }

    // false (with why) when the file cannot be created.
    bool Open(const std::string& path, int rate, int channels, std::string& why);
    // Interleaved frames; false once a write has failed.
    bool Write(const int16_t* frames, size_t count);
    // Writes the sizes; false when the file is incomplete.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }

private:
    std::FILE* m_file = nullptr;
    int m_rate = 48000;
    int m_channels = 2;
    uint64_t m_dataBytes = 0;
    bool m_ok = true;
};

struct WavData {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved
};

// Reads a 16-bit PCM file with one or two channels; false (with why) for anything else.
bool ReadWav(const std::string& path, WavData& out, std::string& why);
bool ParseWav(const std::vector<uint8_t>& bytes, WavData& out, std::string& why);

} // namespace backend
