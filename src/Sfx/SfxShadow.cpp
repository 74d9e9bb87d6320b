/*
 * Keeps shadow quads as plain corner data in pools of kSlots and draws nothing itself. A slot is
 * taken with requestIndex, filled by SetShadow, which counts each write, and wiped by freeIndex.
 * AddShadow stores no quad and only counts up to kSlots, while EndPedShadowFrame moves the
 * pedestrians on to the other pool.
 */
#include "Sfx/SfxShadow.h"

#include <cmath>

CSfxPedShadow gSfxCarShadow;
CSfxPedShadow gSfxPedShadow[2];
int currentPedShadow = 0;

int CSfxPedShadow::requestIndex()
{
    for (int i = 0; i < kSlots; ++i)
        if (!m_quads[i].bTaken) {
            m_quads[i] = Quad{};
            m_quads[i].bTaken = true;
            return i;
        }
    return -1;
}

void CSfxPedShadow::freeIndex(int iSlot)
{
    if (iSlot >= 0 && iSlot < kSlots)
        m_quads[iSlot] = Quad{};
}

void CSfxPedShadow::SetShadow(int iSlot, const MAv3& c0, const MAv3& c1, const MAv3& c2, const MAv3& c3)
{
    if (iSlot < 0 || iSlot >= kSlots)
        return;
    Quad& q = m_quads[iSlot];
    q.corners[0] = c0;
    q.corners[1] = c1;
    q.corners[2] = c2;
    q.corners[3] = c3;
    ++q.uSets;
}

void CSfxPedShadow::AddShadow(const MAv3&, const MAv3&, float, float, const MAv3&)
{
    if (m_nAdded < kSlots)
        ++m_nAdded;
}

const CSfxPedShadow::Quad& CSfxPedShadow::Slot(int iSlot) const
{
    static const Quad s_none;
    return iSlot >= 0 && iSlot < kSlots ? m_quads[iSlot] : s_none;
}

bool CSfxPedShadow::IsShown(int iSlot) const
{
    const Quad& q = Slot(iSlot);
    // Twice the area of the quad as two triangles over its diagonal.
    const MAv3 d1 = q.corners[2] - q.corners[0], d2 = q.corners[3] - q.corners[1];
    // A unit square has diagonals (1, 0, 1) and (-1, 0, 1), whose cross product has length 2; a
    // collapsed quad gives 0 and NaN corners fail isfinite.
    const MAv3 c = d1.cross(d2);
    const float a = c.dot(c);
    return q.bTaken && std::isfinite(a) && a > 0.0f;
}

int CSfxPedShadow::TakenSlots() const
{
    int n = 0;
    for (const Quad& q : m_quads)
        n += q.bTaken;
    return n;
}

void CSfxPedShadow::Reset()
{
    for (Quad& q : m_quads)
        q = Quad{};
    m_nAdded = 0;
}

void EndPedShadowFrame()
{
    // Must come before the switch, so that the pool just filled is the one reset.
    gSfxPedShadow[currentPedShadow].ResetShadowCounter();
    currentPedShadow = 1 - currentPedShadow;
}
