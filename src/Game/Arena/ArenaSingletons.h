// The arena's service objects in the order ArenaCreate makes them (and ArenaDestroy destroys
// them): each entry's create function allocates its object into its global, its destroy function
// deletes it and clears the global. The services that are not in the game yet (the editor's
// cursor and cameras, the show effects, the boundaries, placed toys) have no functions in their
// entries; the layout pack stays the program-long pack of ArenaLayoutPack.h until its own format
// code lands.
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
