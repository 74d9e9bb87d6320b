// TaskParticle: a task icon floating in the world, a one-particle point sprite of the task-icon
// texture set that faces the camera, fades out as the camera closes in, and, for a counted task,
// shows a board with a digit of the seconds left in front of it.
#pragma once

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Particles.h"
#include "Renderer/Substance.h"
#include "system/Maths.h"
#include "system/Types.h"

// Material indices of the digits 0 to 9 in the task-icon set.
extern const int gs_iCountdownID[10];

class TaskParticle : public Particles {
    KV_HEAP_NEW
    TaskParticle();
    ~TaskParticle() override;

    void SetFlip(BOOL b) { m_bFlipped = b ? 1 : 0; }
    void SetMirror(BOOL b) { m_bMirrored = b ? 1 : 0; }
    void SetColor(RGBA rgba) { m_Rgba = rgba; }
    // The icon hangs one unit above the point it is given.
    void SetPosition(const MAv3& v);
    const MAv3& GetPosition() const { return m_vectPosition; }

    void Render();
    // The board, and in front of it the digit of 0 to 9 seconds drawn by the second particle.
    void RenderWithTimer(int iSeconds, TaskParticle& digit);
    // Queues the particle in the colour, its alpha faded near the camera; nothing without a
    // texture set, without a camera, or closer than the near fade.
    void RenderParticle(RGBA colour);

    MAv3 m_vectPosition;
    BOOL m_bFlipped;
    BOOL m_bMirrored;
    const SCompiledTsdHeader* m_pTsc;
    RGBA m_Rgba;
    ParticleInstanceData m_ParticleInstance;

private:
    // Size in world units and texture corners in texels, written to the particle's batch.
    void Shape(int iWidth, int iHeight, float u0, float v0, float u1, float v1);
};

extern const float gs_fNearFade, gs_fFadeDistance;
extern const int iWorldTaskWidth, iWorldTaskHeight;
