// Writer of stored geometry: meshes (made in code) into a ConvertedGeometry block of Gps2
// batches laid out as the vector-unit-1 contract reads them, and the ".gps" export that wraps
// one such block. Each triangle is written as its own three-vertex strip (the first two
// vertices carry the no-kick bit), so batches of 42 vertices never split a triangle.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gps {

struct Vertex {
    float x = 0, y = 0, z = 0;
    uint8_t r = 128, g = 128, b = 128, a = 127;
    float s = 0, t = 0; // 1.0 = one texture width / height
    uint8_t joint = 0;  // skinned models: the joint whose space the position is in (0-15)
};
struct Triangle {
    Vertex v[3];
};

struct BufferDesc {
    BufferDesc() = default;
    BufferDesc(uint32_t m, std::vector<Triangle> t) : material(m), triangles(std::move(t)) {}
    uint32_t material = 0; // index into the texture set's materials (taken modulo their count)
    std::vector<Triangle> triangles;
    // A morphing buffer (drawn by routine 24): the second position set, triangle for triangle;
    // each batch then carries both sets, the second behind the first.
    std::vector<Triangle> morphTarget;
};
struct ModelDesc {
    std::vector<BufferDesc> buffers;
    uint16_t objectFlags = 0;
    // Skinned (drawn with the joint matrices of a skeleton): the colour alpha byte carries each
    // vertex's joint instead of its alpha.
    bool skinned = false;
};

constexpr uint32_t kPerBatch = 42;
constexpr uint32_t kNoKick = 0x80; // colour alpha bit: the vertex starts a strip

// The 16-bit position quantum of a model: its largest coordinate maps to 32767.
float QuantumOf(const ModelDesc& model);
// Bytes of the Gps2 batches of n vertices (with two position sets for a morphing buffer).
uint32_t Gps2Size(uint32_t n, bool morph = false);

// A ConvertedGeometry block (offsets from its start).
std::vector<uint8_t> WriteGeometry(const std::vector<ModelDesc>& models);
// The exporter's three kinds of geometry file share one container (the game reads the same
// words of each); only the exporter's label in the first 12 bytes and the file's extension differ.
enum class Export { Gps2, Cps2, Kps2 };
const char* ExtensionOf(Export kind); // ".gps", ".cps", ".kps"
// An export: exporter header (label, a block of exporterBytes, 264 bytes, the geometry offset),
// then the geometry block 16 bytes into the section that follows the offset's word.
std::vector<uint8_t> WriteExport(Export kind, const std::vector<ModelDesc>& models, uint32_t exporterBytes = 32);
inline std::vector<uint8_t> WriteGps(const std::vector<ModelDesc>& models, uint32_t exporterBytes = 32) {
    return WriteExport(Export::Gps2, models, exporterBytes);
}

// Meshes: an axis-aligned box centred on the origin (each face the whole texture), a ramp
// rising along +z, a square pyramid of base w and height h centred on the origin, and a
// car-sized body (a box with a narrower cabin on top).
std::vector<Triangle> Box(float w, float h, float d);
std::vector<Triangle> Ramp(float w, float h, float d);
std::vector<Triangle> Pyramid(float w, float h);
std::vector<Triangle> CarBody();

} // namespace gps
