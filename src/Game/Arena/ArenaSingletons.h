// The arena's service objects in the order ArenaCreate makes them (and ArenaDestroy destroys
// them): each entry's create function allocates its object into its global, its destroy function
// deletes it and clears the global. The layout pack has no functions in its entry: it stays the
// program-long pack of ArenaLayoutPack.h.
#pragma once

#include <span>

struct SArenaSingleton {
    const char* pszName;
    void (*pfnCreate)();
    void (*pfnDestroy)();
};

std::span<const SArenaSingleton> saArenaSingletons();

// The crowd's sound object, made after the singletons from the spectator.
void saCreateArenaCrowdSound();
void saDestroyArenaCrowdSound();
