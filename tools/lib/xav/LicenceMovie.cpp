#include "xav/LicenceMovie.h"

#include <algorithm>
#include <cmath>

#include "font/DrawnWords.h"
#include "iop/xavstrm/XavFormat.h"
#include "xav/XavPictures.h"

namespace kvxav {
namespace {

constexpr uint32_t kFade = 12; // pictures of each fade

// Coverage (0..1) of a stroke of half-width `half` along the segment a-b at point p, with one
// pixel of soft edge so the encoder meets no hard steps.
double Stroke(double px, double py, double ax, double ay, double bx, double by, double half) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
    return std::clamp(half + 0.5 - d, 0.0, 1.0);
}

double Brightness(uint32_t index) {
    if (index < kFade) return static_cast<double>(index) / kFade;
    if (index + kFade >= kLicencePictures) return static_cast<double>(kLicencePictures - 1 - index) / kFade;
    return 1.0;
}

} // namespace

std::vector<uint8_t> LicencePicture(uint32_t index) {
    const int w = kLicenceWidth, h = kLicenceHeight;
    const double k = w / 320.0; // the card is laid out on 320 x 240
    const double cx = w / 2.0, cy = 100.0 * k, ring = 58.0 * k;
    const double fade = Brightness(index);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // A dark blue field, lighter towards the emblem.
            const double glow = std::max(0.0, 1.0 - std::hypot(px - cx, py - cy) / (220.0 * k));
            double c[3] = {12 + 30 * glow, 20 + 40 * glow, 48 + 70 * glow};
            // The ring and, inside it, the emblem's three strokes (a letter K).
            double ink = std::clamp(4.5 * k - std::abs(std::hypot(px - cx, py - cy) - ring), 0.0, 1.0);
            ink = std::max(ink, Stroke(px, py, cx - 22 * k, cy - 32 * k, cx - 22 * k, cy + 32 * k, 6 * k));
            ink = std::max(ink, Stroke(px, py, cx - 16 * k, cy + 2 * k, cx + 22 * k, cy - 32 * k, 5.5 * k));
            ink = std::max(ink, Stroke(px, py, cx - 8 * k, cy - 4 * k, cx + 24 * k, cy + 32 * k, 5.5 * k));
            const double gold[3] = {236, 196, 72};
            for (int k = 0; k < 3; ++k) c[k] += (gold[k] - c[k]) * ink;
            // The name and the licence under it.
            for (const LicenceLine& line : kLicenceLines) {
                const std::u16string text = line.text;
                const double left = (w - kvfont::WordsWidth(text, line.cell)) / 2;
                if (py < line.top || py > line.top + 7 * line.cell + 1) continue;
                const double ink = kvfont::WordsCoverage(text, left, line.top, line.cell, x, y);
                for (double& v : c) v += (kLicenceInk - v) * ink;
            }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(std::clamp(c[k] * fade, 0.0, 255.0)));
            p[3] = 255;
        }
    return rgba;
}

XavDesc LicenceMovie() {
    XavDesc d;
    d.width = kLicenceWidth;
    d.height = kLicenceHeight;
    for (uint32_t i = 0; i < kLicencePictures; ++i)
        d.pictures.push_back(EncodedPicture(LicencePicture(i), kLicenceWidth, kLicenceHeight, 3));
    // A chord (A, C sharp, E) that swells in and dies away with the pictures.
    const uint32_t frames = kLicencePictures * hw::xav::kFramesPerPicture, edge = kFade * hw::xav::kFramesPerPicture;
    std::vector<int16_t> pcm(2 * size_t{frames});
    const double pi = std::acos(-1.0);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / hw::xav::kSampleRate;
        const double env = std::min({1.0, static_cast<double>(i) / edge, static_cast<double>(frames - 1 - i) / edge});
        const double v = (std::sin(2 * pi * 220.0 * t) + std::sin(2 * pi * 277.18 * t) + std::sin(2 * pi * 329.63 * t)) / 3;
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(std::lround(6000 * env * v));
    }
    d.sound.push_back(std::move(pcm));
    return d;
}

} // namespace kvxav
