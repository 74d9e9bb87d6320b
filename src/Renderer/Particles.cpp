#include "Renderer/Particles.h"

#include <cstring>

namespace {

void Put(unsigned char* p, u32 w) { std::memcpy(p, &w, 4); }

// The particle fields sit at fixed offsets in each batch: positions, colours, then size and
// texture coordinates interleaved per particle; the VIF codes between the streams are written
// around them, so a field write never lands on a code.
void WriteParticleTemplates(unsigned char* raw, u32 numEntries) {
    constexpr u32 kStcycl41 = 0x01000104, kStcycl42 = 0x01000204, kStcycl11 = 0x01000101, kMscnt = 0x17000000;
    auto unpack = [](u32 code, u32 count, u32 address) { return code << 24 | (count & 0xFF) << 16 | 0xC000 | address; };
    for (u32 left = numEntries; left;) {
        u32 k = left < kParticlesPerBatch ? left : kParticlesPerBatch;
        Put(raw + 0, unpack(0x6E, 1, 0));
        Put(raw + 4, k);
        Put(raw + 8, kStcycl41);
        Put(raw + 12, unpack(0x68, k, 1));
        Put(raw + 16 + 12 * k, unpack(0x6E, k, 4));
        Put(raw + 20 + 16 * k, kStcycl42);
        Put(raw + 24 + 16 * k, unpack(0x6D, 2 * k, 2));
        Put(raw + 28 + 32 * k, kMscnt);
        Put(raw + 32 + 32 * k, kStcycl11);
        raw += batchSize(PPS2_FORMAT, k);
        left -= k;
    }
}

} // namespace

Particles::Particles(unsigned int numParticles, unsigned int material, const SCompiledTsdHeader* tsc)
    : model_m(nullptr), tsc_m(tsc), rendererModel_m(nullptr), newParticle_m(0) {
    // Nothing fills the particle model's scale on the console; a unit scale keeps it defined.
    static const MAv4 s_unitScale(1.0f, 1.0f, 1.0f, 0.0f);
    ModelBufferDescription buffer{tsc ? materialFromTsc(tsc, material) : nullptr, {numParticles, PPS2_FORMAT}};
    ModelDescription d{&s_unitScale, 1, &buffer};
    rendererModel_m = newModel(&d);
    if (!rendererModel_m) return;
    if (GeometryBuffer* g = rendererModel_m->buffer[0].geometry.get(); g && g->rawGeometry)
        WriteParticleTemplates(g->rawGeometry.get(), numParticles);
    model_m = newModifiableModel(rendererModel_m);
}

Particles::~Particles() {
    delete model_m;
    deleteModel(rendererModel_m);
}

u32 Particles::numParticles() const { return rendererModel_m ? rendererModel_m->buffer[0].geometry->numEntries : 0; }

u32 Particles::newParticle() {
    u32 n = numParticles();
    if (++newParticle_m >= n) newParticle_m = 0;
    return newParticle_m;
}

// A missing material keeps the current one: the model is never left pointing at nothing.
void Particles::setMaterial(unsigned int material) {
    Material* m = tsc_m ? materialFromTsc(tsc_m, material) : nullptr;
    if (!m || !rendererModel_m) return;
    rendererModel_m->buffer[0].material = m;
    rendererModel_m->buffer[0].geometry->textureClump = textureClump(m);
}

Pps2Batch* Particles::batch(unsigned int i) const {
    return static_cast<Pps2Batch*>(model_m->buffer_m[0]->geometry_m->batch_m[i / kParticlesPerBatch]);
}

Vector3_32 Particles::position(unsigned int i) const {
    Vector3_32 v;
    std::memcpy(&v, batch(i)->position(i % kParticlesPerBatch), sizeof v);
    return v;
}
Pps2BatchFormat::Rgba Particles::rgba(unsigned int i) const {
    Pps2BatchFormat::Rgba v;
    std::memcpy(&v, batch(i)->rgba(i % kParticlesPerBatch), sizeof v);
    return v;
}
Pps2BatchFormat::Size Particles::size(unsigned int i) const {
    Pps2BatchFormat::Size v;
    std::memcpy(&v, batch(i)->size(i % kParticlesPerBatch), sizeof v);
    return v;
}
Pps2BatchFormat::Uv Particles::uv(unsigned int i) const {
    Pps2BatchFormat::Uv v;
    std::memcpy(&v, batch(i)->uv(i % kParticlesPerBatch), sizeof v);
    return v;
}
void Particles::setPosition(unsigned int i, Vector3_32 p) { std::memcpy(batch(i)->position(i % kParticlesPerBatch), &p, sizeof p); }
void Particles::setRgba(unsigned int i, Pps2BatchFormat::Rgba c) { std::memcpy(batch(i)->rgba(i % kParticlesPerBatch), &c, sizeof c); }
void Particles::setSize(unsigned int i, Pps2BatchFormat::Size s) { std::memcpy(batch(i)->size(i % kParticlesPerBatch), &s, sizeof s); }
void Particles::setUv(unsigned int i, Pps2BatchFormat::Uv u) { std::memcpy(batch(i)->uv(i % kParticlesPerBatch), &u, sizeof u); }
