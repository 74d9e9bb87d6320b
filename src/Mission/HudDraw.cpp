/*
 * Passes each HUD sprite, quad, register change and particle to the function set in one shared
 * sink, or to the renderer's own where that pointer is null.
 */
#include "Mission/HudDraw.h"

#include "Renderer/FrontEnd.h"
#include "Renderer/Particles.h"

namespace huddraw {

Sink& Get() {
    static Sink s_Sink;
    return s_Sink;
}

void SendSprite(Material* pMaterial, RGBA colour, int x0, int y0, int x1, int y1, float u0, float v0, float u1,
                float v1, u32 z) {
    // The sprite lives on the stack, so its address is good only during the call it is handed to.
    Sprite s{};
    s.material = pMaterial;
    s.colour = colour;
    s.vertex[0].uv = {static_cast<u16>(u0 * 16.0f), static_cast<u16>(v0 * 16.0f)};
    s.vertex[1].uv = {static_cast<u16>(u1 * 16.0f), static_cast<u16>(v1 * 16.0f)};
    // Positions must fit a signed 16-bit value after scaling: 2047 becomes 32752, while 2048 would
    // be out of range.
    s.vertex[0].xyz = {static_cast<s16>(x0 * 16), static_cast<s16>(y0 * 16), z};
    s.vertex[1].xyz = {static_cast<s16>(x1 * 16), static_cast<s16>(y1 * 16), z};
    if (Get().pfnSprite)
        Get().pfnSprite(&s);
    else
        addSprite_renderer(&s);
}

void SendQuad(const Quad& quad) {
    if (Get().pfnQuad)
        Get().pfnQuad(&quad);
    else
        addQuad_renderer(&quad);
}

void SetGSRegister(Material* pMaterial, u64 uRegister, u64 uValue) {
    if (Get().pfnSetGSRegister)
        Get().pfnSetGSRegister(pMaterial, uRegister, uValue);
    else
        setGSRegister(pMaterial, uRegister, uValue);
}

void SendParticles(const Particles& particles, const ParticleInstanceData* pData) {
    if (Get().pfnParticle)
        Get().pfnParticle(&particles, pData);
    else
        addParticleInstance_renderer(particles, pData);
}

} // namespace huddraw
