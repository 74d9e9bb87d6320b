/*
 * Gives the arena one list of its service objects, each with a function that makes it and one that
 * removes it, so that a caller can walk the list instead of knowing each type. The small functions
 * and the Destroy template here fill in the pairs for the spectator, the sound banks and the
 * random generator, working directly on their globals. The crowd's sound stays outside the list
 * because it is built from the finished spectator and so can only follow it.
 */
#include "Game/Arena/ArenaSingletons.h"

#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Arena/ArenaBoundaries.h"
#include "Game/Arena/ArenaCamera.h"
#include "Game/Arena/ArenaCursor.h"
#include "Game/Arena/ArenaCrowdSound.h"
#include "Game/Arena/ArenaEffects.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaRand.h"
#include "Game/Arena/ArenaReplayCameras.h"
#include "Game/Arena/ArenaSoundbank.h"
#include "Game/Arena/ArenaSpectator.h"
#include "Game/Arena/ArenaToyAllowances.h"
#include "Game/Arena/ArenaTriggerPlanes.h"
#include "Game/Arena/ArenaTriggerVolumes.h"
#include "Game/Arena/CameraFlashes.h"
#include "SoundObj/SoundObj.h"

namespace {

// The global is itself the template argument, so each instance is a function without parameters
// that fits pfnDestroy. Clearing it makes a second call harmless, as deleting null does nothing.
template <class T, T*& G> void Destroy() {
    delete G;
    G = nullptr;
}

// The game holds the sound driver for its whole run (the permanent banks); a program running the
// arena without one (a tool, a test of the flow) gets a silent arena rather than a driver that
// waits for a disc.
bool SoundIsUp() { return SoundObjBase::snd() != nullptr; }

void CreateSpectator() { g_pArenaSpectator = new CArenaSpectator; }
// Without a driver the global stays as it was, so users of the bank must allow for null.
void CreateSoundbank() {
    if (SoundIsUp()) g_pArenaSoundbank = new CArenaSoundbank;
}
// Needs no driver check: constructing the object loads nothing, and init() makes its own check.
void CreateSoundbankFx() { g_pArenaSoundbankFx = new CArenaSoundbankFx; }

void CreateRand() { g_pArenaRand = new CArenaRand(0); }
void DestroyRand() {
    delete g_pArenaRand;
    g_pArenaRand = nullptr;
}

// An entry may hold null functions, as the layout pack does, so a caller must test each pointer
// before calling it.
const SArenaSingleton kSingletons[] = {
    {"effects", _saCreateArenaEffects, _saDestroyArenaEffects},
    {"cursor", _saCreateArenaCursor, _saDestroyArenaCursor},
    {"camera", _saCreateArenaCamera, _saDestroyArenaCamera},
    {"access status", _saCreateArenaAccessStatus, _saDestroyArenaAccessStatus},
    {"objects", saCreateArenaObjects, saDestroyArenaObjects},
    {"camera flashes", _saCreateArenaCameraFlashes, _saDestroyArenaCameraFlashes},
    {"spectator", CreateSpectator, Destroy<CArenaSpectator, g_pArenaSpectator>},
    {"sound bank", CreateSoundbank, Destroy<CArenaSoundbank, g_pArenaSoundbank>},
    {"effect sound bank", CreateSoundbankFx, Destroy<CArenaSoundbankFx, g_pArenaSoundbankFx>},
    {"trigger planes", _saCreateArenaTriggerPlanes, _saDestroyArenaTriggerPlanes},
    {"layout pack", nullptr, nullptr},
    {"trigger volumes", _saCreateArenaTriggerVolumes, _saDestroyArenaTriggerVolumes},
    {"boundary boxes", _saCreateArenaBoundaryBoxes, _saDestroyArenaBoundaryBoxes},
    {"boundary lines", _saCreateArenaBoundaryLines, _saDestroyArenaBoundaryLines},
    {"replay cameras", _saCreateArenaReplayCameras, _saDestroyArenaReplayCameras},
    {"random generator", CreateRand, DestroyRand},
    {"toy allowances", _saCreateArenaToyAllowances, _saDestroyArenaToyAllowances},
};

} // namespace

std::span<const SArenaSingleton> saArenaSingletons() { return kSingletons; }

void saCreateArenaCrowdSound() {
    if (!g_pArenaSpectator || !SoundIsUp()) return;
    l_hArenaCrowdSound = new ArenaCrowdSound<CArenaSpectator>(g_pArenaSpectator, &CArenaSpectator::GetCrowdExcitement);
}

void saDestroyArenaCrowdSound() {
    delete l_hArenaCrowdSound;
    l_hArenaCrowdSound = nullptr;
}
