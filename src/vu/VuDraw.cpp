/*
 * Turns a batch of vertices in VU1 data memory into lit, projected GIF packets. ReadBatch decodes
 * the batch into world-space records, the light functions recolour them in place, and
 * EmitUnclipped or EmitClipped feeds them to a StripEmitter, which projects and packs each vertex.
 * SetMorph and SetPalette leave shared state that the next ReadBatch uses and clears, so they are
 * called again for each batch that needs them. On the emitter, Begin comes first and Send last.
 */
#include "vu/VuDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hw/gs.h"
#include "vu/VuContract.h"

namespace vu {

hw::vu1::Quadword* Qw(uint32_t q) { return &hw::vu1::DataMemory()[q & 1023]; }
const float* QwF(uint32_t q) { return Qw(q)->f; }

Vec4 Transform(const float* m, const Vec4& p) {
    Vec4 r{};
    for (int c = 0; c < 4; ++c) r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
    return r;
}

namespace {

// A batch never holds more vertices than one geometry buffer can carry.
constexpr uint32_t kMaxBatchVertices = 127;
// The row the positions' unpack set (STROW 0, 0, 0x4B000000, 0x4B007F82), added to b and a.
constexpr uint32_t kColourRowZ = 0x4B000000u, kColourRowW = 0x4B007F82u;

float dot3(const Vec4& a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void putFloat(uint32_t& w, float f) { std::memcpy(&w, &f, 4); }

} // namespace

namespace {
float gs_fMorph = -1.0f;
uint32_t gs_uPalette = 0;
} // namespace

void SetMorph(float morph) { gs_fMorph = morph; }
void SetPalette(uint32_t block) { gs_uPalette = block; }

namespace {

// A skinned vertex: dequantised by the model's scale (the preprocess record's), posed by its
// joint's matrix, then scaled by the instance's own scale (the drawing scale over the model's).
// A joint past the block's matrices leaves the vertex unposed.
Vec4 Pose(uint32_t top, uint32_t i, uint32_t joint, const float* drawingScale) {
    const uint32_t block = gs_uPalette;
    // Two quadwords go before the matrices and each matrix takes four, so a count of 14 gives (14
    // - 2) / 4 = 3. The test for 2 keeps the unsigned subtraction from wrapping.
    const uint32_t matrices = Qw(block)->u[3] >= 2 ? (Qw(block)->u[3] - 2) / 4 : 0;
    const float* modelScale = QwF(block + 1);
    Vec4 p = BatchPosition(top, i, 0, modelScale);
    if (joint < matrices) p = Transform(QwF(block + 2 + 4 * joint), p);
    // The joint matrix works at model scale, so the ratio comes after it: drawing scale 1 over
    // model scale 0.5 doubles the axis. A zero model scale flattens the axis instead of dividing
    // by zero.
    for (int c = 0; c < 3; ++c) p[c] *= modelScale[c] != 0.0f ? drawingScale[c] / modelScale[c] : 0.0f;
    p[3] = 1.0f;
    return p;
}

} // namespace

uint32_t BatchVertexCount(uint32_t top) { return std::min(Qw(top)->u[0], kMaxBatchVertices); }

// Each vertex takes three quadwords after the header, and set 1 follows the k vertices of set 0:
// with k = 10, vertex 2 of set 1 is at top + 1 + 3 x 12 = top + 37.
Vec4 BatchPosition(uint32_t top, uint32_t i, uint32_t positionSet, const float* scale) {
    const uint32_t k = BatchVertexCount(top);
    const hw::vu1::Quadword* q = Qw(top + 1 + 3 * (positionSet * k + i));
    // x and y arrive as integers, z as the float 2^23 + z (the offset-mode ROW trick). HiGps2
    // positions are floats carrying 2^23 + 32768 on every axis, so x and y read as floats too:
    // a quantised coordinate never reaches the bits of 2^22.
    auto axis = [](const hw::vu1::Quadword* w, int c) {
        return w->u[c] >= 0x4A800000u ? w->f[c] - 8388608.0f : static_cast<float>(w->u[c]);
    };
    float x = axis(q, 0), y = axis(q, 1), z = q->f[2] - 8388608.0f;
    return Vec4{{(x - 32768.0f) * scale[0], (y - 32768.0f) * scale[1], (z - 32768.0f) * scale[2], 1.0f}};
}

void ReadBatch(uint32_t top, const float* instanceToWorld, const float* scale, std::vector<DrawVertex>& out) {
    const uint32_t k = BatchVertexCount(top);
    out.resize(k);
    for (uint32_t i = 0; i < k; ++i) {
        DrawVertex& v = out[i];
        // Subtracting the row undoes the unpack's addition: a w of 0x4B007FA2 gives alpha 0x20.
        const uint32_t* c = Qw(top + 2 + 3 * i)->u;
        // The colour unpack still runs in offset mode: the row's z and w came with b and a.
        const uint32_t blue = (c[2] - kColourRowZ) & 0xFF, alpha = (c[3] - kColourRowW) & 0xFF;
        // In a skinned batch the low four bits of alpha name the joint, which is why the alpha
        // written below is a fixed 128. A palette wins over a morph.
        Vec4 p = gs_uPalette ? Pose(top, i, alpha & 0x0F, scale) : BatchPosition(top, i, 0, scale);
        if (gs_fMorph >= 0.0f && !gs_uPalette) {
            Vec4 b = BatchPosition(top, i, 1, scale);
            for (int c = 0; c < 3; ++c) p[c] = p[c] * (1.0f - gs_fMorph) + b[c] * gs_fMorph;
        }
        v.world = Transform(instanceToWorld, p);
        v.rgba[0] = static_cast<float>(c[0] & 0xFF);
        v.rgba[1] = static_cast<float>(c[1] & 0xFF);
        v.rgba[2] = static_cast<float>(blue);
        v.rgba[3] = gs_uPalette ? 128.0f : static_cast<float>(alpha & 0x7F);
        // Bit 7 of the stored alpha is the strip flag: 0xC0 means no kick and alpha 64.
        v.noKick = (alpha & 0x80) != 0;
        const uint32_t* st = Qw(top + 3 + 3 * i)->u;
        v.s = static_cast<float>(st[0] & 0xFFFF) / 4096.0f;
        v.t = static_cast<float>(st[1] & 0xFFFF) / 4096.0f;
    }
    gs_fMorph = -1.0f;
    gs_uPalette = 0;
}

Vec4 ModelUp(const float* m) {
    Vec4 n{{m[4], m[5], m[6], 0.0f}};
    float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l > 0.0f)
        for (int i = 0; i < 3; ++i) n[i] /= l;
    return n;
}

void LightGlobal(std::vector<DrawVertex>& v, const Vec4& normal, bool alwaysLit) {
    if (alwaysLit) return;
    const float* ambient = QwF(kAmbient);
    const float* colour = QwF(kLightColour);
    const float level = std::max(0.0f, dot3(normal, QwF(kLightDirection)));
    // Level 0.5 gives 97 + 15 = 112 and level 1 gives 127, where the cap holds it.
    const float alpha = std::min(127.0f, static_cast<float>(0x61 + static_cast<int>(level * 30.0f)));
    for (DrawVertex& d : v) {
        for (int c = 0; c < 3; ++c) d.rgba[c] = std::min(255.0f, d.rgba[c] * (ambient[c] + level * colour[c]));
        d.rgba[3] = alpha;
    }
}

void LightThree(std::vector<DrawVertex>& v, uint32_t r, const Vec4& n) {
    const float* ambient = QwF(r + 3);
    float factor[3] = {ambient[0], ambient[1], ambient[2]};
    float level = 0.0f;
    for (uint32_t i = 0; i < 3; ++i) {
        const float* d = QwF(r + 4 + i);
        const float* c = QwF(r + i);
        const float l = std::max(0.0f, dot3(n, d));
        level += l;
        for (int k = 0; k < 3; ++k) factor[k] += l * c[k];
    }
    // Only the alpha's level is capped: levels 0.7 and 0.6 add up to 1.3 and count as 1, while the
    // colour factor keeps both in full.
    const float alpha = std::min(127.0f, static_cast<float>(0x61 + static_cast<int>(std::min(level, 1.0f) * 30.0f)));
    for (DrawVertex& d : v) {
        for (int k = 0; k < 3; ++k) d.rgba[k] = std::min(255.0f, d.rgba[k] * factor[k] / 128.0f);
        d.rgba[3] = alpha;
    }
}

// Counts the data of the one tag at q. With NLOOP 3 and NREG 5, PACKED takes 15 quadwords, REGLIST
// puts two registers in a quadword and takes 8, and IMAGE takes 3, each plus the tag. NREG 0
// stands for 16.
uint32_t GifPacketQwords(uint32_t q) {
    uint64_t lo;
    std::memcpy(&lo, Qw(q)->u, 8);
    uint32_t nloop = static_cast<uint32_t>(lo & 0x7FFF), flg = static_cast<uint32_t>((lo >> 58) & 3);
    uint32_t nreg = static_cast<uint32_t>((lo >> 60) & 0xF);
    if (nreg == 0) nreg = 16;
    return 1 + (flg == 0 ? nloop * nreg : flg == 1 ? (nloop * nreg + 1) / 2 : nloop);
}

void KickSubstance(uint32_t q) {
    uint32_t n = std::min(GifPacketQwords(q), hw::vu1::kDataQuadwords - (q & 1023));
    hw::gif::Send(1, Qw(q), n);
}

// Quadword 0 is held for the tag that Send fills in, and Send's vertex count relies on it being
// there.
void StripEmitter::Begin() { m_data.assign(1, hw::vu1::Quadword{}); }

void StripEmitter::Add(const DrawVertex& v, bool noKick) {
    const float* w2c = QwF(kWorldToCamera);
    const float* c2s = QwF(kCameraToScreen);
    Vec4 h = Transform(c2s, Transform(w2c, v.world));
    // One over w does the perspective divide and also scales s and t, which the GS divides by the
    // interpolated q again.
    const float q = 1.0f / h[3];
    hw::vu1::Quadword st{}, rgba{}, xyz{};
    putFloat(st.u[0], v.s * q);
    putFloat(st.u[1], v.t * q);
    putFloat(st.u[2], q);
    for (int c = 0; c < 4; ++c) rgba.u[c] = static_cast<uint32_t>(std::clamp(v.rgba[c], 0.0f, 255.0f));
    // FTOI4 and FTOI0: the GS takes x and y in 1/16 pixel and z as an integer.
    auto fix = [](float f, float hi) { return static_cast<uint32_t>(std::clamp(f, 0.0f, hi)); };
    xyz.u[0] = fix(h[0] * q * 16.0f, 65535.0f);
    xyz.u[1] = fix(h[1] * q * 16.0f, 65535.0f);
    const uint32_t z = fix(h[2] * q, 16777215.0f);
    // XYZF2 holds the 24-bit depth from bit 4 of its third word and the no-kick flag in bit 15 of
    // the fourth.
    xyz.u[2] = (m_bInvertDepth ? 16777215u - z : z) << 4;
    xyz.u[3] = noKick ? 1u << 15 : 0u;
    // The order must match the tag's register list: in PACKED mode the RGBAQ write takes its Q
    // from the ST before it.
    m_data.push_back(st);
    m_data.push_back(rgba);
    m_data.push_back(xyz);
}

// Two vertices without a kick restart the strip, so neighbouring triangles in the packet do not
// join.
void StripEmitter::Triangle(const DrawVertex& a, const DrawVertex& b, const DrawVertex& c) {
    Add(a, true);
    Add(b, true);
    Add(c, false);
}

void StripEmitter::Send() {
    const uint32_t n = static_cast<uint32_t>((m_data.size() - 1) / 3);
    if (n == 0) return;
    // PACKED, three registers: ST, RGBAQ, XYZF2; the PRIM register is the substance's.
    uint64_t tag[2] = {n | 1ull << 15 | 3ull << 60, 0x412};
    std::memcpy(m_data[0].u, tag, 16);
    hw::gif::Send(1, m_data.data(), m_data.size());
}

void EmitUnclipped(const std::vector<DrawVertex>& v, StripEmitter& out) {
    for (const DrawVertex& d : v) out.Add(d, d.noKick);
}

namespace {

float planeDistance(const DrawVertex& v, const float* plane) { return dot3(v.world, plane) + plane[3]; }

DrawVertex lerp(const DrawVertex& a, const DrawVertex& b, float t) {
    DrawVertex r = a;
    for (int i = 0; i < 3; ++i) r.world[i] = a.world[i] + (b.world[i] - a.world[i]) * t;
    for (int i = 0; i < 4; ++i) r.rgba[i] = a.rgba[i] + (b.rgba[i] - a.rgba[i]) * t;
    r.s = a.s + (b.s - a.s) * t;
    r.t = a.t + (b.t - a.t) * t;
    return r;
}

} // namespace

// Cuts the polygon by one plane after another; a corner exactly on a plane counts as outside. A
// convex polygon gains at most one corner per plane, so five planes make at most 3 + 5 = 8.
void ClipTriangle(const DrawVertex* tri, const float* planes, StripEmitter& out) {
    DrawVertex a[9], b[9];
    int n = 3;
    for (int i = 0; i < 3; ++i) a[i] = tri[i];
    for (int p = 0; p < 5 && n >= 3; ++p) {
        const float* plane = planes + 4 * p;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const DrawVertex& u = a[i];
            const DrawVertex& w = a[(i + 1) % n];
            const float du = planeDistance(u, plane), dw = planeDistance(w, plane);
            if (du > 0.0f) b[m++] = u;
            // An edge that crosses the plane gets a new corner there: distances 3 and -1 give t =
            // 0.75. Opposite sides keep the divisor from being zero.
            if ((du > 0.0f) != (dw > 0.0f) && m < 9) b[m++] = lerp(u, w, du / (du - dw));
        }
        n = m;
        for (int i = 0; i < n; ++i) a[i] = b[i];
    }
    // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4; fewer than three give none.
    for (int i = 1; i + 1 < n; ++i) out.Triangle(a[0], a[i], a[i + 1]);
}

void EmitClipped(const std::vector<DrawVertex>& v, const float* planes, StripEmitter& out) {
    for (size_t j = 2; j < v.size(); ++j) {
        if (v[j].noKick) continue;
        const DrawVertex tri[3] = {v[j - 2], v[j - 1], v[j]};
        ClipTriangle(tri, planes, out);
    }
}

} // namespace vu
