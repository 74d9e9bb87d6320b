// The arena instance: ArenaCreate opens it with the mode the arena was entered in and makes every
// arena service object, ArenaDestroy closes it and clears their globals. The start variables of a
// drive (its random seed, recorded with arena replays) live here too.
#pragma once

#include "system/Types.h"

enum SAEAM_ArenaMode {
    SAEAM_enterArenaMode_New = 0,
    SAEAM_enterArenaMode_Load = 1,
    SAEAM_enterArenaMode_Preset = 2,
    SAEAM_enterArenaMode_Replay = 3,
    SAEAM_enterArenaMode__Invalid = 4,
};

void ArenaCreate(SAEAM_ArenaMode eMode);
void ArenaDestroy();
// SAEAM_enterArenaMode__Invalid outside an instance.
SAEAM_ArenaMode saGetArenaMode();
bool saArenaExists();
// Turns the crowd's sound on or off (the arena states call it as they gain and lose focus).
void saArenaEffectsSwitch(unsigned int on);
// Whether the arena's show effects were last switched on.
bool saArenaEffectsOn();

struct SArenaStartVars {
    u32 startSeed = 0;
};
extern SArenaStartVars saArenaStartVars;
SArenaStartVars* saGetPtrArenaStartVars();
void saRandomiseStartVars();
void saIterateStartVars();

// A seed that differs from run to run: the cycle counter, each byte moved on by a draw of maRand.
u32 randUINT32();
// The same from a given counter and generator.
u32 randUINT32From(u32 uCounter, float (*pfnRand)());
