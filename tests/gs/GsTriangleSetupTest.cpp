// A triangle's set-up against exact arithmetic: its quotients (the attribute planes' slopes, the
// edges' first bounds and steps) are found in 64 bits by one division or two, and the per-pixel
// reference shares them, so comparing the fast rows with the reference cannot catch a wrong one.
// Here every quotient is checked against a division in 128 bits, over triangles of every scale:
// one pixel, slivers, the whole 4096-pixel coordinate range, negative coordinates.
#include "gs/GsTriangle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace detail = hw::gs::detail;
using i128 = __int128;

// floor(n / d) for d > 0, in 128 bits.
i128 Floor128(i128 n, i128 d) {
    const i128 q = n / d;
    return q * d != n && n < 0 ? q - 1 : q;
}

std::string Str(i128 v) {
    if (v == 0) return "0";
    const bool negative = v < 0;
    std::string s;
    for (unsigned __int128 m = negative ? -(unsigned __int128)v : (unsigned __int128)v; m != 0; m /= 10) s.insert(s.begin(), char('0' + int(m % 10)));
    return negative ? "-" + s : s;
}

uint64_t Next(uint64_t& x) { // splitmix64
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Each plane's slopes are floor(sum * 2^bits / area) modulo 2^64, the sum of its corners'
// values weighted by the edges; each edge's walker starts at floor(K / 16|A|) on the first row
// and steps by floor(16 B / 16|A|), remainders included.
void ExpectExactSetup(const detail::Draw& d, const detail::Vertex v[3], const std::string& what) {
    detail::TriangleSetup t;
    if (!detail::SetUpTriangle(d, &v[0], &v[1], &v[2], t)) return;
    const auto slope = [&](i128 n, int bits) { return uint64_t(Floor128(n * (i128(1) << bits), t.area)); };
    const auto expectPlane = [&](const detail::Plane& p, const int64_t c[3], int bits, const char* name) {
        i128 sx = 0, sy = 0;
        for (int i = 0; i < 3; ++i) {
            sx += i128(t.a[i]) * c[i];
            sy += i128(t.b[i]) * c[i];
        }
        EXPECT_EQ(uint64_t(p.gx), slope(sx, bits)) << what << " " << name << " x";
        EXPECT_EQ(uint64_t(p.gy), slope(sy, bits)) << what << " " << name << " y";
    };
    int64_t z[3], c[4][3], fog[3], u[3], vv[3];
    for (int k = 0; k < 3; ++k) {
        z[k] = t.v[k]->z;
        for (int ch = 0; ch < 4; ++ch) c[ch][k] = (t.v[k]->rgba >> (8 * ch)) & 255;
        fog[k] = t.v[k]->fog;
        u[k] = t.v[k]->u;
        vv[k] = t.v[k]->v;
    }
    expectPlane(t.z, z, detail::kZBits, "Z");
    for (int ch = 0; ch < 4; ++ch) expectPlane(t.colour[ch], c[ch], detail::kColourBits, "colour");
    expectPlane(t.fog, fog, detail::kColourBits, "fog");
    if (d.tme) {
        expectPlane(t.u, u, detail::kUvBits, "U");
        expectPlane(t.v2, vv, detail::kUvBits, "V");
    }
    for (int i = 0; i < 3; ++i) {
        const detail::EdgeWalker& w = t.walk[i];
        if (w.side == 0) continue;
        const detail::Vertex& o = *t.v[(i + 1) % 3];
        const i128 k = -i128(t.a[i]) * o.x + i128(t.b[i]) * (i128(t.py0) * 16 - o.y) + t.bias[i];
        const i128 den = 16 * (t.a[i] > 0 ? i128(t.a[i]) : -i128(t.a[i]));
        EXPECT_EQ(w.den, int64_t(den)) << what << " edge " << i;
        EXPECT_EQ(Str(w.q), Str(Floor128(k, den))) << what << " edge " << i;
        EXPECT_EQ(Str(w.r), Str(k - Floor128(k, den) * den)) << what << " edge " << i;
        EXPECT_EQ(Str(w.dq), Str(Floor128(16 * i128(t.b[i]), den))) << what << " edge " << i;
        EXPECT_EQ(Str(w.dr), Str(16 * i128(t.b[i]) - Floor128(16 * i128(t.b[i]), den) * den)) << what << " edge " << i;
    }
}

TEST(GsTriangleSetup, PlanesAndEdgesAreExactQuotientsAtEveryScale) {
    detail::Draw d{};
    d.iip = d.fge = true;
    d.sx0 = d.sy0 = 0;
    d.sx1 = d.sy1 = 2047;
    uint64_t x = 0xC0FFEE;
    // The corners' spread: within a pixel, a few pixels, a screen, the whole 12.4 range.
    const int spreads[] = {24, 16 * 12, 16 * 600, 65535};
    int drawn = 0;
    for (int i = 0; i < 6000; ++i) {
        const int spread = spreads[i % 4];
        const int cx = int(Next(x) % 36864) - 2048, cy = int(Next(x) % 36864) - 2048;
        detail::Vertex v[3];
        for (detail::Vertex& c : v) {
            c.x = cx + int(Next(x) % uint64_t(spread)) - spread / 2;
            c.y = cy + int(Next(x) % uint64_t(spread)) - spread / 2;
            // Depths to the ends of 32 bits, colours, fog and texture coordinates.
            c.z = i % 3 == 0 ? uint32_t(Next(x)) : i % 3 == 1 ? 0xFFFFFFFFu - uint32_t(Next(x) % 4) : uint32_t(Next(x) % 4);
            c.rgba = uint32_t(Next(x));
            c.fog = uint8_t(Next(x));
            // U and V within the register's 14 bits, and now and then past them, where a plane's
            // sums outgrow what its slopes' shortcut through the area's reciprocal takes.
            c.u = uint32_t(Next(x) % (i % 8 == 1 ? 1u << 24 : 16384));
            c.v = i % 8 == 3 ? uint32_t(Next(x)) : uint32_t(Next(x) % 16384);
        }
        // Depths that differ by about as much as 2^28 over the edges' lengths allow: a depth
        // plane's sums either side of where its slopes leave the area's reciprocal for divisions.
        if (i % 11 == 5)
            for (detail::Vertex& c : v) c.z = 0x80000000u + uint32_t(Next(x) % (uint64_t(1) << 31) / uint64_t(spread));
        if (i % 5 == 0) v[2].y = v[0].y + int(Next(x) % 3) - 1; // slivers: nearly level
        if (i % 7 == 0) v[1].x = v[2].x + int(Next(x) % 3) - 1; // and nearly upright
        d.tme = d.fst = (i / 4) % 2 == 0; // at every spread
        detail::TriangleSetup probe;
        drawn += detail::SetUpTriangle(d, &v[0], &v[1], &v[2], probe);
        ExpectExactSetup(d, v, "triangle " + std::to_string(i));
        if (HasFailure()) return;
    }
    EXPECT_GT(drawn, 3000); // most triangles reach the scissor, or the table proves little
}

} // namespace
