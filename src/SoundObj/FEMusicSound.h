// TEMPORARY stand-in for the front end's music voice: one voice of the menu music on one side,
// its volume noted for tests. Replaced by the sound-object layer's own FEMusicSound.
#pragma once

#include "System/Heap/HeapNew.h"

enum { SF_LEFTONLY = 0x1000, SF_RIGHTONLY = 0x2000 };

class FEMusicSound {
    KV_HEAP_NEW
public:
    FEMusicSound(int iSlot, int iEntry, float fVolume, unsigned uFlags);
    ~FEMusicSound();
    void SetVolume(float fVolume);
    float GetVolume() const { return m_fVolume; }

private:
    int m_iSlot;
    float m_fVolume;
};
