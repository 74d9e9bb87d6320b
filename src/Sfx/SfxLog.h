// A developer's log of where effects start: one line per start, with the game frame and the
// world position, so a driven run can be matched to its pictures. Silent unless switched on
// (the program's --log-effects).
#pragma once

extern bool g_bSfxLogEffects;

// "effect NAME at X Y Z at game frame F", when the log is on.
void SfxLogEffect(const char* pszEffect, float x, float y, float z);
