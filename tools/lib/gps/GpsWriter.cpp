#include "GpsWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gps {

namespace {

constexpr uint32_t Up4(uint32_t x) { return (x + 3) & ~3u; }
constexpr uint32_t Unpack(uint32_t code, uint32_t count, uint32_t address) {
    return code << 24 | (count & 0xFF) << 16 | 0xC000 | address;
}

class Out {
public:
    std::vector<uint8_t> bytes;
    uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
    void Align(uint32_t a) { bytes.resize((Here() + a - 1) / a * a, 0); }
    uint32_t Reserve(uint32_t n) {
        uint32_t at = Here();
        bytes.resize(at + n, 0);
        return at;
    }
    template <class T> void Put(uint32_t at, T v) { std::memcpy(&bytes[at], &v, sizeof v); }
    template <class T> void Add(T v) { Put(Reserve(sizeof v), v); }
};

// The unpack is unsigned: the microcode subtracts 32768 before scaling.
uint16_t Quantise(float v, float quantum) {
    float q = std::round(v / quantum);
    return static_cast<uint16_t>(std::clamp(q, -32768.0f, 32767.0f) + 32768.0f);
}

void WriteBatch(Out& o, const std::vector<Vertex>& v, const std::vector<Vertex>& target, size_t first, uint32_t k,
                float quantum) {
    const uint32_t sets = target.empty() ? 1 : 2;
    o.Add<uint32_t>(Unpack(0x6E, 1, 0));
    o.Add<uint32_t>(k);
    o.Add<uint32_t>(0x05000001);
    o.Add<uint32_t>(0x01000103);
    for (uint32_t w : {0x30000000u, 0u, 0u, 0x4B000000u, 0x4B007F82u}) o.Add<uint32_t>(w);
    o.Add<uint32_t>(Unpack(0x69, sets * k, 1));
    uint32_t at = o.Reserve(Up4(6 * sets * k));
    for (uint32_t set = 0; set < sets; ++set)
        for (uint32_t i = 0; i < k; ++i) {
            const Vertex& p = (set ? target : v)[first + i];
            uint16_t q[3] = {Quantise(p.x, quantum), Quantise(p.y, quantum), Quantise(p.z, quantum)};
            std::memcpy(&o.bytes[at + 6 * (set * k + i)], q, 6);
        }
    o.Add<uint32_t>(Unpack(0x6E, k, 2));
    for (uint32_t i = 0; i < k; ++i) {
        const Vertex& p = v[first + i];
        for (uint8_t c : {p.r, p.g, p.b, p.a}) o.Add<uint8_t>(c);
    }
    for (uint32_t w : {0x30000000u, 0u, 0u, 0u, 0x45000000u}) o.Add<uint32_t>(w);
    o.Add<uint32_t>(Unpack(0x65, k, 3));
    for (uint32_t i = 0; i < k; ++i) {
        o.Add<int16_t>(static_cast<int16_t>(std::lround(v[first + i].s * 4096.0f)));
        o.Add<int16_t>(static_cast<int16_t>(std::lround(v[first + i].t * 4096.0f)));
    }
    o.Add<uint32_t>(0x17000000);
    o.Add<uint32_t>(0x05000000);
    o.Add<uint32_t>(0x01000101);
}

std::vector<Vertex> Strips(const std::vector<Triangle>& triangles, bool skinned) {
    std::vector<Vertex> v;
    for (const Triangle& t : triangles)
        for (int i = 0; i < 3; ++i) {
            Vertex x = t.v[i];
            uint8_t a = skinned ? static_cast<uint8_t>(x.joint & 0x0F) : x.a;
            x.a = static_cast<uint8_t>((a & 0x7F) | (i < 2 ? kNoKick : 0));
            v.push_back(x);
        }
    return v;
}

void Quad(std::vector<Triangle>& out, Vertex a, Vertex b, Vertex c, Vertex d) {
    a.s = 0, a.t = 0, b.s = 1, b.t = 0, c.s = 1, c.t = 1, d.s = 0, d.t = 1;
    out.push_back({{a, b, c}});
    out.push_back({{a, c, d}});
}
Vertex P(float x, float y, float z) {
    Vertex v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

// Six faces of the box between lo and hi, wound the same way seen from outside.
void Cuboid(std::vector<Triangle>& out, float x0, float y0, float z0, float x1, float y1, float z1) {
    Quad(out, P(x0, y1, z1), P(x1, y1, z1), P(x1, y0, z1), P(x0, y0, z1)); // +z
    Quad(out, P(x1, y1, z0), P(x0, y1, z0), P(x0, y0, z0), P(x1, y0, z0)); // -z
    Quad(out, P(x1, y1, z1), P(x1, y1, z0), P(x1, y0, z0), P(x1, y0, z1)); // +x
    Quad(out, P(x0, y1, z0), P(x0, y1, z1), P(x0, y0, z1), P(x0, y0, z0)); // -x
    Quad(out, P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1)); // +y
    Quad(out, P(x0, y0, z1), P(x1, y0, z1), P(x1, y0, z0), P(x0, y0, z0)); // -y
}

} // namespace

