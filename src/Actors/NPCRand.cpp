/*
 * Steps a linear congruential generator, wrapping at 32 bits, and builds a float straight from its
 * bits.
 */
#include "Actors/NPCRand.h"

#include <cstring>

float CNPCRand::get()
{
    m_seed = m_seed * 1664525u + 1013904223u;
    const u32 bits = (m_seed & 0x7FFFFFu) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

CNPCRand& npcGetNPCRand()
{
    static CNPCRand s_rand(27);
    return s_rand;
}
