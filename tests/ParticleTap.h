// Catches the task icons that the HUD's sink would queue on the renderer, noting what each
// particle set's first particle holds at that moment: material, colour, centre, size and texture
// corners.
#pragma once

#include <vector>

#include "Mission/HudDraw.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Particles.h"

namespace kvtest {

struct QueuedParticle {
    const Particles* set;
    Material* material;
    Pps2BatchFormat::Rgba rgba;
    Vector3_32 position;
    Pps2BatchFormat::Size size;
    Pps2BatchFormat::Uv uv;
};

class ParticleTap {
public:
    ParticleTap() {
        Queued().clear();
        huddraw::Get().pfnParticle = [](const Particles* p, const ParticleInstanceData*) {
            QueuedParticle q;
            q.set = p;
            q.material = p->rendererModel_m->buffer[0].material.get();
            q.rgba = p->rgba(0);
            q.position = p->position(0);
            q.size = p->size(0);
            q.uv = p->uv(0);
            Queued().push_back(q);
        };
    }
    ~ParticleTap() { huddraw::Get().pfnParticle = nullptr; }
    ParticleTap(const ParticleTap&) = delete;
    ParticleTap& operator=(const ParticleTap&) = delete;

    static std::vector<QueuedParticle>& Queued() {
        static std::vector<QueuedParticle> s_queued;
        return s_queued;
    }
    // How many of the queued particles came from one set.
    static int From(const Particles* p) {
        int n = 0;
        for (const QueuedParticle& q : Queued()) n += q.set == p;
        return n;
    }
};

} // namespace kvtest
