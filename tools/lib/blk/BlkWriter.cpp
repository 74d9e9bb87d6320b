/*
 * Builds block files and the PCM that goes into them. WriteBlock lays out an offset table and
 * appends the banks; WriteBank encodes a bank's samples to ADPCM, collects entries and data side
 * by side and puts the result of UserData last. The generators stand apart: they turn a length and
 * a rate into 16-bit samples for a caller to store in a SampleDesc. Overrides in the descriptions
 * change only the stored number, never the layout.
 */
#include "blk/BlkWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hw/adpcm.h"

namespace kvblk {
namespace {

constexpr double kTwoPi = 6.283185307179586;

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int16_t Sample(double v) {
    v = std::round(v * 32767.0);
    return static_cast<int16_t>(v > 32767.0 ? 32767.0 : v < -32768.0 ? -32768.0 : v);
}

size_t Count(double seconds, int rate) { return seconds > 0.0 ? static_cast<size_t>(std::lround(seconds * rate)) : 0; }

} // namespace

std::vector<uint8_t> UserData(const BankDesc& bank) {
    std::vector<uint8_t> out;
    if (bank.name.empty() && bank.records.empty()) return out;
    out.assign(16, 0);
    // At most 15 characters are copied, so the last of the 16 bytes stays zero and ends the name.
    std::memcpy(out.data(), bank.name.data(), bank.name.size() < 15 ? bank.name.size() : 15);
    for (const RecordDesc& r : bank.records) {
        out.push_back(static_cast<uint8_t>(r.count ? *r.count : static_cast<int8_t>(r.values.size())));
        out.push_back(r.type);
        for (float f : r.values) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Append32(out, bits);
        }
    }
    return out;
}

std::vector<uint8_t> WriteBank(const BankDesc& bank) {
    std::vector<uint8_t> data, entries;
    for (const SampleDesc& s : bank.samples) {
        const std::vector<uint8_t> coded = hw::adpcm::EncodeAll(s.pcm.data(), s.pcm.size());
        // Read before the insert below, so the offset counts from the start of the sample data:
        // after a first sample of 100 coded bytes the second gets 100.
        const uint32_t offs = s.offs ? *s.offs : static_cast<uint32_t>(data.size());
        const uint32_t size = s.size ? *s.size : static_cast<uint32_t>(coded.size());
        data.insert(data.end(), coded.begin(), coded.end());
        for (uint32_t v : {offs, size}) Append32(entries, v);
        entries.push_back(s.loop ? 1 : 0);
        entries.push_back(s.type);
        entries.push_back(static_cast<uint8_t>(s.freq));
        entries.push_back(static_cast<uint8_t>(s.freq >> 8));
    }
    data.resize(data.size() + bank.padData, 0);
    const std::vector<uint8_t> user = UserData(bank);
    // Counted from the bank's start: one sample of 100 coded bytes gives 10 + 12 + 100 = 122.
    // Without user data this equals the bank's size.
    const uint32_t offs = static_cast<uint32_t>(10 + entries.size() + data.size());
    std::vector<uint8_t> out(10, 0);
    Put32(out, 0, bank.size ? *bank.size : offs + static_cast<uint32_t>(user.size()));
    Put32(out, 4, bank.offs ? *bank.offs : offs);
    const uint16_t cnt = bank.cnt ? *bank.cnt : static_cast<uint16_t>(bank.samples.size());
    out[8] = static_cast<uint8_t>(cnt);
    out[9] = static_cast<uint8_t>(cnt >> 8);
    out.reserve(out.size() + entries.size() + data.size() + user.size());
    out.insert(out.end(), entries.begin(), entries.end());
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), user.begin(), user.end());
    return out;
}

