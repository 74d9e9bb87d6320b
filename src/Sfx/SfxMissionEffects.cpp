// TEMPORARY: see SfxMissionEffects.h.
#include "Sfx/SfxMissionEffects.h"

int CSfxMissionEffect::s_nLive = 0;

// The count is held to 0 to 8 (12 becomes 8), and with no points pPoints is never read, so it may
// be null.
CSfxMissionEffect::CSfxMissionEffect(SCompiledTsdHeader* tsc, const MAv3* pPoints, int nPoints)
    : m_pTsc(tsc), m_nPoints(nPoints < 0 ? 0 : nPoints > MAX_POINTS ? MAX_POINTS : nPoints)
{
    for (int i = 0; i < MAX_POINTS; ++i) m_vPoints[i] = i < m_nPoints ? pPoints[i] : MAv3(0.0f, 0.0f, 0.0f);
    ++s_nLive;
}
