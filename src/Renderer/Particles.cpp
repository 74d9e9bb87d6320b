/*
 * Builds a particle model of one buffer, wraps it, and reads and writes single particles inside
 * its raw batches. The field accessors go through batch() to pick the batch, then use the
 * remainder as the slot within it. They need i below numParticles() and a constructor that built
 * both the model and its wrapper.
 */
#include "Renderer/Particles.h"

#include <cstring>


Particles::Particles(unsigned int numParticles, unsigned int material, const SCompiledTsdHeader* tsc)
    : model_m(nullptr), tsc_m(tsc), rendererModel_m(nullptr), newParticle_m(0) {
    // Nothing fills the particle model's scale on the console; a unit scale keeps it defined.
    static const MAv4 s_unitScale(1.0f, 1.0f, 1.0f, 0.0f);
    ModelBufferDescription buffer{tsc ? materialFromTsc(tsc, material) : nullptr, {numParticles, PPS2_FORMAT}};
    ModelDescription d{&s_unitScale, 1, &buffer};
    // newModel writes the Pps2 templates: positions, colours, then size and texture
    // coordinates interleaved per particle, at the offsets the accessors use.
    rendererModel_m = newModel(&d);
    // Both pointers stay null here, and numParticles() then reports 0.
    if (!rendererModel_m) return;
    model_m = newModifiableModel(rendererModel_m);
}

Particles::~Particles() {
    delete model_m;
    deleteModel(rendererModel_m);
}

u32 Particles::numParticles() const { return rendererModel_m ? rendererModel_m->buffer[0].geometry->numEntries : 0; }

u32 Particles::newParticle() {
    u32 n = numParticles();
    // The index moves before it is returned: with 3 particles the calls give 1, 2, 0, 1. An empty
    // set gives 0, and after a full circle old slots are handed out again.
    if (++newParticle_m >= n) newParticle_m = 0;
    return newParticle_m;
}

// A missing material keeps the current one: the model is never left pointing at nothing.
void Particles::setMaterial(unsigned int material) {
    Material* m = tsc_m ? materialFromTsc(tsc_m, material) : nullptr;
    if (!m || !rendererModel_m) return;
    rendererModel_m->buffer[0].material = m;
    // The geometry keeps its own link to the material's texture clump, so both must change
    // together.
    rendererModel_m->buffer[0].geometry->textureClump = textureClump(m);
}

Pps2Batch* Particles::batch(unsigned int i) const {
    // Particle 30 is slot 5 of batch 1. The cast holds because the model is made as PPS2_FORMAT,
    // for which newBatch_m creates a Pps2Batch.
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
    // Size and texture coordinates share a 16-byte stride: in a batch of 25, slot 5 has its size
    // at byte 508 and its coordinates at 516.
    std::memcpy(&v, batch(i)->uv(i % kParticlesPerBatch), sizeof v);
    return v;
}
void Particles::setPosition(unsigned int i, Vector3_32 p) { std::memcpy(batch(i)->position(i % kParticlesPerBatch), &p, sizeof p); }
void Particles::setRgba(unsigned int i, Pps2BatchFormat::Rgba c) { std::memcpy(batch(i)->rgba(i % kParticlesPerBatch), &c, sizeof c); }
void Particles::setSize(unsigned int i, Pps2BatchFormat::Size s) { std::memcpy(batch(i)->size(i % kParticlesPerBatch), &s, sizeof s); }
void Particles::setUv(unsigned int i, Pps2BatchFormat::Uv u) { std::memcpy(batch(i)->uv(i % kParticlesPerBatch), &u, sizeof u); }
