/*
 * Reads a binary PPM into RGBA with opaque alpha. The header numbers are parsed through one shared
 * cursor, and every check comes before `out` is touched, so a failed read leaves it unchanged.
 */
#include "mpic/Ppm.h"

#include <cctype>

namespace mpic {

bool ReadPpm(const std::vector<uint8_t>& bytes, RgbaImage& out, std::string& error) {
    size_t pos = 0;
    // The next header number, skipping white space and "#" comments.
    auto number = [&](int& value) {
        for (;;) {
            while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
                // More white space or another comment may follow, so skipping starts over.
                continue;
            }
            break;
        }
        long v = 0;
        const size_t start = pos;
        while (pos < bytes.size() && std::isdigit(bytes[pos]) && v < 100000) v = v * 10 + (bytes[pos++] - '0');
        value = int(v);
        return pos > start;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
        error = "not a binary PPM image (P6)";
        return false;
    }
    pos = 2;
    int w = 0, h = 0, maxval = 0;
    if (!number(w) || !number(h) || !number(maxval) || pos >= bytes.size() || !std::isspace(bytes[pos])) {
        error = "PPM header incomplete";
        return false;
    }
    // Skips exactly one white-space byte, since the first pixel byte may itself look like white
    // space.
    ++pos;
    if (w < 1 || h < 1 || w > 4095 || h > 4095 || maxval != 255) {
        error = "PPM image must be 1..4095 pixels a side with maximum 255";
        return false;
    }
    const size_t pixels = size_t(w) * size_t(h);
    // `pos` is at most the size here, so the subtraction cannot wrap. Bytes after the image are
    // ignored.
    if (bytes.size() - pos < pixels * 3) {
        error = "PPM image data shorter than its size";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        out.rgba[i * 4 + 0] = bytes[pos + i * 3 + 0];
        out.rgba[i * 4 + 1] = bytes[pos + i * 3 + 1];
        out.rgba[i * 4 + 2] = bytes[pos + i * 3 + 2];
        out.rgba[i * 4 + 3] = 255;
    }
    return true;
}

} // namespace mpic
