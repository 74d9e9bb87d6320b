// CArenaEffects: the show above the arena for the length of one arena drive, the two blimps. Made
// and deleted with the arena instance; the blimps themselves exist from the drive's start
// (init) to its end (destroy), and start again from the same places each drive.
#pragma once

#include "System/Heap/HeapNew.h"
#include "system/ClassInfo.h"
#include "system/Types.h"

class CArenaEffects {
    KV_HEAP_NEW

public:
    enum { NUM_BLIMPS = 2 };

    CArenaEffects() = default;
    ~CArenaEffects();
    CArenaEffects(const CArenaEffects&) = delete;
    CArenaEffects& operator=(const CArenaEffects&) = delete;

    // The two blimps, at their start phases.
    void init();
    // Nothing moves here: the blimps fly by their own updates.
    void iterate() {}
    // Deletes the blimps; nothing the second time.
    void destroy();

    BOOL m_bEnabled = 0;
    HOBJECT m_aHObjBlimps[NUM_BLIMPS] = {};

private:
    void initBlimps();
};

extern CArenaEffects* g_pArenaEffects;
void _saCreateArenaEffects();
void _saDestroyArenaEffects();
