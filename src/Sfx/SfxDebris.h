// Car debris: the one shared pool of small flying car pieces (paint-coloured panel bits and
// fragments) that burst from a crash, that a spinning car sheds one at a time and that an
// explosion throws out. Each piece is a tiny flat model flying a straight line per update under
// a constant gravity, tumbling by one of six fixed spin steps, bouncing on the terrain and gone
// once it lands too slowly to bounce. The pool is a plain ring: the oldest pieces are reused.
#pragma once

#include "Sfx/SfxSnapshot.h"
#include "system/Maths.h"
#include "system/Types.h"

struct SCompiledTsdHeader;
struct RendererModel;
class ModifiableModel;
struct TCworldGrid;

// The height of a terrain grid's ground under (fX, fZ), the plane of the face there: no ground
// (kSfxNoGround) without a grid, off it, or over a face that stands upright (b = 0, which would
// divide by zero). The debris and the explosion's trail heads bounce on it.
constexpr float kSfxNoGround = -999999.0f;
float SfxGroundHeight(TCworldGrid* pGrid, float fX, float fZ);

enum tCSfxDebrisBaseType {
    CSFXDEBRISBASE_QUAD = 0,       // square panel piece
    CSFXDEBRISBASE_QUAD_SMALL = 1, // small square
    CSFXDEBRISBASE_TRI_THIN = 2,   // long thin sliver
};

enum tCSfxDebrisMaterialsTypes {
    CSFXDEBRIS_PAINT_BLACK = 0,
    CSFXDEBRIS_PAINT_SILVER = 1,
    CSFXDEBRIS_PAINT_GOLD = 2,
    CSFXDEBRIS_PAINT_RED = 3,
    CSFXDEBRIS_PAINT_ORANGE = 4,
    CSFXDEBRIS_PAINT_YELLOW = 5,
    CSFXDEBRIS_PAINT_GREEN = 6,
    CSFXDEBRIS_PAINT_BLUE = 7,
    CSFXDEBRIS_PAINT_GREENBLUE = 8,
    CSFXDEBRIS_PAINT_GREYGREEN = 9,
    CSFXDEBRIS_PAINT_LIGHTBLUE = 10,
    CSFXDEBRIS_PAINT_SLATE = 11,
    CSFXDEBRIS_PAINT_WHITE = 12,
    CSFXDEBRIS_PAINT_LAST = 13,
    CSFXDEBRIS_FRAGMENT_BIG = 13,
    CSFXDEBRIS_FRAGMENT_SMALL = 14,
    CSFXDEBRIS_FRAGMENT_LAST = 15,
};

// For each debris kind, its material in the car-debris texture set.
struct tCSfxDebrisMaterials {
    u32 DebrisMaterial[CSFXDEBRIS_FRAGMENT_LAST];
};

// How debris looks: the first nTags tags (debris kinds) are used in turn.
struct tCSfxDebrisCode {
    u8 nTags;
    u8 tag[4];
};
static_assert(sizeof(tCSfxDebrisCode) == 5);

// The car debris codes: a car picks its row from its model, an explosion rows 31 and 4.
constexpr int kNumCarDebrisCodes = 41;
extern tCSfxDebrisCode gSfxCarDebrisCode[kNumCarDebrisCodes];

struct tCSfxDebrisInstance {
    MAm4 matrix;    // rows 0-2 the piece's turn, row 3 its position (w = 1)
    MAv3 velocity;  // world units per update
    int life;       // -1 free, 2 flying
    float scale;
    u8 spinIndex;   // which spin step it tumbles by
    u8 debrisType;  // which model it is drawn with
};

// One debris kind's model: a single batch of flat geometry in the kind's material.
class CSfxDebrisBase {
    KV_HEAP_NEW
    CSfxDebrisBase(SCompiledTsdHeader* tsc, unsigned int material, int type);
    ~CSfxDebrisBase();
    CSfxDebrisBase(const CSfxDebrisBase&) = delete;
    CSfxDebrisBase& operator=(const CSfxDebrisBase&) = delete;

    static RendererModel* CreateNewRenderModel(unsigned int material, SCompiledTsdHeader* tsc);

    RendererModel* m_pRendererModel = nullptr;
    ModifiableModel* m_pModifiableModel = nullptr;
};

class CSfxDebris : public CSfxSnapshot {
public:
    enum { NUM_PIECES = 300, NUM_SPIN_STEPS = 6 };

    CSfxDebris(SCompiledTsdHeader* tsc, const tCSfxDebrisMaterials* pMaterials);
    ~CSfxDebris() override;

    void Initialise(TCworldGrid* pGrid) { cvhTerrainGrid = pGrid; }
    void Release() { cvhTerrainGrid = nullptr; }
    void Reset();

    // A crash of force 0 to 1: int(42 force) + 6 pieces sprayed from the car's velocity.
    int Smash(const MAv3* pPosition, const MAv3* pVelocity, float fForce, const tCSfxDebrisCode* pCode);
    // One piece shed by a spinning car, at its own velocity.
    int Spin(const MAv3* pPosition, const MAv3* pVelocity, const tCSfxDebrisCode* pCode);
    int Explode(const MAv3* pPosition, const MAv3* pVelocity, int iCount, const tCSfxDebrisCode* pCode);
    int spawnDebris(const MAv3* pPosition, const MAv3* pVelocity, float fSpeed, int iCount, const tCSfxDebrisCode* pCode,
                    bool bSpray);

    void Update();
    void Render();

    // Spin step i (0-5), which broken-off prop parts also turn by.
    const MAm4& GetSpinMatrix(int i) const;
    static void SetSpinMatrix(MAm4* pM, float fAx, float fAy, float fAz);
    // The terrain under (x, z), or -999999 where there is none.
    float GetHeightOfGround(float fX, float fZ) const;

    MAm4 m_SpinMatrixTable[NUM_SPIN_STEPS];
    CSfxDebrisBase* m_DebrisBase[CSFXDEBRIS_FRAGMENT_LAST];
    tCSfxDebrisInstance m_DebrisInstance[NUM_PIECES];
    int m_DebrisInstanceFreeIndex = 0;
    TCworldGrid* cvhTerrainGrid = nullptr;
    unsigned int cvRandomCounter = 0;

    // The tag cursor, one for the whole program: spawns from any car or explosion continue the
    // cycle where the last left it.
    static unsigned int currentDebrisTag;
};

// The shared pool, owned by the effects driver (Sfx/SfxDriver.h); null before InitSfx.
extern CSfxDebris* gSfxDebris;
