// TEMPORARY: the least of the task icons' camera-facing sprite that the countdown's floating
// digit and the task actors need. It keeps what it was told and counts its renders; the
// point-sprite draw with its distance fade is still to come.
#pragma once

#include "Renderer/CompiledTextureSet.h"
#include "Mission/TaskManager.h"
#include "Renderer/Substance.h"
#include "system/Maths.h"
#include "system/Types.h"


class TaskParticle {
public:
    void SetPosition(const MAv3& v) { m_vPosition = v; }
    void SetColor(RGBA colour) { m_Colour = colour; }
    void SetFlip(BOOL b) { m_bFlip = b; }
    void SetMirror(BOOL b) { m_bMirror = b; }
    void SetMaterial(Material* pMaterial, TextureClump* pClump) {
        m_pMaterial = pMaterial;
        m_pClump = pClump;
    }
    void Render() { ++m_nRenders; }
    // The sprite with the counter n beside it; the digit particle is drawn only for 0 to 9.
    void RenderWithTimer(int n, TaskParticle& digit) {
        ++m_nRenders;
        m_iTimer = n;
        if (n >= 0 && n <= 9) digit.Render();
    }

    MAv3 m_vPosition{0.0f, 0.0f, 0.0f};
    RGBA m_Colour{0, 0, 0, 0};
    BOOL m_bFlip = 0, m_bMirror = 0;
    Material* m_pMaterial = nullptr;
    TextureClump* m_pClump = nullptr;
    int m_nRenders = 0;
    int m_iTimer = -1; // the counter of the last RenderWithTimer
};
