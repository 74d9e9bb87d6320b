// Particles: a drawable set of point sprites of one material, a run-time model of Pps2 geometry
// wrapped as a modifiable model, with a ring index that hands out slots. The design choice:
// callers write each particle straight into the batch data the display list sends by
// reference, so a write shows the next time the model is drawn and nothing is copied.
#pragma once

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/ModifiableModel.h"
#include "System/Heap/HeapNew.h"
#include "system/Maths.h"
#include "system/Types.h"

class Particles {
    KV_HEAP_NEW
    Particles(unsigned int numParticles, unsigned int material, const SCompiledTsdHeader* tsc);
    virtual ~Particles();
    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;

    u32 newParticle();
    u32 numParticles() const;
    void setMaterial(unsigned int material);
    operator RendererModel*() const { return rendererModel_m; }

    Vector3_32 position(unsigned int i) const;
    Pps2BatchFormat::Rgba rgba(unsigned int i) const;
    Pps2BatchFormat::Size size(unsigned int i) const;
    Pps2BatchFormat::Uv uv(unsigned int i) const;
    void setPosition(unsigned int i, Vector3_32 p);
    void setRgba(unsigned int i, Pps2BatchFormat::Rgba c);
    void setSize(unsigned int i, Pps2BatchFormat::Size s);
    void setUv(unsigned int i, Pps2BatchFormat::Uv uv);

    ModifiableModel* model_m;
    const SCompiledTsdHeader* tsc_m;
    RendererModel* rendererModel_m;
    u32 newParticle_m;

private:
    Pps2Batch* batch(unsigned int i) const;
};

constexpr u32 kParticlesPerBatch = 25;
