#include "cmat/CmatWriter.h"

#include <cstring>

namespace cmat {

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}
} // namespace

std::vector<Material> DefaultMaterials() {
    // The first seven ground types are named; the rest are ordinary hard ground, so any material
    // number a level or a car uses has sensible values.
    std::vector<Material> m(45, Material{0.3f, 0.8f, 0.9f, 1.0f});
    m[0] = {0.3f, 0.7f, 1.0f, 1.0f};  // default
    m[1] = {0.3f, 0.9f, 0.9f, 1.0f};  // concrete
    m[2] = {0.1f, 0.6f, 0.7f, 0.6f};  // sand
    m[3] = {0.2f, 0.6f, 0.8f, 0.7f};  // grass
    m[4] = {0.2f, 0.1f, 1.0f, 0.2f};  // ice
    m[5] = {0.05f, 0.5f, 0.6f, 0.5f}; // mud
    m[6] = {0.3f, 1.0f, 0.9f, 1.0f};  // tarmac
    m[10] = {0.3f, 0.9f, 0.9f, 1.0f}; // snow: packed hard, it holds like concrete
    // Other cars' bodies (material 11, which floats on water) meet the world as the default ground
    // did before they had a material of their own; the player's car answers as 33 in every contact.
    m[11] = {0.3f, 0.7f, 1.0f, 1.0f}; // other cars
    m[33] = {0.4f, 0.5f, 0.9f, 1.0f}; // the player's car
    return m;
}

std::vector<uint8_t> WriteCmat(const std::vector<Material>& materials, int32_t version) {
    return WriteCmat(materials, version, static_cast<int32_t>(materials.size()));
}

std::vector<uint8_t> WriteCmat(const std::vector<Material>& materials, int32_t version, int32_t count) {
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(version));
    Put32(out, static_cast<uint32_t>(count));
    Put32(out, 0);
    Put32(out, 0);
    for (const Material& m : materials) {
        PutFloat(out, m.e);
        PutFloat(out, m.mu);
        PutFloat(out, m.eT);
        PutFloat(out, m.traction);
    }
    return out;
}

std::vector<uint8_t> BreakCmat(std::vector<uint8_t> file, Break how) {
    auto setCount = [&](int32_t n) {
        if (file.size() >= 8) std::memcpy(file.data() + 4, &n, 4);
    };
    switch (how) {
    case Break::CountTooLarge: setCount(64); break;
    case Break::Truncated:
        if (file.size() > 16) file.resize(file.size() - 8);
        break;
    case Break::NegativeCount: setCount(-1); break;
    case Break::ShortHeader: file.resize(12); break;
    }
    return file;
}

} // namespace cmat