uint32_t Gps2Size(uint32_t n, bool morph) {
    uint32_t full = n / kPerBatch, rest = n % kPerBatch;
    auto size = [morph](uint32_t k) { return 80 + Up4(6 * (morph ? 2 : 1) * k) + 8 * k; };
    return full * size(kPerBatch) + (rest ? size(rest) : 0);
}

float QuantumOf(const ModelDesc& model) {
    float m = 0;
    for (const BufferDesc& b : model.buffers)
        for (const Triangle& t : b.triangles)
            for (const Vertex& v : t.v) m = std::max({m, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    for (const BufferDesc& b : model.buffers)
        for (const Triangle& t : b.morphTarget)
            for (const Vertex& v : t.v) m = std::max({m, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    return m > 0 ? m / 32767.0f : 1.0f;
}

std::vector<uint8_t> WriteGeometry(const std::vector<ModelDesc>& models) {
    Out o;
    uint32_t n = static_cast<uint32_t>(models.size());
    o.Add<uint32_t>(n);
    o.Reserve(4 * n);
    std::vector<uint32_t> bufferAt;
    for (uint32_t i = 0; i < n; ++i) {
        const ModelDesc& m = models[i];
        o.Align(4);
        uint32_t at = o.Reserve(20 + 8 * static_cast<uint32_t>(m.buffers.size()));
        o.Put<uint32_t>(4 + 4 * i, at);
        float q = QuantumOf(m);
        for (int k = 0; k < 3; ++k) o.Put<float>(at + 4 * k, q);
        o.Put<float>(at + 12, 1.0f);
        o.Put<uint16_t>(at + 16, static_cast<uint16_t>(m.buffers.size()));
        o.Put<uint16_t>(at + 18, m.objectFlags);
        for (size_t b = 0; b < m.buffers.size(); ++b) o.Put<uint32_t>(at + 24 + 8 * static_cast<uint32_t>(b), m.buffers[b].material);
        bufferAt.push_back(at);
    }
    // Geometry buffers in model order, then the raw batches of each.
    std::vector<uint32_t> geometryAt;
    for (uint32_t i = 0; i < n; ++i)
        for (size_t b = 0; b < models[i].buffers.size(); ++b) {
            uint32_t g = o.Reserve(28);
            o.Put<uint32_t>(bufferAt[i] + 20 + 8 * static_cast<uint32_t>(b), g);
            geometryAt.push_back(g);
        }
    size_t next = 0;
    for (uint32_t i = 0; i < n; ++i) {
        float q = QuantumOf(models[i]);
        for (const BufferDesc& b : models[i].buffers) {
            std::vector<Vertex> v = Strips(b.triangles, models[i].skinned);
            std::vector<Vertex> target = Strips(b.morphTarget, false);
            if (!target.empty()) target.resize(v.size(), Vertex{});
            uint32_t g = geometryAt[next++];
            o.Align(16);
            uint32_t raw = o.Here();
            for (size_t first = 0; first < v.size(); first += kPerBatch)
                WriteBatch(o, v, target, first, static_cast<uint32_t>(std::min<size_t>(kPerBatch, v.size() - first)), q);
            o.Align(16);
            o.Put<uint32_t>(g, raw);
            o.Put<uint32_t>(g + 4, static_cast<uint32_t>(v.size()));
            o.Put<uint32_t>(g + 16, 0xFFFFFFFFu); // previousInstance.frame: never
            o.bytes[g + 24] = 0;                    // Gps2
            o.Put<uint16_t>(g + 26, static_cast<uint16_t>((Gps2Size(static_cast<uint32_t>(v.size()), !target.empty()) + 15) / 16));
        }
    }
    o.Align(16);
    return o.bytes;
}

const char* ExtensionOf(Export kind) {
    switch (kind) {
    case Export::Cps2: return ".cps";
    case Export::Kps2: return ".kps";
    default: return ".gps";
    }
}

std::vector<uint8_t> WriteExport(Export kind, const std::vector<ModelDesc>& models, uint32_t exporterBytes) {
    Out o;
    uint32_t magic = o.Reserve(12);
    const char* label = kind == Export::Cps2 ? "KESTRAVACPS" : kind == Export::Kps2 ? "KESTRAVAKPS" : "KESTRAVAGPS";
    std::memcpy(o.bytes.data() + magic, label, 12);
    o.Add<uint32_t>(exporterBytes);
    o.Reserve(exporterBytes);
    o.Add<uint32_t>(0);
    o.Reserve(264);
    uint32_t offsetAt = o.Reserve(4);
    o.Put<uint32_t>(offsetAt, offsetAt);
    o.Reserve(16);
    std::vector<uint8_t> g = WriteGeometry(models);
    o.bytes.insert(o.bytes.end(), g.begin(), g.end());
    return o.bytes;
}

std::vector<Triangle> Box(float w, float h, float d) {
    std::vector<Triangle> out;
    Cuboid(out, -w / 2, -h / 2, -d / 2, w / 2, h / 2, d / 2);
    return out;
}

std::vector<Triangle> Ramp(float w, float h, float d) {
    std::vector<Triangle> out;
    float x0 = -w / 2, x1 = w / 2, z0 = -d / 2, z1 = d / 2;
    Quad(out, P(x0, 0, z0), P(x1, 0, z0), P(x1, h, z1), P(x0, h, z1)); // slope
    Quad(out, P(x0, h, z1), P(x1, h, z1), P(x1, 0, z1), P(x0, 0, z1)); // back
    Quad(out, P(x0, 0, z1), P(x1, 0, z1), P(x1, 0, z0), P(x0, 0, z0)); // bottom
    Vertex a = P(x1, 0, z0), b = P(x1, h, z1), c = P(x1, 0, z1);
    a.s = 0, a.t = 1, b.s = 1, b.t = 0, c.s = 1, c.t = 1;
    out.push_back({{a, b, c}});
    Vertex e = P(x0, 0, z0), f = P(x0, 0, z1), g = P(x0, h, z1);
    e.s = 0, e.t = 1, f.s = 1, f.t = 1, g.s = 1, g.t = 0;
    out.push_back({{e, f, g}});
    return out;
}

std::vector<Triangle> Pyramid(float w, float h) {
    std::vector<Triangle> out;
    const float r = w / 2, y0 = -h / 2, y1 = h / 2;
    // The side facing +z, then the same side turned a quarter round y three times.
    float x[2] = {r, -r}, z[2] = {r, r};
    for (int side = 0; side < 4; ++side) {
        Vertex apex = P(0, y1, 0), a = P(x[0], y0, z[0]), b = P(x[1], y0, z[1]);
        apex.s = 0.5f, apex.t = 0, a.s = 1, a.t = 1, b.s = 0, b.t = 1;
        out.push_back({{apex, a, b}});
        for (int k = 0; k < 2; ++k) {
            const float t = x[k];
            x[k] = z[k];
            z[k] = -t;
        }
    }
    Quad(out, P(-r, y0, r), P(r, y0, r), P(r, y0, -r), P(-r, y0, -r));
    return out;
}

std::vector<Triangle> CarBody() {
    std::vector<Triangle> out;
    Cuboid(out, -0.9f, 0.2f, -2.2f, 0.9f, 0.9f, 2.2f);
    Cuboid(out, -0.75f, 0.9f, -1.0f, 0.75f, 1.4f, 0.8f);
    return out;
}

} // namespace gps
