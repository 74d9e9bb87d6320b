/*
 * Holds the state of the one open arena: its mode, whether it exists, its effects switch and the
 * drive's start seed. ArenaCreate and ArenaDestroy walk the same table of service functions, and
 * both handle the crowd sound after the table. The seed is drawn before the services are made, and
 * the arena counts as existing once they all are.
 */
#include "Game/Arena/ArenaInstance.h"

#include "Game/Arena/ArenaCrowdSound.h"
#include "Game/Arena/ArenaRand.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/Arena/ArenaSingletons.h"
#include "hw/clock.h"
#include "system/MathsFunctions.h"

SArenaStartVars saArenaStartVars;

namespace {

SAEAM_ArenaMode l_arenaMode = SAEAM_enterArenaMode__Invalid;
bool l_arenaInstanceCreated = false;
bool l_bArenaEffectsOn = false;

} // namespace

SAEAM_ArenaMode saGetArenaMode() { return l_arenaMode; }
bool saArenaExists() { return l_arenaInstanceCreated; }

SArenaStartVars* saGetPtrArenaStartVars() { return &saArenaStartVars; }
void saRandomiseStartVars() { saArenaStartVars.startSeed = randUINT32(); }
void saIterateStartVars() { saArenaStartVars.startSeed = randUINT32(); }

// Each byte is moved on by its own draw and wraps without carrying into the next. With counter
// 0x000000FF and draws of 0.5, each draw adds 128: the low byte becomes 383 & 0xFF = 0x7F and the
// others 0x80, giving 0x8080807F.
u32 randUINT32From(u32 uCounter, float (*pfnRand)()) {
    u32 out = 0;
    for (int i = 0; i < 4; ++i) {
        const u32 byte = (uCounter >> (8 * i)) & 0xFF;
        const int add = static_cast<int>(pfnRand() * 256.0f);
        out |= ((byte + static_cast<u32>(add)) & 0xFF) << (8 * i);
    }
    return out;
}

// Any free-running counter serves; the console's own advances with virtual time here.
u32 randUINT32() { return randUINT32From(static_cast<u32>(hw::CycleCount()), maRand); }

void saArenaEffectsSwitch(unsigned int on) {
    // The flag is recorded even when there is no crowd sound to switch.
    l_bArenaEffectsOn = on > 0;
    if (l_hArenaCrowdSound) l_hArenaCrowdSound->enable(on > 0);
}

bool saArenaEffectsOn() { return l_bArenaEffectsOn; }

void ArenaCreate(SAEAM_ArenaMode eMode) {
    if (l_arenaInstanceCreated) ArenaDestroy(); // a second open never leaks the first's objects
    l_arenaMode = eMode;
    saRandomiseStartVars();
    for (const SArenaSingleton& s : saArenaSingletons())
        if (s.pfnCreate) s.pfnCreate();
    saCreateArenaCrowdSound();
    l_arenaInstanceCreated = true;
}

void ArenaDestroy() {
    for (const SArenaSingleton& s : saArenaSingletons())
        if (s.pfnDestroy) s.pfnDestroy();
    saDestroyArenaCrowdSound();
    l_arenaMode = SAEAM_enterArenaMode__Invalid;
    l_arenaInstanceCreated = false;
}
