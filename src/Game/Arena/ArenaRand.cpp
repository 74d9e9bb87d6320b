/*
 * Steps a wrapping linear congruential state, so equal seeds give equal sequences.
 */
#include "Game/Arena/ArenaRand.h"

#include <bit>

CArenaRand* g_pArenaRand = nullptr;

float CArenaRand::get() {
    m_seed = m_seed * 1664525u + 1013904223u;
    return std::bit_cast<float>((m_seed & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
}
