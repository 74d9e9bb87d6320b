// TEMPORARY: the scripted effects a mission's special-effect actors own, behind one interface the
// actors call until they hold the effects' own classes. Every kind keeps what it was asked (where
// it was made, emitting or not, each burst and where, resets) and counts its updates and draws
// through CSfxEffect, and the number of live objects is kept, so that a test can see an actor
// neither leaks nor doubles them. The impacts and clouds carry the real bursts
// (CSfxMissionBurst); the fires, chimney smoke and tank flash are still silent.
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
    void Reset()
    {
        ++m_uResets;
        OnReset();
    }
    void Booom(const MAv3& vPoint)
    {
        ++m_uBursts;
        m_vLastPoint = vPoint;
        OnBooom(vPoint, vPoint);
    }
    // A burst between two points (a cloud line), or at a point along a direction (a flash).
    void Booom(const MAv3& vPoint, const MAv3& vOther)
    {
        ++m_uBursts;
        m_vLastPoint = vPoint;
        m_vLastOther = vOther;
        OnBooom(vPoint, vOther);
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

protected:
    virtual void OnBooom(const MAv3&, const MAv3&) {}
    virtual void OnReset() {}
};

// A one-shot burst (Sfx/SfxBursts.h) made, set off, advanced, drawn and reset by the actor.
template <typename T> class CSfxMissionBurst : public CSfxMissionEffect {
public:
    CSfxMissionBurst(SCompiledTsdHeader* tsc, const MAv3* pPoints, int nPoints)
        : CSfxMissionEffect(tsc, pPoints, nPoints), m_Effect(tsc) {}
    void Update() override
    {
        CSfxMissionEffect::Update();
        m_Effect.Update();
    }
    void Render() override
    {
        CSfxMissionEffect::Render();
        m_Effect.Render();
    }

    T m_Effect;

protected:
    void OnBooom(const MAv3& a, const MAv3& b) override
    {
        if constexpr (requires { m_Effect.Booom(SfxVector(a), SfxVector(b)); })
            m_Effect.Booom(SfxVector(a), SfxVector(b));
        else
            m_Effect.Booom(SfxVector(a));
    }
    void OnReset() override { m_Effect.Reset(); }
};

// The kinds by the names the actors use.
class CSfxShedFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxPetrolStationFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxFireLine : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxDrainFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxChimneySmoke : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
class CSfxTankFire : public CSfxMissionEffect { using CSfxMissionEffect::CSfxMissionEffect; };
