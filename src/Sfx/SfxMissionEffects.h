// TEMPORARY: the scripted effects a mission's special-effect actors own (fires, clouds, impacts,
// smoke, a tank's flash), until the effects are built. Each is silent and keeps what it was asked
// (where it was made, emitting or not, each burst and where, resets), and counts its updates and
// draws through CSfxEffect, which is all an actor can observe of it and what tests read. The
// number of live objects is kept so that a test can see an actor neither leaks nor doubles them.
#pragma once

#include "Sfx/SfxServices.h"

class CSfxMissionEffect : public CSfxEffect {
public:
    // Made at up to eight points (fires, lines) or at one place.
    CSfxMissionEffect(SCompiledTsdHeader* tsc, const MAv3* pPoints, int nPoints);
    ~CSfxMissionEffect() override { --s_nLive; }
    CSfxMissionEffect(const CSfxMissionEffect&) = delete;
    CSfxMissionEffect& operator=(const CSfxMissionEffect&) = delete;

    void StartEmitting() { m_bEmitting = true; }
    void StopEmitting() { m_bEmitting = false; }
    void Reset() { ++m_uResets; }
    void Booom(const MAv3& vPoint)
    {
        ++m_uBursts;
        m_vLastPoint = vPoint;
    }
    // A burst between two points (a cloud line), or at a point along a direction (a flash).
    void Booom(const MAv3& vPoint, const MAv3& vOther)
    {
        Booom(vPoint);
        m_vLastOther = vOther;
    }

    enum { MAX_POINTS = 8 };
    SCompiledTsdHeader* m_pTsc;
    MAv3 m_vPoints[MAX_POINTS];
    int m_nPoints;
    bool m_bEmitting = false;
    unsigned m_uBursts = 0, m_uResets = 0;
    MAv3 m_vLastPoint = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 m_vLastOther = MAv3(0.0f, 0.0f, 0.0f);

    static int s_nLive;
};

// The kinds by the names the actors use.
class CSfxShedFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxPetrolStationFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxFireLine : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxDrainFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxChimneySmoke : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxTankFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxSmokeCloud : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxDustCloud : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxSnowCloud : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxSnowCloudLine : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxSnowImpact : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxDustImpact : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxRoadImpact : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxRoadImpactDark : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
