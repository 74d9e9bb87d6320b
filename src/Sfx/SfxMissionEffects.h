// TEMPORARY: the scripted effects a mission's special-effect actors own, behind one interface the
// actors call until they hold the effects' own classes. Every kind keeps what it was asked (where
// it was made, emitting or not, each burst and where, resets) and counts its updates and draws
// through CSfxEffect, and the number of live objects is kept, so that a test can see an actor
// neither leaks nor doubles them. The impacts and clouds carry the real bursts
// (CSfxMissionBurst), the fires, the tank flash and the chimney smoke the real effects
// (CSfxMissionFire).
#pragma once

#include <type_traits>

#include "Sfx/SfxFires.h"
#include "Sfx/SfxSmokeTrails.h"
#include "Sfx/SfxServices.h"

class CSfxMissionEffect : public CSfxEffect {
public:
    // Made at up to eight points (fires, lines) or at one place.
    CSfxMissionEffect(SCompiledTsdHeader* tsc, const MAv3* pPoints, int nPoints);
    ~CSfxMissionEffect() override { --s_nLive; }
    CSfxMissionEffect(const CSfxMissionEffect&) = delete;
    CSfxMissionEffect& operator=(const CSfxMissionEffect&) = delete;

    void StartEmitting()
    {
        m_bEmitting = true;
        OnStart();
    }
    void StopEmitting()
    {
        m_bEmitting = false;
        OnStop();
    }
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
    virtual void OnStart() {}
    virtual void OnStop() {}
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

// A burning prop, the tank's flash (Sfx/SfxFires.h) or the chimney's smoke (Sfx/SfxSmokeTrails.h),
// made from the actor's points: the drain and the chimney at their one point, the fire line between two, the shed on four corners, the petrol station on
// the building's four corners and the two pumps' ends; the flash at none (its Booom places it).
template <typename T> class CSfxMissionFire : public CSfxMissionEffect {
public:
    CSfxMissionFire(SCompiledTsdHeader* tsc, const MAv3* pPoints, int nPoints)
        : CSfxMissionEffect(tsc, pPoints, nPoints), m_pEffect(Make(tsc))
    {
    }
    ~CSfxMissionFire() override { delete m_pEffect; }
    void Update() override
    {
        CSfxMissionEffect::Update();
        if (m_pEffect) m_pEffect->Update();
    }
    void Render() override
    {
        CSfxMissionEffect::Render();
        if (m_pEffect) m_pEffect->Render();
    }

    T* m_pEffect;

protected:
    void OnStart() override
    {
        if constexpr (requires { m_pEffect->StartEmittingFire(); })
            if (m_pEffect) m_pEffect->StartEmittingFire();
    }
    void OnStop() override
    {
        if constexpr (requires { m_pEffect->StopEmittingFire(); })
            if (m_pEffect) m_pEffect->StopEmittingFire();
    }
    void OnBooom(const MAv3& a, const MAv3& b) override
    {
        if constexpr (requires { m_pEffect->Booom(SfxVector(a), SfxVector(b)); })
            if (m_pEffect) m_pEffect->Booom(SfxVector(a), SfxVector(b));
    }
    void OnReset() override
    {
        if (m_pEffect) m_pEffect->Reset();
    }

private:
    Vector3_32 P(int i) const { return SfxVector(m_vPoints[i]); }
    T* Make(SCompiledTsdHeader* tsc) const
    {
        if constexpr (std::is_same_v<T, CSfxDrainFire> || std::is_same_v<T, CSfxChimneySmoke>) return new T(tsc, P(0));
        else if constexpr (std::is_same_v<T, CSfxFireLine>) return new T(tsc, P(0), P(1));
        else if constexpr (std::is_same_v<T, CSfxShedFire>) return new T(tsc, P(0), P(1), P(2), P(3));
        else if constexpr (std::is_same_v<T, CSfxPetrolStationFire>)
            return new T(tsc, P(0), P(1), P(2), P(3), P(4), P(5), P(6), P(7));
        else return new T(tsc);
    }
};
