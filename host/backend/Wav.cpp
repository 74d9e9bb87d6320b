/*
 * Writes and reads 16-bit PCM WAV data, handling header fields byte by byte in little-endian
 * order. The writer puts down a header with a zero data size, counts the bytes as samples are
 * streamed, and rewrites the header on closing. The reader loads the whole file and walks its
 * chunks until it reaches the samples, which must come after a format chunk.
 */
#include "backend/Wav.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace backend {
namespace {

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// The top byte is widened to unsigned before the shift, since shifting it as an int could reach
// the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The 44-byte header of a PCM file with dataBytes of samples (sizes held to 32 bits).
void Header(uint8_t* h, int rate, int channels, uint64_t dataBytes) {
    // The cap leaves room for the 36 added below, so the RIFF size cannot wrap.
    const uint32_t data = dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(dataBytes);
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the samples.
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<uint16_t>(channels));
    Put32(h + 24, static_cast<uint32_t>(rate));
    // Bytes per second: 48000 Hz with 2 channels gives 192000.
    Put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
    Put16(h + 32, static_cast<uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
}

} // namespace

bool WavWriter::Open(const std::string& path, int rate, int channels, std::string& why) {
    // A file still open is finished with its own rate, channels and byte count before these are
    // replaced.
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        why = std::strerror(errno);
        return false;
    }
    m_channels = channels;
    m_dataBytes = 0;
    uint8_t h[44];
    Header(h, rate, channels, 0);
    // A failed header write does not fail Open; it shows up as false from Write and Close.
    m_ok = std::fwrite(h, 1, sizeof h, m_file) == sizeof h;
    m_rate = rate;
    return true;
}

bool WavWriter::Write(const int16_t* frames, size_t count) {
    if (!m_file || !m_ok) return false;
    // count is in frames, so 100 stereo frames are 200 samples and 400 bytes.
    const size_t n = count * static_cast<size_t>(m_channels);
    // The file is little-endian like the samples of every machine this builds on.
    m_ok = std::fwrite(frames, sizeof(int16_t), n, m_file) == n;
    m_dataBytes += 2 * n;
    return m_ok;
}

bool WavWriter::Close() {
    // With no file open, this repeats the stored result, so a second Close is harmless.
    if (!m_file) return m_ok;
    uint8_t h[44];
    Header(h, m_rate, m_channels, m_dataBytes);
    bool ok = m_ok && std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, m_file) == sizeof h;
    // fclose stands first so the file is closed even after an earlier failure; its own result
    // counts because buffered data may only be written now.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    m_ok = ok;
    return ok;
}

bool ParseWav(const std::vector<uint8_t>& b, WavData& out, std::string& why) {
    out = WavData{};
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        why = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Get32(b.data() + at + 4);
        const uint8_t* body = b.data() + at + 8;
        const size_t left = b.size() - at - 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            // The size the chunk claims and the bytes really present must both cover the 16 bytes
            // read here.
            if (size < 16 || left < 16) break;
            if (Get16(body) != 1 || Get16(body + 14) != 16) {
                why = "only 16-bit PCM is read";
                return false;
            }
            out.channels = Get16(body + 2);
            out.rate = static_cast<int>(Get32(body + 4));
            if ((out.channels != 1 && out.channels != 2) || out.rate <= 0) {
                why = "only one or two channels at a positive rate are read";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!haveFormat) break;
            // A data size larger than the file is cut to what is there, and an odd last byte is
            // dropped.
            const size_t n = (size < left ? size : left) / 2;
            out.samples.resize(n);
            for (size_t i = 0; i < n; ++i) out.samples[i] = static_cast<int16_t>(Get16(body + 2 * i));
            return true;
        }
        if (size > left) break;
        // Chunks start on even offsets: a 5-byte body moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    why = haveFormat ? "no sample data" : "no format chunk";
    return false;
}

bool ReadWav(const std::string& path, WavData& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ParseWav(bytes, out, why)) return true;
    why = path + ": " + why;
    return false;
}

} // namespace backend
