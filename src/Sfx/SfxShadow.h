// TEMPORARY: the blob shadows, one of the effects stand-ins of Sfx/SfxServices.h, until the
// effects are built. The pool draws nothing: it hands out and takes back the cars' quad slots
// and keeps each slot's last quad, and counts the pedestrians' quads of the frame up to the
// pool's size, which is all a car or a character can observe of it and what tests read.
#pragma once

#include "system/Maths.h"
#include "system/Types.h"

class CSfxPedShadow {
public:
    static constexpr int kSlots = 32;

    // A free slot, or -1 when all are taken.
    int requestIndex();
    // Out-of-range slots (-1 among them) are ignored.
    void freeIndex(int iSlot);
    // The slot's quad for the frames to come; a quad whose corners meet draws nothing.
    void SetShadow(int iSlot, const MAv3& c0, const MAv3& c1, const MAv3& c2, const MAv3& c3);
    // One quad for this frame only; dropped once the pool is full.
    void AddShadow(const MAv3& centre, const MAv3& direction, float fHeight, float fWidth, const MAv3& groundNormal);

    struct Quad {
        bool bTaken = false;
        MAv3 corners[4] = {MAv3(0, 0, 0), MAv3(0, 0, 0), MAv3(0, 0, 0), MAv3(0, 0, 0)};
        unsigned uSets = 0;
    };
    const Quad& Slot(int iSlot) const;
    // The quad has area: something would be drawn there.
    bool IsShown(int iSlot) const;
    int TakenSlots() const;
    // Clears every slot and the frame's quads.
    void Reset();
    // The frame's pedestrian quads are drawn: the next frame starts counting again.
    void ResetShadowCounter() { m_nAdded = 0; }

    int m_nAdded = 0;

private:
    Quad m_quads[kSlots];
};

extern CSfxPedShadow gSfxCarShadow;
// The pedestrians' pools, used on alternate frames; bodies add to gSfxPedShadow[currentPedShadow].
extern CSfxPedShadow gSfxPedShadow[2];
extern int currentPedShadow;
// What drawing the effects does with the pedestrian pools once the level and the mission are
// drawn: the frame's pool is emptied and the next frame fills the other one.
void EndPedShadowFrame();
