// The one-shot bursts: set off at a point by Booom, each runs a fixed schedule counted in game
// updates (emission on at frame 0, off at a later frame, idle again at a last one) and is then
// ready for the next. Ground impacts, landing clouds, the water splash, the debris smoke of a
// collision and a car's sparks.
#pragma once

#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxSnapshot.h"

struct SCompiledTsdHeader;
struct SSfxEmitterTuning;

// Two emitters at one point: the impacts and the splash.
class CSfxTwoEmitterBurst : public CSfxSnapshot {
public:
    ~CSfxTwoEmitterBurst() override;
    void Booom(Vector3_32 position);
    void Update();
    void Render();
    void Reset();

    bool m_bRunning = false;
    int m_iFrameCounter = 0;

protected:
    CSfxTwoEmitterBurst(const SSfxEmitterTuning* pTuning, SCompiledTsdHeader* tsc);
    CParticlesEmitter* m_pEmitters[2]; // in creation order; the derived classes name them
};

class CSfxDustImpact : public CSfxTwoEmitterBurst {
public:
    explicit CSfxDustImpact(SCompiledTsdHeader* tsc) : CSfxTwoEmitterBurst(s_Tuning, tsc) {}
    CParticlesEmitter*& m_Dust = m_pEmitters[0];
    CParticlesEmitter*& m_Smoke = m_pEmitters[1];
    static const SSfxEmitterTuning s_Tuning[2];
};
class CSfxRoadImpact : public CSfxTwoEmitterBurst {
public:
    explicit CSfxRoadImpact(SCompiledTsdHeader* tsc) : CSfxTwoEmitterBurst(s_Tuning, tsc) {}
    CParticlesEmitter*& m_Dust = m_pEmitters[0];
    CParticlesEmitter*& m_Smoke = m_pEmitters[1];
    static const SSfxEmitterTuning s_Tuning[2];
};
class CSfxRoadImpactDark : public CSfxTwoEmitterBurst {
public:
    explicit CSfxRoadImpactDark(SCompiledTsdHeader* tsc) : CSfxTwoEmitterBurst(s_Tuning, tsc) {}
    CParticlesEmitter*& m_Dust = m_pEmitters[0];
    CParticlesEmitter*& m_Smoke = m_pEmitters[1];
    static const SSfxEmitterTuning s_Tuning[2];
};
class CSfxSnowImpact : public CSfxTwoEmitterBurst {
public:
    explicit CSfxSnowImpact(SCompiledTsdHeader* tsc) : CSfxTwoEmitterBurst(s_Tuning, tsc) {}
    CParticlesEmitter*& m_Snow = m_pEmitters[0];
    CParticlesEmitter*& m_Smoke = m_pEmitters[1];
    static const SSfxEmitterTuning s_Tuning[2];
};
class CSfxSplash : public CSfxTwoEmitterBurst {
public:
    // Its drops are named for the effects log (--log-effects): "effect splash at X Y Z".
    explicit CSfxSplash(SCompiledTsdHeader* tsc) : CSfxTwoEmitterBurst(s_Tuning, tsc) {
        if (m_pEmitters[0]) m_pEmitters[0]->m_pszLogName = "splash";
    }
    CParticlesEmitter*& m_Water = m_pEmitters[0];
    CParticlesEmitter*& m_Smoke = m_pEmitters[1];
    static const SSfxEmitterTuning s_Tuning[2];
};

// One emitter: the clouds and the debris smoke.
class CSfxOneEmitterBurst : public CSfxSnapshot {
public:
    ~CSfxOneEmitterBurst() override;
    void Booom(Vector3_32 position);
    void Update();
    void Render();
    void Reset();

    bool m_bRunning = false;
    int m_iFrameCounter = 0;

protected:
    CSfxOneEmitterBurst(const SSfxEmitterTuning& tuning, SCompiledTsdHeader* tsc, int iOff, int iIdle);
    CParticlesEmitter* m_pEmitter;
    int m_iOff, m_iIdle;
};

class CSfxDustCloud : public CSfxOneEmitterBurst {
public:
    explicit CSfxDustCloud(SCompiledTsdHeader* tsc) : CSfxOneEmitterBurst(s_Tuning, tsc, 20, 200) {}
    CParticlesEmitter*& m_Dust = m_pEmitter;
    static const SSfxEmitterTuning s_Tuning;
};
class CSfxSmokeCloud : public CSfxOneEmitterBurst {
public:
    explicit CSfxSmokeCloud(SCompiledTsdHeader* tsc) : CSfxOneEmitterBurst(s_Tuning, tsc, 20, 200) {}
    CParticlesEmitter*& m_Smoke = m_pEmitter;
    static const SSfxEmitterTuning s_Tuning;
};
class CSfxSnowCloud : public CSfxOneEmitterBurst {
public:
    explicit CSfxSnowCloud(SCompiledTsdHeader* tsc) : CSfxOneEmitterBurst(s_Tuning, tsc, 20, 200) {}
    CParticlesEmitter*& m_Snow = m_pEmitter;
    static const SSfxEmitterTuning s_Tuning;
};
// Snow thrown up along a line between two points.
class CSfxSnowCloudLine : public CSfxOneEmitterBurst {
public:
    explicit CSfxSnowCloudLine(SCompiledTsdHeader* tsc) : CSfxOneEmitterBurst(s_Tuning, tsc, 20, 250) {}
    void Booom(Vector3_32 a, Vector3_32 b);
    CParticlesEmitter*& m_Snow = m_pEmitter;
    static const SSfxEmitterTuning s_Tuning;
};
// A collision's puff: a new collision during the puff moves it and starts it again.
class CSfxDebrisSmoke : public CSfxOneEmitterBurst {
public:
    explicit CSfxDebrisSmoke(SCompiledTsdHeader* tsc) : CSfxOneEmitterBurst(s_Tuning, tsc, 5, 50) {}
    void Booom(Vector3_32 position);
    CParticlesEmitter*& m_Smoke = m_pEmitter;
    static const SSfxEmitterTuning s_Tuning;
};

// A car's collision sparks, thrown along the collision's direction at a speed; its emitter ages
// its particles every update, burst or not.
class CSfxSparks : public CSfxSnapshot {
public:
    explicit CSfxSparks(SCompiledTsdHeader* tsc);
    ~CSfxSparks() override;
    void Booom(Vector3_32 position, Vector3_32 direction, float fSpeed);
    void Update();
    void Render();
    void Reset();

    bool m_bExploding = false;
    int m_iFrameCounter = 0;
    CParticlesEmitter* m_Sparks;

    static const SSfxEmitterTuning s_Tuning;
};
