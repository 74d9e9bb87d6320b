// How a stretch of sound spreads over frequency: the share of its energy in a band or above a
// frequency, from Hann-windowed transforms of 4,096 samples. Enough to tell a hiss over the whole
// band, or a whistle near its top, from the rumbles and tones the disc holds.
#pragma once

#include <cmath>
#include <complex>
#include <limits>
#include <cstddef>
#include <vector>

namespace kvtest {

inline void Transform(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn = 1.0;
            for (size_t j = 0; j < len / 2; ++j, wn *= w) {
                const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * wn;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
            }
        }
    }
}

// The share (0..1) of the energy of x, sampled at rate, that lies above lo and up to hi; 0 for
// silence. A stretch shorter than the transform is padded with silence.
inline double ShareBetween(const std::vector<double>& x, double rate, double lo, double hi) {
    constexpr size_t kN = 4096;
    double total = 0.0, between = 0.0;
    for (size_t at = 0; at < x.size(); at += kN) {
        const size_t len = std::min(kN, x.size() - at);
        std::vector<std::complex<double>> a(kN, 0.0);
        for (size_t i = 0; i < len; ++i)
            a[i] = x[at + i] * (len > 1 ? 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(len - 1)) : 1.0);
        Transform(a);
        for (size_t k = 1; k < kN / 2; ++k) {
            const double e = std::norm(a[k]), hz = double(k) * rate / double(kN);
            total += e;
            if (hz > lo && hz <= hi) between += e;
        }
    }
    return total > 0.0 ? between / total : 0.0;
}

// The share of the energy above hz.
inline double ShareAbove(const std::vector<double>& x, double rate, double hz) {
    return ShareBetween(x, rate, hz, std::numeric_limits<double>::infinity());
}

} // namespace kvtest
