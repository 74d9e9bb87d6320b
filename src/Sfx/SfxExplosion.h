// The fireball set off when something blows up: ten stacked fire puffs lighting in pairs, ten
// burning trail heads thrown out of the blast that fall, bounce on the ground and drag smoke
// trails, a rising smoke column and five bursts of car debris, over a 170-update timeline. Four
// sizes; a type set before Booom lasts for that one blast.
#pragma once

#include "Sfx/ParticlesEmitter.h"
#include "Sfx/SfxSnapshot.h"

struct SCompiledTsdHeader;
struct TCworldGrid;

// Stored as an int: a type out of the range (from a mission or a replay) is read as it stands and
// taken as a normal blast.
enum tCSfxExplosionType : int {
    CSFXEXPLOSION_SMALL = 0,
    CSFXEXPLOSION_NORMAL = 1,
    CSFXEXPLOSION_BIG = 2,
    CSFXEXPLOSION_CHIMNEY = 3,
};

class CSfxExplosion : public CSfxSnapshot {
public:
    enum { NUM_FIRES = 10 };

    explicit CSfxExplosion(SCompiledTsdHeader* tsc);
    ~CSfxExplosion() override;

    void Initialise(TCworldGrid* pGrid) { cvhTerrainGrid = pGrid; }
    void Release() { cvhTerrainGrid = nullptr; }
    // Any type but small, big or chimney is normal.
    void SetType(tCSfxExplosionType eType);
    // Ignored while a blast runs.
    void Booom(Vector3_32 position);
    void Update();
    void Render();
    void Reset();

    Vector3_32 m_vExplosionPosition{0.0f, 0.0f, 0.0f};
    s32 m_bExploding = 0;
    tCSfxExplosionType m_ExplosionType = CSFXEXPLOSION_NORMAL;
    int m_iFrameCounter = 0; // -1: one idle step before frame 0
    float m_FireColor[NUM_FIRES][3];
    CParticlesEmitter* m_Fire1[NUM_FIRES];
    CParticlesEmitter* m_Fire2[NUM_FIRES];
    CParticlesEmitter* m_FireTrails[NUM_FIRES];
    CParticlesEmitter* m_Trails[NUM_FIRES];
    CParticlesEmitter* m_Smoke;
    float m_FireTrailsAlpha = 120.0f;
    float m_TrailsAlpha = 90.0f;
    TCworldGrid* cvhTerrainGrid = nullptr;

private:
    static float RandomNumber();
    float GetHeightOfGround(float fX, float fZ) const;
    void Timeline(int c);
};

// The shared explosion, owned by the effects driver (Sfx/SfxDriver.h); null before InitSfx.
extern CSfxExplosion* gSfxExplosion;