std::vector<uint8_t> WriteBlock(const BlockDesc& block) {
    const size_t n = block.banks.empty() ? 1 : block.banks.size();
    std::vector<uint8_t> out(4 * n, 0);
    // Absent banks are patched last, because the end of the file is known only once the present
    // ones are written. With three banks and only bank 1 there, 138 bytes long, the words become
    // 12, 12 and 150.
    std::vector<size_t> absent;
    for (size_t i = 0; i < block.banks.size(); ++i) {
        if (!block.banks[i]) {
            absent.push_back(i);
            continue;
        }
        Put32(out, 4 * i, static_cast<uint32_t>(out.size()));
        const std::vector<uint8_t> bank = WriteBank(*block.banks[i]);
        out.insert(out.end(), bank.begin(), bank.end());
    }
    // The first word is the table's size whatever bank 0 is: the loader takes it as bank 0's
    // offset, so a block without bank 0 reads the bank that follows the table (or nothing) there.
    Put32(out, 0, static_cast<uint32_t>(4 * n));
    for (size_t i : absent)
        if (i != 0) Put32(out, 4 * i, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<int16_t> Tone(double hz, double seconds, int rate, double amplitude) {
    std::vector<int16_t> out(Count(seconds, rate));
    for (size_t i = 0; i < out.size(); ++i) out[i] = Sample(amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / rate));
    return out;
}

std::vector<int16_t> Harmonic(double hz, int count, double seconds, int rate, double amplitude) {
    // The sum of 1/k bounds what the harmonics can reach together, so dividing by it keeps the
    // result within the amplitude. Harmonics at or above half the rate are skipped below, as they
    // would alias, but still count here.
    double sum = 0.0;
    for (int k = 1; k <= count; ++k) sum += 1.0 / k;
    std::vector<int16_t> out(Count(seconds, rate));
    for (size_t i = 0; i < out.size(); ++i) {
        double v = 0.0;
        for (int k = 1; k <= count && k * hz < rate / 2.0; ++k) v += std::sin(kTwoPi * k * hz * static_cast<double>(i) / rate) / k;
        out[i] = Sample(amplitude * v / sum);
    }
    return out;
}

std::vector<int16_t> Notes(const std::vector<double>& hz, double seconds, int rate, double amplitude) {
    std::vector<int16_t> out;
    // Fades last about 5 ms, or an eighth of a note if that is shorter: half a second at 22050 Hz
    // is 11025 samples with fades of 110.
    const size_t each = Count(seconds, rate), fade = std::min<size_t>(each / 8, static_cast<size_t>(rate / 200));
    for (double f : hz) {
        for (size_t i = 0; i < each; ++i) {
            double gain = 1.0;
            if (fade && i < fade) gain = static_cast<double>(i) / fade;
            if (fade && each - i <= fade) gain = static_cast<double>(each - i - 1) / fade;
            out.push_back(Sample(amplitude * gain * std::sin(kTwoPi * f * static_cast<double>(i) / rate)));
        }
    }
    return out;
}

std::vector<int16_t> Sweep(double fromHz, double toHz, double seconds, int rate, double amplitude) {
    std::vector<int16_t> out(Count(seconds, rate));
    // Summing the phase lets the pitch glide without a jump. Multiplying the momentary frequency
    // by the elapsed time would overshoot: 100 to 200 Hz would end at 300.
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = out.size() > 1 ? static_cast<double>(i) / (out.size() - 1) : 0.0;
        out[i] = Sample(amplitude * std::sin(phase));
        phase += kTwoPi * (fromHz + (toHz - fromHz) * t) / rate;
    }
    return out;
}

std::vector<int16_t> Noise(uint32_t seed, double seconds, int rate, double amplitude) {
    std::vector<int16_t> out(Count(seconds, rate));
    uint32_t x = seed ? seed : 1;
    for (int16_t& s : out) {
        // A small linear-congruential generator: the same noise on every machine.
        x = x * 1664525u + 1013904223u;
        // The top 24 bits, 0 .. 16777215, map to -1 up to just below 1.
        s = Sample(amplitude * (static_cast<double>(x >> 8) / 8388608.0 - 1.0));
    }
    return out;
}

std::vector<int16_t> Rumble(uint32_t seed, double cutoffHz, double seconds, int rate, double amplitude, bool fade) {
    const std::vector<int16_t> white = Noise(seed, seconds, rate, 1.0);
    // One-pole smoothing coefficient for the cutoff; four in a row make the slope steep enough that
    // nothing of the noise is left at the top of the sample's band.
    const double a = 1.0 - std::exp(-kTwoPi * std::min(cutoffHz, rate / 2.0) / rate);
    std::vector<double> shaped(white.size());
    double stage[4] = {};
    double peak = 0.0;
    for (size_t i = 0; i < white.size(); ++i) {
        double x = white[i] / 32767.0;
        // Each stage's output is the next one's input within the same sample; the stages keep
        // their values between samples.
        for (double& y : stage) x = y += a * (x - y);
        if (fade) x *= std::exp(-5.0 * static_cast<double>(i) / static_cast<double>(white.size()));
        shaped[i] = x;
        // Taken after the fade, so a fading sound still peaks at the amplitude. The scaling needs
        // a second pass, as the peak is known only at the end.
        peak = std::max(peak, std::fabs(x));
    }
    std::vector<int16_t> out(white.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = Sample(peak > 0.0 ? amplitude * shaped[i] / peak : 0.0);
    return out;
}

std::vector<int16_t> Silence(double seconds, int rate) { return std::vector<int16_t>(Count(seconds, rate), 0); }

} // namespace kvblk
